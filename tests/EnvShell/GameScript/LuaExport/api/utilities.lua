-- The utility entries: CQoUtil and its records, CMd5, the Qo tables,
-- CQoDirUtils, CEngineDelegate and the byte-safe globals of QoLuaHelperMisc.
-- res/util/md5.txt holds "abc" (no newline), res/util/atlas.plist names the
-- texture "atlas.png"; res/ini/font.ini sets DroidSans at 24. Files a row
-- needs beyond those it writes itself, below TEST_DOC or TEST_PATCH.

local common = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "common.lua")
local isType = common.isType
local isCount = common.isCount

local ABC_MD5 = "900150983cd24fb0d6963f7d28e17f72"
local EMPTY_MD5 = "d41d8cd98f00b204e9800998ecf8427e"
local GBK_NIHAO = "\196\227\186\195" -- two GBK characters
local UTF8_NIHAO = "\228\189\160\229\165\189"

local function util()
  return CQoUtil:GetSingleton()
end

-- The text form of bytes: what a zero-terminated text keeps of them.
local function cut(bytes)
  local zero = bytes:find("\0", 1, true)
  return zero and bytes:sub(1, zero - 1) or bytes
end

local function hasZero(bytes)
  return bytes:find("\0", 1, true) ~= nil
end

local function writeFile(path, bytes)
  local file = assert(io.open(path, "wb"))
  file:write(bytes)
  file:close()
end

local function exists(path)
  return (CQoDirUtils:FileStat(path, 0))
end

-- A loose file the file access layer finds at "util/<name>" before the
-- package's.
local function writePatchFile(name, bytes)
  CQoDirUtils:MkDir(TEST_PATCH .. "util")
  writeFile(TEST_PATCH .. "util/" .. name, bytes)
  return "util/" .. name
end

-- Whether the binding handed `object` to the collector. Asking takes the
-- object from the collector, so it is given back: nothing leaks either way.
local function collected(object)
  local owned = tolua.releaseownership(object)
  tolua.takeownership(object)
  return owned
end

-- The salt file MakeSaltKey reads: XML scrambled by the build's scrambler.
local function writeSaltFile()
  local xml = '<salt ACCOUNT="pepper" SERVER="cumin"/>'
  return writePatchFile("salt.xml", (CQoUtilEncrypt(util(), xml)))
end

return {
  -- CQoUtil
  { name = "CQoUtil:GetSingleton", call = function() return CQoUtil:GetSingleton() end,
    results = { n = 1, isType("CQoUtil") } },
  { name = "CQoUtil:GetSingleton (table)", call = function() return CQoUtil.GetSingleton({}) end,
    raises = "#ferror in function 'GetSingleton'." },
  { name = "CQoUtil platform constants", call = function()
      return CQoUtil.E_TP_WIN32, CQoUtil.E_TP_MAC, CQoUtil.E_TP_ANDROID
    end, results = { n = 3, 0, 1, 2 } },
  { name = "CQoUtil platform constants are not globals", call = function()
      return rawget(_G, "E_TP_WIN32"), rawget(_G, "E_TP_MAC"), rawget(_G, "E_TP_ANDROID")
    end, results = { n = 3, nil, nil, nil } },
  { name = "CQoUtil:GetPlatform", call = function() return CQoUtil:GetPlatform() end,
    results = { n = 1, 2 } },
  { name = "CQoUtil:GetPlatform (on the instance)", call = function() return util():GetPlatform() end,
    raises = "#ferror in function 'GetPlatform'." },

  { name = "CQoUtil:IsDBCSLeadByte", call = function() return util():IsDBCSLeadByte(GBK_NIHAO .. "a", 2) end,
    results = { n = 2, true, GBK_NIHAO .. "a" } },
  { name = "CQoUtil:IsDBCSLeadByte (second byte)", call = function()
      return util():IsDBCSLeadByte(GBK_NIHAO .. "a", 1)
    end, results = { n = 2, false, GBK_NIHAO .. "a" } },
  { name = "CQoUtil:IsDBCSLeadByte (ASCII)", call = function()
      return util():IsDBCSLeadByte(GBK_NIHAO .. "a", 4)
    end, results = { n = 2, false, GBK_NIHAO .. "a" } },
  { name = "CQoUtil:IsDBCSLeadByte (fraction)", call = function()
      return util():IsDBCSLeadByte(GBK_NIHAO, 0.9)
    end, results = { n = 2, true, GBK_NIHAO } },
  { name = "CQoUtil:IsDBCSLeadByte (table)", call = function() return util():IsDBCSLeadByte({}, 0) end,
    raises = "#ferror in function 'IsDBCSLeadByte'." },
  { name = "CQoUtil:IsDBCSLeadByte (text)", call = function() return util():IsDBCSLeadByte("a") end,
    raises = "#ferror in function 'IsDBCSLeadByte'." },
  { name = "CQoUtil:IsDBCSLeadByte (nil receiver)", call = function()
      return CQoUtil.IsDBCSLeadByte(nil, "a", 0)
    end, raises = "invalid 'self' in function 'IsDBCSLeadByte'" },

  { name = "CQoUtil:PrintCurrentMem", call = function() return util():PrintCurrentMem() end,
    results = { n = 0 } },
  { name = "CQoUtil:PrintCurrentMem (number)", call = function() return util():PrintCurrentMem(1) end,
    raises = "#ferror in function 'PrintCurrentMem'." },

  { name = "CQoUtil:GetCurrentMem", call = function() return util():GetCurrentMem() end,
    results = { n = 1, isType("CQoUtil::MEM_INFO") } },
  { name = "CQoUtil:GetCurrentMem is a reference", call = function()
      local memory = util():GetCurrentMem()
      return tolua.releaseownership(memory), rawequal(memory, util():GetCurrentMem())
    end, results = { n = 2, false, true } },
  { name = "CQoUtil:GetCurrentMem (table)", call = function() return CQoUtil.GetCurrentMem({}) end,
    raises = "#ferror in function 'GetCurrentMem'." },
  { name = "CQoUtil.MEM_INFO fields", call = function()
      local memory = util():GetCurrentMem()
      memory.uMemUsed = 1
      memory.uMemVirtual = 2
      memory.uMemAvailble = 3
      memory.nWarningLev = -4
      memory.fCpuUsage = 0.5
      return memory.uMemUsed, memory.uMemVirtual, memory.uMemAvailble, memory.nWarningLev, memory.fCpuUsage
    end, results = { n = 5, 1, 2, 3, -4, 0.5 } },
  { name = "CQoUtil.MEM_INFO fields convert", call = function()
      local memory = util():GetCurrentMem()
      memory.uMemUsed = -1
      memory.uMemAvailble = 2 ^ 40
      memory.nWarningLev = 2.9
      memory.fCpuUsage = 0.1
      return memory.uMemUsed, memory.uMemAvailble, memory.nWarningLev, memory.fCpuUsage
    end, results = { n = 4, 0, 4294967295, 2,
      function(v) return v ~= 0.1 and math.abs(v - 0.1) < 1e-7 end } },
  { name = "CQoUtil.MEM_INFO keeps its spelling", call = function()
      return util():GetCurrentMem().uMemAvailable
    end, results = { n = 1, nil } },
  { name = "CQoUtil.MEM_INFO.uMemUsed = table", call = function() util():GetCurrentMem().uMemUsed = {} end,
    raises = "#vinvalid type in variable assignment." },

  { name = "CQoUtil:MakeSaltKey (ACCOUNT)", call = function()
      return util():MakeSaltKey("user", "ACCOUNT", writeSaltFile())
    end, results = { n = 4,
      function(v)
        return tolua.type(v) == "CQoUtil::SALT_KEY_INFO"
          and v.strKey == CMd5("user" .. "pepper" .. tostring(v.dwTime)):GetResult()
      end, "user", "ACCOUNT", "util/salt.xml" } },
  { name = "CQoUtil:MakeSaltKey (other kind)", call = function()
      return util():MakeSaltKey("user", "SERVER", writeSaltFile())
    end, results = { n = 4,
      function(v) return v.strKey == CMd5("user" .. tostring(v.dwTime) .. "cumin"):GetResult() end,
      "user", "SERVER", "util/salt.xml" } },
  { name = "CQoUtil:MakeSaltKey (no salt file)", call = function()
      return util():MakeSaltKey("user", "ACCOUNT", "util/none.xml")
    end, results = { n = 4,
      function(v) return #v.strKey == 32 and v.strKey:find("^[0-9a-f]+$") ~= nil and isCount(v.dwTime) end,
      "user", "ACCOUNT", "util/none.xml" } },
  { name = "CQoUtil:MakeSaltKey record is collected", call = function()
      return collected((util():MakeSaltKey("user", "ACCOUNT", "util/none.xml")))
    end, results = { n = 1, true } },
  { name = "CQoUtil:MakeSaltKey (text, kind)", call = function() return util():MakeSaltKey("user", "ACCOUNT") end,
    raises = "#ferror in function 'MakeSaltKey'." },
  { name = "CQoUtil:MakeSaltKey (table receiver)", call = function()
      return CQoUtil.MakeSaltKey({}, "user", "ACCOUNT", "util/none.xml")
    end, raises = "#ferror in function 'MakeSaltKey'." },

  { name = "CQoUtil:Encrypt", call = function() return util():Encrypt("hello") end,
    results = { n = 2, function(v) return #v == 5 and v ~= "hello" and util():Decrypt(v) == "hello" end,
      "hello" } },
  { name = "CQoUtil:Encrypt (zero byte)", call = function() return util():Encrypt("ab\0cd") end,
    results = { n = 2, function(v) return v == cut((CQoUtilEncrypt(util(), "ab"))) end, "ab" } },
  { name = "CQoUtil:Encrypt (table)", call = function() return util():Encrypt({}) end,
    raises = "#ferror in function 'Encrypt'." },
  { name = "CQoUtil:Decrypt", call = function() return util():Decrypt((util():Encrypt("hello"))) end,
    results = { n = 2, "hello", function(v) return v == (util():Encrypt("hello")) end } },
  { name = "CQoUtil:Decrypt (table)", call = function() return util():Decrypt({}) end,
    raises = "#ferror in function 'Decrypt'." },

  { name = "CQoUtil:GetDefaultFontName", call = function() return util():GetDefaultFontName() end,
    results = { n = 1, "DroidSans" } },
  { name = "CQoUtil:GetDefaultFontName (table)", call = function() return CQoUtil.GetDefaultFontName({}) end,
    raises = "#ferror in function 'GetDefaultFontName'." },
  { name = "CQoUtil:GetFontSize", call = function() return util():GetFontSize() end, results = { n = 1, 24 } },
  { name = "CQoUtil:GetFontSize (nil receiver)", call = function() return CQoUtil.GetFontSize(nil) end,
    raises = "invalid 'self' in function 'GetFontSize'" },

  -- CQoUtil.SALT_KEY_INFO
  { name = "CQoUtil.SALT_KEY_INFO:new", call = function()
      local key = CQoUtil.SALT_KEY_INFO:new()
      local owned = tolua.releaseownership(key)
      tolua.takeownership(key)
      return tolua.type(key), owned, key.strKey, key.dwTime
    end, results = { n = 4, "CQoUtil::SALT_KEY_INFO", false, "", 0 } },
  { name = "CQoUtil.SALT_KEY_INFO:new_local", call = function()
      local key = CQoUtil.SALT_KEY_INFO:new_local()
      return tolua.type(key), collected(key)
    end, results = { n = 2, "CQoUtil::SALT_KEY_INFO", true } },
  { name = "CQoUtil.SALT_KEY_INFO ()", call = function()
      local key = CQoUtil.SALT_KEY_INFO()
      key.strKey = "0123456789abcdef"
      key.dwTime = 7.9
      return key.strKey, key.dwTime, collected(key)
    end, results = { n = 3, "0123456789abcdef", 7, true } },
  { name = "CQoUtil.SALT_KEY_INFO:new (number)", call = function() return CQoUtil.SALT_KEY_INFO:new(1) end,
    raises = "#ferror in function 'new'." },
  { name = "CQoUtil.SALT_KEY_INFO.strKey = table", call = function() CQoUtil.SALT_KEY_INFO().strKey = {} end,
    raises = "#vinvalid type in variable assignment." },

  -- CMd5
  { name = "CMd5:new", call = function()
      local digest, text = CMd5:new("abc")
      local owned = tolua.releaseownership(digest)
      tolua.takeownership(digest)
      return digest:GetResult(), text, owned
    end, results = { n = 3, ABC_MD5, "abc", false } },
  { name = "CMd5:new_local", call = function()
      local digest, text = CMd5:new_local("abc")
      return digest:GetResult(), text, collected(digest)
    end, results = { n = 3, ABC_MD5, "abc", true } },
  -- A call of the class table answers as new_local does: the object, then
  -- the text.
  { name = "CMd5 ()", call = function()
      local digest, text = CMd5("abc")
      return digest:GetResult(), text, collected(digest)
    end, results = { n = 3, ABC_MD5, "abc", true } },
  { name = "CMd5:new_local (zero byte)", call = function() return CMd5:new_local("a\0bc") end,
    results = { n = 2, function(v) return v:GetResult() == "0cc175b9c0f1b6a831c399e269772661" end, "a" } },
  { name = "CMd5:new_local (packaged file)", call = function() return CMd5:new_local("util/md5.txt", true) end,
    results = { n = 2, function(v) return v:GetResult() == ABC_MD5 end, "util/md5.txt" } },
  { name = "CMd5:new_local (disk file)", call = function()
      writeFile(TEST_DOC .. "md5.txt", "abc")
      local digest, path = CMd5:new_local(TEST_DOC .. "md5.txt", false)
      return digest:GetResult(), path == TEST_DOC .. "md5.txt"
    end, results = { n = 2, ABC_MD5, true } },
  { name = "CMd5:new_local (missing file)", call = function() return CMd5:new_local("util/none.txt", true) end,
    results = { n = 2, function(v) return v:GetResult() == EMPTY_MD5 end, "util/none.txt" } },
  { name = "CMd5:new (text, table)", call = function() return CMd5:new("abc", {}) end,
    raises = "#ferror in function 'new'." },
  { name = "CMd5:new (table)", call = function() return CMd5:new({}) end, raises = "#ferror in function 'new'." },
  { name = "CMd5:GetResult", call = function() return CMd5(""):GetResult() end, results = { n = 1, EMPTY_MD5 } },
  { name = "CMd5:GetResult (nil receiver)", call = function() return CMd5.GetResult(nil) end,
    raises = "invalid 'self' in function 'GetResult'" },

  -- The Qo tables
  { name = "Qo.Utf8.FromAnsi", call = function() return Qo.Utf8.FromAnsi(GBK_NIHAO) end,
    results = { n = 2, UTF8_NIHAO, GBK_NIHAO } },
  { name = "Qo.Utf8.FromAnsi (invalid byte)", call = function() return Qo.Utf8.FromAnsi("a\255b") end,
    results = { n = 2, "a", "a\255b" } },
  { name = "Qo.Utf8.FromAnsi (table)", call = function() return Qo.Utf8.FromAnsi({}) end,
    raises = "#ferror in function 'FromAnsi'." },
  { name = "Qo.Utf8.ToAnsi", call = function() return Qo.Utf8.ToAnsi(UTF8_NIHAO) end,
    results = { n = 2, GBK_NIHAO, UTF8_NIHAO } },
  { name = "Qo.Utf8.ToAnsi (character GBK lacks)", call = function() return Qo.Utf8.ToAnsi("\240\159\152\128") end,
    results = { n = 2, "?", "\240\159\152\128" } },
  { name = "Qo.Utf8.ToAnsi (called with a colon)", call = function() return Qo.Utf8:ToAnsi(UTF8_NIHAO) end,
    raises = "#ferror in function 'ToAnsi'." },

  { name = "Qo.Zlib.Deflate", call = function() return Qo.Zlib.Deflate("a") end,
    results = { n = 2, function(v) return v == cut((QoZlibDeflate("a"))) end, "a" } },
  { name = "Qo.Zlib.Deflate is cut at its first zero", call = function()
      local text = Qo.Zlib.Deflate("a")
      local whole = QoZlibDeflate("a")
      return hasZero(whole), #text < #whole, (QoZlibInflate(whole))
    end, results = { n = 3, true, true, "a" } },
  { name = "Qo.Zlib.Deflate (zero byte)", call = function() return Qo.Zlib.Deflate("ab\0cd") end,
    results = { n = 2, function(v) return v == cut((QoZlibDeflate("ab"))) end, "ab" } },
  { name = "Qo.Zlib.Deflate (table)", call = function() return Qo.Zlib.Deflate({}) end,
    raises = "#ferror in function 'Deflate'." },
  { name = "Qo.Zlib.Deflate ()", call = function() return Qo.Zlib.Deflate() end,
    raises = "#ferror in function 'Deflate'." },
  { name = "Qo.Zlib.Inflate", call = function()
      local stream = QoZlibDeflate("level 1 gold")
      return Qo.Zlib.Inflate(stream)
    end, results = { n = 2, function(v) return v == (QoZlibInflate(cut((QoZlibDeflate("level 1 gold"))))) end,
      function(v) return v == cut((QoZlibDeflate("level 1 gold"))) end } },
  { name = "Qo.Zlib.Inflate (not a stream)", call = function() return Qo.Zlib.Inflate("plain") end,
    results = { n = 2, "", "plain" } },
  { name = "Qo.Zlib.Inflate (table)", call = function() return Qo.Zlib.Inflate({}) end,
    raises = "#ferror in function 'Inflate'." },

  { name = "Qo.QuickLZ.Deflate", call = function() return Qo.QuickLZ.Deflate("abcabcabc") end,
    results = { n = 2, function(v) return v == cut((QoQuickLZDeflate("abcabcabc"))) end, "abcabcabc" } },
  { name = "Qo.QuickLZ.Deflate is cut at its first zero", call = function()
      local whole = QoQuickLZDeflate("abcabcabc")
      return hasZero(whole), #Qo.QuickLZ.Deflate("abcabcabc") < #whole, (QoQuickLZInflate(whole))
    end, results = { n = 3, true, true, "abcabcabc" } },
  { name = "Qo.QuickLZ.Deflate (table)", call = function() return Qo.QuickLZ.Deflate({}) end,
    raises = "#ferror in function 'Deflate'." },
  { name = "Qo.QuickLZ.Inflate", call = function() return Qo.QuickLZ.Inflate((QoQuickLZDeflate("abcabcabc"))) end,
    results = { n = 2, function(v) return v == (QoQuickLZInflate(cut((QoQuickLZDeflate("abcabcabc"))))) end,
      function(v) return v == cut((QoQuickLZDeflate("abcabcabc"))) end } },
  { name = "Qo.QuickLZ.Inflate (table)", call = function() return Qo.QuickLZ.Inflate({}) end,
    raises = "#ferror in function 'Inflate'." },

  -- CQoDirUtils
  { name = "CQoDirUtils:MkDir", call = function() return CQoDirUtils:MkDir(TEST_DOC .. "mk") end,
    results = { n = 2, true, function(v) return v == TEST_DOC .. "mk" end } },
  { name = "CQoDirUtils:MkDir (existing)", call = function()
      CQoDirUtils:MkDir(TEST_DOC .. "mk2")
      return CQoDirUtils:MkDir(TEST_DOC .. "mk2")
    end, results = { n = 2, false, function(v) return v == TEST_DOC .. "mk2" end } },
  { name = "CQoDirUtils:MkDir ()", call = function() return CQoDirUtils:MkDir() end,
    raises = "#ferror in function 'MkDir'." },
  { name = "CQoDirUtils:MkDir (table)", call = function() return CQoDirUtils:MkDir({}) end,
    raises = "#ferror in function 'MkDir'." },
  { name = "CQoDirUtils:MkDir (called with a dot)", call = function() return CQoDirUtils.MkDir(TEST_DOC .. "dot") end,
    raises = "#ferror in function 'MkDir'." },

  { name = "CQoDirUtils:RmDir", call = function()
      CQoDirUtils:MkDir(TEST_DOC .. "rm")
      local removed, path = CQoDirUtils:RmDir(TEST_DOC .. "rm")
      return removed, path == TEST_DOC .. "rm", CQoDirUtils:DirStat(TEST_DOC .. "rm")
    end, results = { n = 4, true, true, false, function(v) return v == TEST_DOC .. "rm" end } },
  { name = "CQoDirUtils:RmDir (not empty)", call = function()
      CQoDirUtils:MkDir(TEST_DOC .. "full")
      writeFile(TEST_DOC .. "full/a.txt", "a")
      return CQoDirUtils:RmDir(TEST_DOC .. "full")
    end, results = { n = 2, false, function(v) return v == TEST_DOC .. "full" end } },
  { name = "CQoDirUtils:RmDir (table)", call = function() return CQoDirUtils:RmDir({}) end,
    raises = "#ferror in function 'RmDir'." },

  { name = "CQoDirUtils:FileStat", call = function()
      writeFile(TEST_DOC .. "stat.txt", "12345")
      return CQoDirUtils:FileStat(TEST_DOC .. "stat.txt", 0)
    end, results = { n = 3, true, function(v) return v == TEST_DOC .. "stat.txt" end, 5 } },
  { name = "CQoDirUtils:FileStat (missing)", call = function()
      return CQoDirUtils:FileStat(TEST_DOC .. "none.txt", 7)
    end, results = { n = 3, false, function(v) return v == TEST_DOC .. "none.txt" end, 7 } },
  { name = "CQoDirUtils:FileStat (folder)", call = function() return CQoDirUtils:FileStat(TEST_DOC, 0) end,
    results = { n = 3, true, function(v) return v == TEST_DOC end, isCount } },
  { name = "CQoDirUtils:FileStat (path)", call = function() return CQoDirUtils:FileStat(TEST_DOC) end,
    raises = "#ferror in function 'FileStat'." },
  { name = "CQoDirUtils:FileStat (path, table)", call = function() return CQoDirUtils:FileStat(TEST_DOC, {}) end,
    raises = "#ferror in function 'FileStat'." },

  { name = "CQoDirUtils:DirStat", call = function() return CQoDirUtils:DirStat(TEST_DOC) end,
    results = { n = 2, true, function(v) return v == TEST_DOC end } },
  { name = "CQoDirUtils:DirStat (file)", call = function()
      writeFile(TEST_DOC .. "plain.txt", "x")
      return CQoDirUtils:DirStat(TEST_DOC .. "plain.txt")
    end, results = { n = 2, false, function(v) return v == TEST_DOC .. "plain.txt" end } },
  { name = "CQoDirUtils:DirStat (table)", call = function() return CQoDirUtils:DirStat({}) end,
    raises = "#ferror in function 'DirStat'." },

  { name = "CQoDirUtils:DelFile", call = function()
      writeFile(TEST_DOC .. "del.txt", "x")
      local deleted, path = CQoDirUtils:DelFile(TEST_DOC .. "del.txt")
      return deleted, path == TEST_DOC .. "del.txt", exists(TEST_DOC .. "del.txt")
    end, results = { n = 3, true, true, false } },
  { name = "CQoDirUtils:DelFile (missing)", call = function() return CQoDirUtils:DelFile(TEST_DOC .. "none.txt") end,
    results = { n = 2, false, function(v) return v == TEST_DOC .. "none.txt" end } },
  { name = "CQoDirUtils:DelFile (table)", call = function() return CQoDirUtils:DelFile({}) end,
    raises = "#ferror in function 'DelFile'." },

  { name = "CQoDirUtils:ClrContent", call = function()
      local folder = TEST_DOC .. "clr"
      CQoDirUtils:MkDir(folder)
      CQoDirUtils:MkDir(folder .. "/sub")
      writeFile(folder .. "/a.txt", "a")
      writeFile(folder .. "/sub/b.txt", "b")
      local cleared, path = CQoDirUtils:ClrContent(folder)
      return cleared, path == folder, CQoDirUtils:DirStat(folder), exists(folder .. "/a.txt"),
        exists(folder .. "/sub")
    end, results = { n = 5, true, true, true, false, false } },
  { name = "CQoDirUtils:ClrContent (table)", call = function() return CQoDirUtils:ClrContent({}) end,
    raises = "#ferror in function 'ClrContent'." },

  { name = "CQoDirUtils:Rename", call = function()
      writeFile(TEST_DOC .. "from.txt", "moved")
      local renamed, from, to = CQoDirUtils:Rename(TEST_DOC .. "from.txt", TEST_DOC .. "to.txt")
      return renamed, from == TEST_DOC .. "from.txt", to == TEST_DOC .. "to.txt", exists(TEST_DOC .. "from.txt"),
        CQoDirUtils:FileStat(TEST_DOC .. "to.txt", 0)
    end, results = { n = 7, true, true, true, false, true, function(v) return v == TEST_DOC .. "to.txt" end, 5 } },
  { name = "CQoDirUtils:Rename (missing)", call = function()
      return CQoDirUtils:Rename(TEST_DOC .. "none.txt", TEST_DOC .. "other.txt")
    end, results = { n = 3, false, function(v) return v == TEST_DOC .. "none.txt" end,
      function(v) return v == TEST_DOC .. "other.txt" end } },
  { name = "CQoDirUtils:Rename (path)", call = function() return CQoDirUtils:Rename(TEST_DOC .. "a") end,
    raises = "#ferror in function 'Rename'." },

  -- CEngineDelegate
  { name = "CEngineDelegate:GetSingleton", call = function() return CEngineDelegate:GetSingleton() end,
    results = { n = 1, isType("CEngineDelegate") } },
  { name = "CEngineDelegate:GetSingleton (table)", call = function() return CEngineDelegate.GetSingleton({}) end,
    raises = "#ferror in function 'GetSingleton'." },
  { name = "CEngineDelegate:isFileExist", call = function()
      return CEngineDelegate:GetSingleton():isFileExist("util/md5.txt")
    end, results = { n = 1, true } },
  { name = "CEngineDelegate:isFileExist (missing)", call = function()
      return CEngineDelegate:GetSingleton():isFileExist("util/none.txt")
    end, results = { n = 1, false } },
  { name = "CEngineDelegate:isFileExist (table)", call = function()
      return CEngineDelegate:GetSingleton():isFileExist({})
    end, raises = "#ferror in function 'isFileExist'." },
  { name = "CEngineDelegate:getSpriteMap (no record)", call = function()
      return CEngineDelegate:GetSingleton():getSpriteMap("util/none.png")
    end, results = { n = 1, "" } },
  { name = "CEngineDelegate:getSpriteMap (table)", call = function()
      return CEngineDelegate:GetSingleton():getSpriteMap({})
    end, raises = "#ferror in function 'getSpriteMap'." },
  { name = "CEngineDelegate:getTexturePath", call = function()
      return CEngineDelegate:GetSingleton():getTexturePath("util/atlas.plist")
    end, results = { n = 1, "util/atlas.png" } },
  { name = "CEngineDelegate:getTexturePath (not a plist)", call = function()
      return CEngineDelegate:GetSingleton():getTexturePath("util/md5.txt")
    end, results = { n = 1, "" } },
  { name = "CEngineDelegate:getTexturePath (nil receiver)", call = function()
      return CEngineDelegate.getTexturePath(nil, "util/atlas.plist")
    end, raises = "invalid 'self' in function 'getTexturePath'" },

  -- The byte-safe globals
  { name = "QoZlibDeflate", call = function() return QoZlibDeflate("a") end,
    results = { n = 2, function(v) return hasZero(v) and QoZlibInflate(v) == "a" end, "a" } },
  { name = "QoZlibDeflate (zero bytes)", call = function() return QoZlibDeflate("ab\0cd\0") end,
    results = { n = 2, function(v) return QoZlibInflate(v) == "ab\0cd\0" end, "ab" } },
  { name = "QoZlibDeflate (number)", call = function() return QoZlibDeflate(12) end,
    results = { n = 2, function(v) return QoZlibInflate(v) == "12" end, "12" } },
  { name = "QoZlibDeflate ()", call = function() return QoZlibDeflate() end,
    raises = "#ferror in function 'QoZlibDeflate'." },
  { name = "QoZlibDeflate (table)", call = function() return QoZlibDeflate({}) end,
    raises = "#ferror in function 'QoZlibDeflate'." },
  { name = "QoZlibDeflate (text, text)", call = function() return QoZlibDeflate("a", "b") end,
    raises = "#ferror in function 'QoZlibDeflate'." },
  { name = "QoZlibInflate", call = function()
      local stream = QoZlibDeflate("ab\0cd\0")
      local plain, echo = QoZlibInflate(stream)
      return plain, echo == cut(stream)
    end, results = { n = 2, "ab\0cd\0", true } },
  { name = "QoZlibInflate (not a stream)", call = function() return QoZlibInflate("pl\0ain") end,
    results = { n = 2, "", "pl" } },
  { name = "QoZlibInflate (table)", call = function() return QoZlibInflate({}) end,
    raises = "#ferror in function 'QoZlibInflate'." },

  { name = "QoQuickLZDeflate", call = function() return QoQuickLZDeflate("ab\0cd\0ab\0cd\0") end,
    results = { n = 2, function(v) return QoQuickLZInflate(v) == "ab\0cd\0ab\0cd\0" end, "ab" } },
  { name = "QoQuickLZDeflate (table)", call = function() return QoQuickLZDeflate({}) end,
    raises = "#ferror in function 'QoQuickLZDeflate'." },
  { name = "QoQuickLZInflate", call = function()
      local blocks = QoQuickLZDeflate("ab\0cd\0ab\0cd\0")
      local plain, echo = QoQuickLZInflate(blocks)
      return plain, echo == cut(blocks)
    end, results = { n = 2, "ab\0cd\0ab\0cd\0", true } },
  { name = "QoQuickLZInflate (table)", call = function() return QoQuickLZInflate({}) end,
    raises = "#ferror in function 'QoQuickLZInflate'." },

  { name = "CQoUtilEncrypt", call = function() return CQoUtilEncrypt(util(), "a\0b") end,
    results = { n = 2, function(v) return #v == 3 and v ~= "a\0b" end, "a" } },
  { name = "CQoUtilEncrypt (table receiver)", call = function() return CQoUtilEncrypt({}, "a") end,
    raises = "#ferror in function 'CQoUtilEncrypt'." },
  { name = "CQoUtilEncrypt (table)", call = function() return CQoUtilEncrypt(util(), {}) end,
    raises = "#ferror in function 'CQoUtilEncrypt'." },
  { name = "CQoUtilEncrypt (nil receiver)", call = function() return CQoUtilEncrypt(nil, "a") end,
    raises = "invalid 'self' in function 'CQoUtilEncrypt'" },
  { name = "CQoUtilDecrypt", call = function()
      local scrambled = CQoUtilEncrypt(util(), "a\0b")
      local plain, echo = CQoUtilDecrypt(util(), scrambled)
      return plain, echo == cut(scrambled)
    end, results = { n = 2, "a\0b", true } },
  { name = "CQoUtilDecrypt (text)", call = function() return CQoUtilDecrypt(util()) end,
    raises = "#ferror in function 'CQoUtilDecrypt'." },
  { name = "CQoUtilDecrypt (nil receiver)", call = function() return CQoUtilDecrypt(nil, "a") end,
    raises = "invalid 'self' in function 'CQoUtilDecrypt'" },

  { name = "CQoFilePackOpen", call = function() return CQoFilePackOpen("util/md5.txt") end,
    results = { n = 2, "abc", "util/md5.txt" } },
  { name = "CQoFilePackOpen (zero bytes)", call = function()
      return CQoFilePackOpen(writePatchFile("zero.bin", "a\0b\0c"))
    end, results = { n = 2, "a\0b\0c", "util/zero.bin" } },
  { name = "CQoFilePackOpen (missing)", call = function() return CQoFilePackOpen("util/none.txt") end,
    results = { n = 2, "", "util/none.txt" } },
  { name = "CQoFilePackOpen (table)", call = function() return CQoFilePackOpen({}) end,
    raises = "#ferror in function 'CQoFilePackOpen'." },

  { name = "CheckDeviceIsSupportETC1 (no Java VM)", call = function() return CheckDeviceIsSupportETC1() end,
    results = { n = 1, false } },
}
