-- The game channel's entries and the byte-safe globals beside them: the
-- channel the boot made, never connected here (what goes over the wire and
-- what comes back is ChannelScriptTest's, against our game-server peer). The
-- one row that connects aims at a loopback port and disconnects before it
-- ends; no row runs a process step, so no outcome reaches the scripts.

local common = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "common.lua")
local isType = common.isType
local logsDuring = common.logsDuring

local function channel()
  return CNetMgr:GetSingleton()
end

-- The BP hash as published, with signed bytes, as an unsigned number.
local function publishedBPHash(bytes)
  local h = 0
  for i = 1, #bytes do
    local b = bytes:byte(i)
    if b > 127 then b = b - 256 end
    h = bit.bxor(bit.lshift(h, 7), b)
  end
  return h % 4294967296
end

local function allBytes()
  local t = {}
  for i = 0, 255 do t[#t + 1] = string.char(i) end
  return table.concat(t)
end

local kBusy = "*IF_NOT(NULL == this->GetSocketById( nSockId ))*"

return {
  -- The channel
  { name = "CNetMgr:GetSingleton", call = function() return CNetMgr:GetSingleton() end,
    results = { n = 1, isType("CNetMgr") } },
  { name = "CNetMgr:GetSingleton answers the one channel", call = function()
      return rawequal(CNetMgr:GetSingleton(), CNetMgr:GetSingleton())
    end, results = { n = 1, true } },
  { name = "CNetMgr:GetSingleton (table)", call = function() return CNetMgr:GetSingleton({}) end,
    raises = "#ferror in function 'GetSingleton'." },
  { name = "CNetMgr.GetSingleton (no class table)", call = function() return CNetMgr.GetSingleton() end,
    raises = "#ferror in function 'GetSingleton'." },
  { name = "CNetMgr scripts reach only its four entries", call = function()
      local c = channel()
      return c.IsReady, c.Reset, c.Process, c.Init, c.EnableThruput, c.GetThruput, c.OnNetworkRead, c.delete
    end, results = { n = 8, nil, nil, nil, nil, nil, nil, nil, nil } },

  { name = "CNetMgr:Connect", call = function()
      local c = channel()
      local started, host = c:Connect("127.0.0.1", 9)
      -- The socket stays registered while it connects: a second start fails.
      local again, againHost = logsDuring(kBusy, function() return c:Connect("127.0.0.1", 9) end)
      local disconnected = select("#", c:Disconnect())
      local restarted = c:Connect("127.0.0.1", 9)
      c:Disconnect()
      return started, host, again, againHost, disconnected, restarted
    end, results = { n = 6, true, "127.0.0.1", false, "127.0.0.1", 0, true } },
  { name = "CNetMgr:Connect (ports outside 16 bits)", call = function()
      local line = "*IF_NOT(nPort >= 0 && nPort <= 65535)* in EnvShell/GameNet/NetMgr, "
      local high, host = logsDuring(line, function() return channel():Connect("127.0.0.1", 65545) end)
      -- The log drops the same line repeated at once.
      local negative = channel():Connect("127.0.0.1", -1)
      return high, host, negative
    end, results = { n = 3, false, "127.0.0.1", false } },
  { name = "CNetMgr:Connect (host)", call = function() return channel():Connect("127.0.0.1") end,
    raises = "#ferror in function 'Connect'." },
  { name = "CNetMgr:Connect (table, port)", call = function() return channel():Connect({}, 9) end,
    raises = "#ferror in function 'Connect'." },
  { name = "CNetMgr:Connect (host, port, surplus)", call = function()
      return channel():Connect("127.0.0.1", 9, 1)
    end, raises = "#ferror in function 'Connect'." },
  { name = "CNetMgr.Connect (nil receiver)", call = function() return CNetMgr.Connect(nil, "127.0.0.1", 9) end,
    raises = "invalid 'self' in function 'Connect'" },

  { name = "CNetMgr:Disconnect (not connected)", call = function() return channel():Disconnect() end,
    results = { n = 0 } },
  { name = "CNetMgr:Disconnect (number)", call = function() return channel():Disconnect(1) end,
    raises = "#ferror in function 'Disconnect'." },
  { name = "CNetMgr.Disconnect (nil receiver)", call = function() return CNetMgr.Disconnect(nil) end,
    raises = "invalid 'self' in function 'Disconnect'" },

  { name = "CNetMgr:SendMsg (not connected)", call = function() return channel():SendMsg("abc") end,
    results = { n = 2, false, "abc" } },
  { name = "CNetMgr:SendMsg (empty, not connected)", call = function() return channel():SendMsg("") end,
    results = { n = 2, false, "" } },
  { name = "CNetMgr:SendMsg (zero byte)", call = function() return channel():SendMsg("ab\0cd") end,
    results = { n = 2, false, "ab" } },
  { name = "CNetMgr:SendMsg ()", call = function() return channel():SendMsg() end,
    raises = "#ferror in function 'SendMsg'." },
  { name = "CNetMgr:SendMsg (table)", call = function() return channel():SendMsg({}) end,
    raises = "#ferror in function 'SendMsg'." },
  { name = "CNetMgr.SendMsg (nil receiver)", call = function() return CNetMgr.SendMsg(nil, "abc") end,
    raises = "invalid 'self' in function 'SendMsg'" },

  -- The byte-safe sending global: the message whole, the echo as text.
  { name = "CNetMgrSendMsg (not connected)", call = function() return CNetMgrSendMsg(channel(), "ab\0cd") end,
    results = { n = 2, false, "ab" } },
  { name = "CNetMgrSendMsg (text)", call = function() return CNetMgrSendMsg("abc") end,
    raises = "#ferror in function 'CNetMgrSendMsg'." },
  { name = "CNetMgrSendMsg (channel, table)", call = function() return CNetMgrSendMsg(channel(), {}) end,
    raises = "#ferror in function 'CNetMgrSendMsg'." },
  { name = "CNetMgrSendMsg (channel, text, surplus)", call = function()
      return CNetMgrSendMsg(channel(), "a", "b")
    end, raises = "#ferror in function 'CNetMgrSendMsg'." },
  { name = "CNetMgrSendMsg (utility singleton, text)", call = function()
      return CNetMgrSendMsg(CQoUtil:GetSingleton(), "abc")
    end, raises = "#ferror in function 'CNetMgrSendMsg'." },
  { name = "CNetMgrSendMsg (nil, text)", call = function() return CNetMgrSendMsg(nil, "abc") end,
    raises = "invalid 'self' in function 'CNetMgrSendMsg'" },

  -- The frame's hash
  { name = "BPHash", call = function() return BPHash("abc") end, results = { n = 1, 0x00187163 } },
  { name = "BPHash (empty)", call = function() return BPHash("") end, results = { n = 1, 0 } },
  { name = "BPHash (high bytes are signed, the result unsigned)", call = function()
      return BPHash("\255"), BPHash("\128"), BPHash("\127")
    end, results = { n = 3, 4294967295, 4294967168, 127 } },
  { name = "BPHash (zero bytes count)", call = function() return BPHash("a\0"), BPHash("a\0\0"), BPHash("\0") end,
    results = { n = 3, 12416, 1589248, 0 } },
  { name = "BPHash matches the published definition", call = function()
      local bytes = allBytes() .. "the channel's frames\0\255"
      for cut = 0, #bytes, 7 do
        local piece = bytes:sub(1, cut)
        if BPHash(piece) ~= publishedBPHash(piece) then return cut end
      end
      return "every cut"
    end, results = { n = 1, "every cut" } },
  { name = "BPHash ()", call = function() return BPHash() end, raises = "#ferror in function 'BPHash'." },
  { name = "BPHash (table)", call = function() return BPHash({}) end, raises = "#ferror in function 'BPHash'." },
  { name = "BPHash (text, text)", call = function() return BPHash("a", "b") end,
    raises = "#ferror in function 'BPHash'." },
}
