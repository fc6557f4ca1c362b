-- The shell's entries: value types, events, variables, host requests and
-- events, the environment root, whole-file reads and the analytics relay.
-- The booted root gives the variables GV_SCREENWIDTH "640" and GV_DEVICE_NAME
-- "Pixel 7", the unique id "device-1" and the version name "1.7.0"; no Java
-- host runs, so requests that need one answer as without it. res/shell/ holds
-- the packaged files CQoFilePack reads.
--
-- Handlers exist only where native code makes them. The runner hands the rows
-- TEST_EVTFUNC_TYPE (answers the record's event type, so non-zero types fire
-- true), TEST_EVTFUNC_ZERO (answers 0) and TEST_EVENT_ARGS, a QoEvent.Args of
-- type 3 with nData 42 and strData "data".

local common = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "common.lua")
local pack = common.pack
local isType = common.isType
local isNewType = common.isNewType
local logsDuring = common.logsDuring

local function native(name)
  local value = rawget(_G, name)
  assert(value ~= nil, "the runner does not define " .. name)
  return value
end

local function handler(name)
  local value = native(name)
  assert(tolua.type(value) == "QoEvtFunc", name .. " is not a QoEvtFunc")
  return value
end

local function vars()
  return CVariableSystem:GetSingleton()
end

local function writePatch(name, bytes)
  local file = assert(io.open(TEST_PATCH .. name, "wb"))
  file:write(bytes)
  file:close()
end

return {
  -- QoVector
  { name = "QoVector ()", call = function()
      local v = QoVector()
      return v.x, v.y
    end, results = { n = 2, 0, 0 } },
  { name = "QoVector (x, y) keeps fractions", call = function()
      local v = QoVector(1.5, 2.5)
      return v.x, v.y
    end, results = { n = 2, 1.5, 2.5 } },
  { name = "QoVector (x, y)", call = function() return QoVector(1.5, 2.5) end,
    results = { n = 1, isType("QoVector") } },
  { name = "QoVector:new", call = function() return QoVector:new(-0.25, 4) end,
    results = { n = 1, isNewType("QoVector", function(v) return v.x == -0.25 and v.y == 4 end) } },
  { name = "QoVector:new_local", call = function() return QoVector:new_local() end,
    results = { n = 1, isType("QoVector") } },
  { name = "QoVector.x (write)", call = function()
      local v = QoVector()
      v.x = 0.5
      return v.x
    end, results = { n = 1, 0.5 } },
  { name = "QoVector (table, y)", call = function() return QoVector({}, 1) end,
    raises = "#ferror in function 'new'." },
  { name = "QoVector.y (write table)", call = function() QoVector().y = {} end,
    raises = "#vinvalid type in variable assignment." },

  -- QoPoint
  { name = "QoPoint ()", call = function()
      local p = QoPoint()
      return p.x, p.y
    end, results = { n = 2, 0, 0 } },
  { name = "QoPoint (x, y) truncates", call = function()
      local p = QoPoint(1.5, 2.5)
      return p.x, p.y
    end, results = { n = 2, 1, 2 } },
  { name = "QoPoint (negative fractions) truncate toward zero", call = function()
      local p = QoPoint(-1.5, -2.9)
      return p.x, p.y
    end, results = { n = 2, -1, -2 } },
  { name = "QoPoint (3, 4) answers the object alone", call = function() return QoPoint(3, 4) end,
    results = { n = 1, isType("QoPoint") } },
  -- A peer table's entries come before the class's methods, and fields and
  -- methods of the class still answer beside it.
  { name = "QoPoint with a peer table", call = function()
      local p = QoPoint(3, 4)
      tolua.setpeer(p, { Dist = function() return "peer" end, extra = 7 })
      return p:Dist(QoPoint()), p.extra, p.x, p.IsIn == nil
    end, results = { n = 4, "peer", 7, 3, true } },
  { name = "QoPoint:new", call = function() return QoPoint:new(3, 4) end,
    results = { n = 1, isNewType("QoPoint", function(p) return p.x == 3 and p.y == 4 end) } },
  { name = "QoPoint:new_local", call = function() return QoPoint:new_local(3, 4) end,
    results = { n = 1, isType("QoPoint") } },
  { name = "QoPoint.y (write fraction)", call = function()
      local p = QoPoint()
      p.y = 7.8
      return p.y
    end, results = { n = 1, 7 } },
  { name = "QoPoint (x, table)", call = function() return QoPoint(1, {}) end,
    raises = "#ferror in function 'new'." },
  { name = "QoPoint:new (table, y)", call = function() return QoPoint:new({}, 1) end,
    raises = "#ferror in function 'new'." },
  { name = "QoPoint.x (write table)", call = function() QoPoint().x = {} end,
    raises = "#vinvalid type in variable assignment." },

  { name = "QoPoint:Dist (3, 4)", call = function() return QoPoint(0, 0):Dist(QoPoint(3, 4)) end,
    results = { n = 1, 5 } },
  { name = "QoPoint:Dist (1, 1) goes down from 1.414", call = function()
      return QoPoint(0, 0):Dist(QoPoint(1, 1))
    end, results = { n = 1, 1 } },
  { name = "QoPoint:Dist (2, 2) goes up from 2.828", call = function()
      return QoPoint(0, 0):Dist(QoPoint(2, 2))
    end, results = { n = 1, 3 } },
  { name = "QoPoint:Dist (1, 2) goes down from 2.236", call = function()
      return QoPoint(0, 0):Dist(QoPoint(1, 2))
    end, results = { n = 1, 2 } },
  -- No two integers have squares summing to 6.25, so a distance of 2.5 never
  -- occurs. A half is reached through the single-precision square root: the
  -- exact distance to (1694, 1166) is 2056.49994, which the float rounds to
  -- 2056.5, and the half goes away from zero. Double precision would give
  -- 2056, rounding half to even 2056 too.
  { name = "QoPoint:Dist (a float half goes up)", call = function()
      return QoPoint(0, 0):Dist(QoPoint(1694, 1166))
    end, results = { n = 1, 2057 } },
  { name = "QoPoint:Dist (negative differences)", call = function()
      return QoPoint(1694, 1166):Dist(QoPoint(0, 0))
    end, results = { n = 1, 2057 } },
  { name = "QoPoint:Dist (the whole int range)", call = function()
      return QoPoint(-2147483648, 0):Dist(QoPoint(2147483647, 0))
    end, results = { n = 1, 4294967296 } },
  { name = "QoPoint:Dist (table)", call = function() return QoPoint():Dist({}) end,
    raises = "#ferror in function 'Dist'." },
  { name = "QoPoint:Dist (nil)", call = function() return QoPoint():Dist(nil) end,
    raises = "#ferror in function 'Dist'." },
  { name = "QoPoint:Dist ()", call = function() return QoPoint():Dist() end,
    raises = "#ferror in function 'Dist'." },
  { name = "QoPoint.Dist (nil receiver)", call = function() return QoPoint.Dist(nil, QoPoint()) end,
    raises = "invalid 'self' in function 'Dist'" },

  { name = "QoPoint __eq", call = function() return QoPoint(3, 4) == QoPoint(3, 4) end,
    results = { n = 1, true } },
  { name = "QoPoint __eq (other y)", call = function() return QoPoint(3, 4) == QoPoint(3, 5) end,
    results = { n = 1, false } },
  { name = "QoPoint __eq (other x)", call = function() return QoPoint(2, 4) == QoPoint(3, 4) end,
    results = { n = 1, false } },
  { name = "QoPoint __eq (after truncation)", call = function() return QoPoint(1.5, 2.5) == QoPoint(1, 2) end,
    results = { n = 1, true } },

  -- QoSize
  { name = "QoSize ()", call = function()
      local s = QoSize()
      return s.w, s.h
    end, results = { n = 2, 0, 0 } },
  { name = "QoSize (w, h)", call = function()
      local s = QoSize(640.9, 960)
      return s.w, s.h
    end, results = { n = 2, 640, 960 } },
  { name = "QoSize:new", call = function() return QoSize:new(1, 2) end,
    results = { n = 1, isNewType("QoSize", function(s) return s.w == 1 and s.h == 2 end) } },
  { name = "QoSize:new_local", call = function() return QoSize:new_local() end,
    results = { n = 1, isType("QoSize") } },
  { name = "QoSize (table, h)", call = function() return QoSize({}, 1) end,
    raises = "#ferror in function 'new'." },
  { name = "QoSize.h (write table)", call = function() QoSize().h = {} end,
    raises = "#vinvalid type in variable assignment." },

  -- QoRect
  { name = "QoRect ()", call = function()
      local r = QoRect()
      return r.l, r.t, r.r, r.b
    end, results = { n = 4, 0, 0, 0, 0 } },
  { name = "QoRect (l, t, r, b)", call = function()
      local r = QoRect(1, 2, 3, 4)
      return r.l, r.t, r.r, r.b
    end, results = { n = 4, 1, 2, 3, 4 } },
  { name = "QoRect (other rect)", call = function()
      local r = QoRect(QoRect(5, 6, 7, 8))
      return r.l, r.t, r.r, r.b
    end, results = { n = 4, 5, 6, 7, 8 } },
  { name = "QoRect (other rect) is a copy", call = function()
      local source = QoRect(5, 6, 7, 8)
      local copy = QoRect(source)
      source.l = 0
      return copy.l
    end, results = { n = 1, 5 } },
  { name = "QoRect:new", call = function() return QoRect:new(1, 2, 3, 4) end,
    results = { n = 1, isNewType("QoRect", function(r) return r.l == 1 and r.b == 4 end) } },
  { name = "QoRect:new (other rect)", call = function() return QoRect:new(QoRect(1, 2, 3, 4)) end,
    results = { n = 1, isNewType("QoRect", function(r) return r.t == 2 and r.r == 3 end) } },
  { name = "QoRect:new_local", call = function() return QoRect:new_local() end,
    results = { n = 1, isType("QoRect") } },
  { name = "QoRect (table)", call = function() return QoRect({}) end,
    raises = "#ferror in function 'new'." },
  { name = "QoRect (l, t, r)", call = function() return QoRect(1, 2, 3) end,
    raises = "#ferror in function 'new'." },
  { name = "QoRect (l, t, r, table)", call = function() return QoRect(1, 2, 3, {}) end,
    raises = "#ferror in function 'new'." },

  { name = "QoRect:IsIn (corner r, b)", call = function() return QoRect(0, 0, 10, 10):IsIn(10, 10) end,
    results = { n = 1, true } },
  { name = "QoRect:IsIn (corner l, t)", call = function() return QoRect(0, 0, 10, 10):IsIn(0, 0) end,
    results = { n = 1, true } },
  { name = "QoRect:IsIn (10.9 truncates onto the edge)", call = function()
      return QoRect(0, 0, 10, 10):IsIn(10.9, 0)
    end, results = { n = 1, true } },
  { name = "QoRect:IsIn (-0.5 truncates to 0)", call = function()
      return QoRect(0, 0, 10, 10):IsIn(-0.5, 0)
    end, results = { n = 1, true } },
  { name = "QoRect:IsIn (y 10.5)", call = function() return QoRect(0, 0, 10, 10):IsIn(0, 10.5) end,
    results = { n = 1, true } },
  { name = "QoRect:IsIn (x 11)", call = function() return QoRect(0, 0, 10, 10):IsIn(11, 0) end,
    results = { n = 1, false } },
  { name = "QoRect:IsIn (x -1)", call = function() return QoRect(0, 0, 10, 10):IsIn(-1, 0) end,
    results = { n = 1, false } },
  { name = "QoRect:IsIn (y 11)", call = function() return QoRect(0, 0, 10, 10):IsIn(5, 11) end,
    results = { n = 1, false } },
  { name = "QoRect:IsIn (y -1)", call = function() return QoRect(0, 0, 10, 10):IsIn(5, -1) end,
    results = { n = 1, false } },
  { name = "QoRect:IsIn (inverted rect)", call = function() return QoRect(10, 10, 0, 0):IsIn(5, 5) end,
    results = { n = 1, false } },
  { name = "QoRect:IsIn (table, y)", call = function() return QoRect():IsIn({}, 0) end,
    raises = "#ferror in function 'IsIn'." },
  { name = "QoRect:IsIn (x)", call = function() return QoRect():IsIn(0) end,
    raises = "#ferror in function 'IsIn'." },
  { name = "QoRect.IsIn (nil receiver)", call = function() return QoRect.IsIn(nil, 0, 0) end,
    raises = "invalid 'self' in function 'IsIn'" },

  { name = "QoRect:Width", call = function() return QoRect(2, 3, 10, 20):Width() end, results = { n = 1, 8 } },
  { name = "QoRect:Height", call = function() return QoRect(2, 3, 10, 20):Height() end,
    results = { n = 1, 17 } },
  { name = "QoRect:Width (inverted rect)", call = function() return QoRect(10, 10, 4, 0):Width() end,
    results = { n = 1, -6 } },
  { name = "QoRect:Height (inverted rect)", call = function() return QoRect(10, 10, 4, 0):Height() end,
    results = { n = 1, -10 } },
  { name = "QoRect:Width (table)", call = function() return QoRect():Width({}) end,
    raises = "#ferror in function 'Width'." },
  { name = "QoRect:Height (table)", call = function() return QoRect():Height({}) end,
    raises = "#ferror in function 'Height'." },

  -- QoEvtArgs, QoEvtFunc
  { name = "QoEvtArgs ()", call = function() return QoEvtArgs():GetEvtType() end, results = { n = 1, 0 } },
  { name = "QoEvtArgs (type)", call = function() return QoEvtArgs(7) end,
    results = { n = 1, function(a) return tolua.type(a) == "QoEvtArgs" and a:GetEvtType() == 7 end } },
  { name = "QoEvtArgs:new", call = function() return QoEvtArgs:new(3) end,
    results = { n = 1, function(a)
      local ok = tolua.type(a) == "QoEvtArgs" and a:GetEvtType() == 3
      a:delete()
      return ok
    end } },
  { name = "QoEvtArgs:new_local", call = function() return QoEvtArgs:new_local() end,
    results = { n = 1, isType("QoEvtArgs") } },
  { name = "QoEvtArgs:delete", call = function() return QoEvtArgs:new(1):delete() end, results = { n = 0 } },
  { name = "QoEvtArgs:GetEvtType", call = function() return QoEvtArgs(-5):GetEvtType() end,
    results = { n = 1, -5 } },
  { name = "QoEvtArgs.EvtType", call = function() return QoEvtArgs(9).EvtType end, results = { n = 1, 9 } },
  { name = "QoEvtArgs.EvtType (write)", call = function()
      local a = QoEvtArgs(9)
      a.EvtType = 12
      return a:GetEvtType()
    end, results = { n = 1, 12 } },
  { name = "QoEvtArgs.EvtType (write fraction)", call = function()
      local a = QoEvtArgs()
      a.EvtType = -2.9
      return a.EvtType
    end, results = { n = 1, -2 } },
  { name = "QoEvtArgs.EvtType (write table)", call = function() QoEvtArgs().EvtType = {} end,
    raises = "#vinvalid type in variable assignment." },
  { name = "QoEvtArgs (table)", call = function() return QoEvtArgs({}) end,
    raises = "#ferror in function 'new'." },
  { name = "QoEvtArgs:GetEvtType (table)", call = function() return QoEvtArgs():GetEvtType({}) end,
    raises = "#ferror in function 'GetEvtType'." },
  { name = "QoEvtFunc (opaque)", call = function()
      return rawget(QoEvtFunc, "new"), QoEvtFunc.new, QoEvtFunc.new_local, QoEvtFunc.delete
    end, results = { n = 4, nil, nil, nil, nil } },
  { name = "QoEvtFunc ()", call = function() return QoEvtFunc() end,
    raises = "Attempt to call a non-callable object." },

  -- Variable ids
  { name = "GV_ constants", call = function()
      return GV_SCREENWIDTH, GV_SCREENHEIGHT, GV_RESPATH, GV_DOCPATH, GV_OPERATORPATH, GV_PATCHPATH,
        GV_VERSION, GV_LOGIN_SERVER, GV_RES_VER, GV_PRG_VER, GV_RESTMP_VER, GV_PRGTMP_VER, GV_DEVICE_NAME,
        GV_PKG_IDENTIFIER, GV_SHOW_OTHER, GV_CLOSE_MUSIC, GV_CLOSE_SOUND, GV_SOUNDVAL, GV_MUSICVAL,
        GV_KEEP_SCREEN_ON, GV_APP_ORDER, GV_BUY_USERINFO, GV_DEVICE_TOKENID, GV_MISC
    end, results = { n = 24, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23 } },
  { name = "UV_ constants", call = function() return UV_NEWER, UV_GUIDE, UV_DRAMA, UV_MISC end,
    results = { n = 4, 0, 1, 2, 3 } },
  { name = "GV_COUNT, UV_COUNT (no script constant)", call = function()
      return rawget(_G, "GV_COUNT"), rawget(_G, "UV_COUNT")
    end, results = { n = 2, nil, nil } },

  -- CVariableSystem
  { name = "CVariableSystem:GetSingleton", call = function() return CVariableSystem:GetSingleton() end,
    results = { n = 1, isType("CVariableSystem") } },
  { name = "CVariableSystem:GetSingleton (table)", call = function() return CVariableSystem:GetSingleton({}) end,
    raises = "#ferror in function 'GetSingleton'." },
  { name = "CVariableSystem.GetSingleton (no class table)", call = function()
      return CVariableSystem.GetSingleton()
    end, raises = "#ferror in function 'GetSingleton'." },

  { name = "CVariableSystem:GetSysVariable (id, text)", call = function()
      return vars():GetSysVariable(GV_SCREENWIDTH, "none")
    end, results = { n = 2, true, "640" } },
  { name = "CVariableSystem:GetSysVariable (id, text) without a value", call = function()
      return vars():GetSysVariable(GV_BUY_USERINFO, "none")
    end, results = { n = 2, false, "none" } },
  { name = "CVariableSystem:GetSysVariable (id out of range, text)", call = function()
      return vars():GetSysVariable(GV_MISC + 1, "none")
    end, results = { n = 2, false, "none" } },
  { name = "CVariableSystem:GetSysVariable (id)", call = function()
      return vars():GetSysVariable(GV_DEVICE_NAME)
    end, results = { n = 1, "Pixel 7" } },
  { name = "CVariableSystem:GetSysVariable (id) without a value", call = function()
      return vars():GetSysVariable(GV_BUY_USERINFO)
    end, results = { n = 1, "" } },
  { name = "CVariableSystem:GetSysVariable (fraction)", call = function()
      return vars():GetSysVariable(GV_SCREENWIDTH + 0.9)
    end, results = { n = 1, "640" } },
  { name = "CVariableSystem:GetSysVariable (table)", call = function() return vars():GetSysVariable({}) end,
    raises = "#ferror in function 'GetSysVariable'." },
  { name = "CVariableSystem:GetSysVariable (id, table)", call = function()
      return vars():GetSysVariable(GV_SCREENWIDTH, {})
    end, raises = "#ferror in function 'GetSysVariable'." },
  { name = "CVariableSystem.GetSysVariable (nil receiver)", call = function()
      return CVariableSystem.GetSysVariable(nil, GV_SCREENWIDTH, "none")
    end, raises = "invalid 'self' in function 'GetSysVariable'" },

  { name = "CVariableSystem:SetSysVariable", call = function()
      return vars():SetSysVariable(GV_MISC, "misc-1")
    end, results = { n = 1, "misc-1" } },
  { name = "CVariableSystem:SetSysVariable then GetSysVariable", call = function()
      vars():SetSysVariable(GV_MISC, "misc-2")
      return vars():GetSysVariable(GV_MISC, "none")
    end, results = { n = 2, true, "misc-2" } },
  { name = "CVariableSystem:SetSysVariable (number as text)", call = function()
      return vars():SetSysVariable(GV_SOUNDVAL, 80)
    end, results = { n = 1, "80" } },
  { name = "CVariableSystem:SetSysVariable (id, table)", call = function()
      return vars():SetSysVariable(GV_MISC, {})
    end, raises = "#ferror in function 'SetSysVariable'." },
  { name = "CVariableSystem:SetSysVariable (id)", call = function() return vars():SetSysVariable(GV_MISC) end,
    raises = "#ferror in function 'SetSysVariable'." },

  { name = "CVariableSystem:SetSysVarDelay", call = function()
      return vars():SetSysVarDelay(GV_APP_ORDER, "later")
    end, results = { n = 1, "later" } },
  { name = "CVariableSystem:GetSysVarDelay (id, text)", call = function()
      vars():SetSysVarDelay(GV_APP_ORDER, "later")
      return vars():GetSysVarDelay(GV_APP_ORDER, "none")
    end, results = { n = 2, true, "later" } },
  { name = "CVariableSystem:GetSysVarDelay (id)", call = function()
      vars():SetSysVarDelay(GV_APP_ORDER, "later")
      return vars():GetSysVarDelay(GV_APP_ORDER)
    end, results = { n = 1, "later" } },
  { name = "CVariableSystem:SetSysVarDelay leaves the value", call = function()
      vars():SetSysVarDelay(GV_APP_ORDER, "later")
      return vars():GetSysVariable(GV_APP_ORDER, "none")
    end, results = { n = 2, false, "none" } },
  { name = "CVariableSystem:GetSysVarDelay (id, text) without a value", call = function()
      return vars():GetSysVarDelay(GV_BUY_USERINFO, "none")
    end, results = { n = 2, false, "none" } },
  { name = "CVariableSystem:GetSysVarDelay (id) without a value", call = function()
      return vars():GetSysVarDelay(GV_BUY_USERINFO)
    end, results = { n = 1, "" } },
  { name = "CVariableSystem:GetSysVarDelay (table)", call = function() return vars():GetSysVarDelay({}) end,
    raises = "#ferror in function 'GetSysVarDelay'." },
  { name = "CVariableSystem:SetSysVarDelay (id, table)", call = function()
      return vars():SetSysVarDelay(GV_APP_ORDER, {})
    end, raises = "#ferror in function 'SetSysVarDelay'." },

  { name = "CVariableSystem:SetUsrVariable", call = function() return vars():SetUsrVariable(UV_DRAMA, "d1") end,
    results = { n = 1, "d1" } },
  { name = "CVariableSystem:GetUsrVariable (id, text)", call = function()
      vars():SetUsrVariable(UV_DRAMA, "d2")
      return vars():GetUsrVariable(UV_DRAMA, "none")
    end, results = { n = 2, true, "d2" } },
  { name = "CVariableSystem:GetUsrVariable (id)", call = function()
      vars():SetUsrVariable(UV_DRAMA, "d3")
      return vars():GetUsrVariable(UV_DRAMA)
    end, results = { n = 1, "d3" } },
  { name = "CVariableSystem:GetUsrVariable (id out of range, text)", call = function()
      return vars():GetUsrVariable(UV_MISC + 1, "none")
    end, results = { n = 2, false, "none" } },
  { name = "CVariableSystem:GetUsrVariable (table)", call = function() return vars():GetUsrVariable({}) end,
    raises = "#ferror in function 'GetUsrVariable'." },
  { name = "CVariableSystem:SetUsrVariable (id, table)", call = function()
      return vars():SetUsrVariable(UV_DRAMA, {})
    end, raises = "#ferror in function 'SetUsrVariable'." },
  { name = "CVariableSystem:SetUsrVarDelay", call = function() return vars():SetUsrVarDelay(UV_MISC, "m") end,
    results = { n = 1, "m" } },
  { name = "CVariableSystem:GetUsrVarDelay (id, text)", call = function()
      vars():SetUsrVarDelay(UV_MISC, "m2")
      return vars():GetUsrVarDelay(UV_MISC, "none")
    end, results = { n = 2, true, "m2" } },
  { name = "CVariableSystem:GetUsrVarDelay (id)", call = function()
      vars():SetUsrVarDelay(UV_MISC, "m3")
      return vars():GetUsrVarDelay(UV_MISC)
    end, results = { n = 1, "m3" } },
  { name = "CVariableSystem:GetUsrVarDelay (id, text) after a plain set", call = function()
      vars():Reset()
      vars():SetUsrVariable(UV_NEWER, "now")
      return vars():GetUsrVarDelay(UV_NEWER, "none")
    end, results = { n = 2, false, "none" } },
  { name = "CVariableSystem:GetUsrVarDelay (table)", call = function() return vars():GetUsrVarDelay({}) end,
    raises = "#ferror in function 'GetUsrVarDelay'." },
  { name = "CVariableSystem:SetUsrVarDelay (id, table)", call = function()
      return vars():SetUsrVarDelay(UV_MISC, {})
    end, raises = "#ferror in function 'SetUsrVarDelay'." },

  { name = "CVariableSystem:Reset", call = function() return vars():Reset() end, results = { n = 0 } },
  { name = "CVariableSystem:Reset drops the user values", call = function()
      vars():SetUsrVariable(UV_NEWER, "1")
      vars():SetUsrVarDelay(UV_GUIDE, "2")
      vars():Reset()
      return vars():GetUsrVarDelay(UV_GUIDE), vars():GetUsrVariable(UV_NEWER, "none")
    end, results = { n = 3, "", false, "none" } },
  { name = "CVariableSystem:Reset keeps the system values", call = function()
      vars():Reset()
      return vars():GetSysVariable(GV_SCREENWIDTH)
    end, results = { n = 1, "640" } },
  { name = "CVariableSystem:Reset (table)", call = function() return vars():Reset({}) end,
    raises = "#ferror in function 'Reset'." },
  { name = "CVariableSystem.Reset (nil receiver)", call = function() return CVariableSystem.Reset(nil) end,
    raises = "invalid 'self' in function 'Reset'" },

  { name = "CVariableSystem:SaveSysVariable", call = function() return vars():SaveSysVariable() end,
    results = { n = 1, true } },
  { name = "CVariableSystem:LoadSysVariable", call = function() return vars():LoadSysVariable() end,
    results = { n = 1, true } },
  { name = "CVariableSystem:SaveSysVariable (table)", call = function() return vars():SaveSysVariable({}) end,
    raises = "#ferror in function 'SaveSysVariable'." },
  { name = "CVariableSystem:LoadSysVariable (table)", call = function() return vars():LoadSysVariable({}) end,
    raises = "#ferror in function 'LoadSysVariable'." },
  { name = "CVariableSystem:SaveUsrVariable", call = function() return vars():SaveUsrVariable("shell_user.xml") end,
    results = { n = 2, true, "shell_user.xml" } },
  { name = "CVariableSystem:SaveUsrVariable (no such folder)", call = function()
      return vars():SaveUsrVariable("shell_none/user.xml")
    end, results = { n = 2, false, "shell_none/user.xml" } },
  { name = "CVariableSystem:LoadUsrVariable", call = function()
      vars():SetUsrVariable(UV_GUIDE, "g7")
      assert(vars():SaveUsrVariable("shell_round.xml"))
      vars():Reset()
      return vars():LoadUsrVariable("shell_round.xml")
    end, results = { n = 2, true, "shell_round.xml" } },
  { name = "CVariableSystem:LoadUsrVariable restores the saved values", call = function()
      vars():SetUsrVariable(UV_GUIDE, "g8")
      assert(vars():SaveUsrVariable("shell_round.xml"))
      vars():Reset()
      assert(vars():GetUsrVariable(UV_GUIDE) == "")
      vars():LoadUsrVariable("shell_round.xml")
      return vars():GetUsrVariable(UV_GUIDE)
    end, results = { n = 1, "g8" } },
  { name = "CVariableSystem:LoadUsrVariable (missing file)", call = function()
      return vars():LoadUsrVariable("shell_missing.xml")
    end, results = { n = 2, true, "shell_missing.xml" } },
  { name = "CVariableSystem:SaveUsrVariable (table)", call = function() return vars():SaveUsrVariable({}) end,
    raises = "#ferror in function 'SaveUsrVariable'." },
  { name = "CVariableSystem:LoadUsrVariable (table)", call = function() return vars():LoadUsrVariable({}) end,
    raises = "#ferror in function 'LoadUsrVariable'." },

  -- CReflectSystem (type 90 and up: no request of the host uses them)
  { name = "CReflectSystem:GetSingleton", call = function() return CReflectSystem:GetSingleton() end,
    results = { n = 1, isType("CReflectSystem") } },
  { name = "CReflectSystem:GetSingleton (table)", call = function() return CReflectSystem:GetSingleton({}) end,
    raises = "#ferror in function 'GetSingleton'." },
  { name = "CReflectSystem:RegisterEvent", call = function()
      return CReflectSystem:GetSingleton():RegisterEvent(90, handler("TEST_EVTFUNC_TYPE"))
    end, results = { n = 0 } },
  { name = "CReflectSystem:FireEvent (registered handler)", call = function()
      local reflect = CReflectSystem:GetSingleton()
      reflect:RegisterEvent(91, handler("TEST_EVTFUNC_TYPE"))
      return reflect:FireEvent((QoReflectEvtArgs(91, 1, 2, "text")))
    end, results = { n = 1, true } },
  { name = "CReflectSystem:FireEvent (handler answering 0)", call = function()
      local reflect = CReflectSystem:GetSingleton()
      reflect:RegisterEvent(92, handler("TEST_EVTFUNC_ZERO"))
      return reflect:FireEvent(QoEvtArgs(92))
    end, results = { n = 1, false } },
  { name = "CReflectSystem:RegisterEvent replaces the handler", call = function()
      local reflect = CReflectSystem:GetSingleton()
      reflect:RegisterEvent(93, handler("TEST_EVTFUNC_TYPE"))
      reflect:RegisterEvent(93, handler("TEST_EVTFUNC_ZERO"))
      return reflect:FireEvent(QoEvtArgs(93))
    end, results = { n = 1, false } },
  { name = "CReflectSystem:FireEvent (no handler)", call = function()
      return CReflectSystem:GetSingleton():FireEvent(QoReflectEvtArgs(99))
    end, results = { n = 1, false } },
  { name = "CReflectSystem:FireEvent (no host)", call = function()
      return CReflectSystem:GetSingleton():FireEvent((QoReflectEvtArgs(REFLECT_EVENT_OPEN_URL, 0, 0, "http://127.0.0.1/")))
    end, results = { n = 1, false } },
  { name = "CReflectSystem:RegisterEvent (type, table)", call = function()
      return CReflectSystem:GetSingleton():RegisterEvent(90, {})
    end, raises = "#ferror in function 'RegisterEvent'." },
  { name = "CReflectSystem:RegisterEvent (type, nil)", call = function()
      return CReflectSystem:GetSingleton():RegisterEvent(90, nil)
    end, raises = "#ferror in function 'RegisterEvent'." },
  { name = "CReflectSystem:RegisterEvent (table, handler)", call = function()
      return CReflectSystem:GetSingleton():RegisterEvent({}, handler("TEST_EVTFUNC_TYPE"))
    end, raises = "#ferror in function 'RegisterEvent'." },
  { name = "CReflectSystem.RegisterEvent (nil receiver)", call = function()
      return CReflectSystem.RegisterEvent(nil, 90, handler("TEST_EVTFUNC_TYPE"))
    end, raises = "invalid 'self' in function 'RegisterEvent'" },
  { name = "CReflectSystem:FireEvent (table)", call = function() return CReflectSystem:GetSingleton():FireEvent({}) end,
    raises = "#ferror in function 'FireEvent'." },
  { name = "CReflectSystem:FireEvent (nil)", call = function() return CReflectSystem:GetSingleton():FireEvent(nil) end,
    raises = "#ferror in function 'FireEvent'." },
  { name = "CReflectSystem.FireEvent (nil receiver)", call = function()
      return CReflectSystem.FireEvent(nil, QoEvtArgs(90))
    end, raises = "invalid 'self' in function 'FireEvent'" },
  { name = "CReflectSystem:OnProcEditFoucs", call = function()
      return CReflectSystem:GetSingleton():OnProcEditFoucs(QoReflectEvtArgs(REFLECT_EVENT_FOUCSVIEW_CHANGED))
    end, results = { n = 1, true } },
  { name = "CReflectSystem:OnProcEditFoucs (table)", call = function()
      return CReflectSystem:GetSingleton():OnProcEditFoucs({})
    end, raises = "#ferror in function 'OnProcEditFoucs'." },
  { name = "CReflectSystem:OnProcEditChgPos", call = function()
      return CReflectSystem:GetSingleton():OnProcEditChgPos(QoEvtArgs(REFLECT_EVENT_EDIT_CHG_POS))
    end, results = { n = 1, true } },
  { name = "CReflectSystem:OnProcEditChgPos (nil)", call = function()
      return CReflectSystem:GetSingleton():OnProcEditChgPos(nil)
    end, raises = "#ferror in function 'OnProcEditChgPos'." },

  -- Event constants
  { name = "RELAY_EVENT_ constants", call = function()
      return RELAY_EVENT_NONE, RELAY_EVENT_LOGIN, RELAY_EVENT_LOGOUT, RELAY_EVENT_INPUT, RELAY_EVENT_AUTOPATCH,
        RELAY_EVENT_APP_BUYED, RELAY_EVENT_DEVICE_TOKEN, RELAY_EVENT_FB_SHARE_RST
    end, results = { n = 8, 0, 1, 2, 3, 4, 5, 6, 14 } },
  { name = "RELAY_EVENT_ 7 to 13 (no script constant)", call = function()
      return rawget(_G, "RELAY_EVENT_START_INDICATOR"), rawget(_G, "RELAY_EVENT_STOP_INDICATOR"),
        rawget(_G, "RELAY_EVENT_SERVER_LST"), rawget(_G, "RELAY_EVENT_ENTER_BACKGROUND"),
        rawget(_G, "RELAY_EVENT_ENTER_FOREGROUND"), rawget(_G, "RELAY_EVENT_CLOSE_CALLBOARD"),
        rawget(_G, "RELAY_EVENT_TRANSMIT")
    end, results = { n = 7, nil, nil, nil, nil, nil, nil, nil } },
  { name = "NETWORK_ constants", call = function()
      return NETWORK_NONE, NETWORK_WIFI, NETWORK_MOBILE, NETWORK_OTHER
    end, results = { n = 4, 0, 1, 2, 3 } },
  { name = "DEVICE_TOKEN_ constants", call = function()
      return DEVICE_TOKEN_FAIL, DEVICE_TOKEN_REGISTER, DEVICE_TOKEN_LAUNCH, DEVICE_TOKEN_RECEIVE
    end, results = { n = 4, 0, 1, 2, 3 } },
  { name = "REFLECT_EVENT_ constants", call = function()
      return REFLECT_EVENT_NONE, REFLECT_EVENT_LOGIN, REFLECT_EVENT_LOGIN_COMPLETE, REFLECT_EVENT_LOGOUT,
        REFLECT_EVENT_EXIT, REFLECT_EVENT_PAY, REFLECT_EVENT_FOUCSVIEW_CHANGED, REFLECT_EVENT_EDIT_CHG_POS,
        REFLECT_EVENT_OPEN_URL, REFLECT_EVENT_ENTER_PLATFORM, REFLECT_EVENT_UPDATE_MEMORY,
        REFLECT_EVENT_CHECK_UPDATE, REFLECT_EVENT_CHECK_NETWORK, REFLECT_EVENT_WEIBO_SHARE,
        REFLECT_EVENT_KEEP_SCREEN_ON, REFLECT_EVENT_INIT_SDK, REFLECT_EVENT_CALLBOARD,
        REFLECT_EVENT_SEND_PLAYER_INFO, REFLECT_EVENT_BIND_ACCOUNT, REFLECT_EVENT_DEL_ACCOUNT,
        REFLECT_EVENT_QUERY_SERVERLST, REFLECT_EVENT_CLOSE_CALLBOARD, REFLECT_EVENT_OPEN_URL_IN_RECT,
        REFLECT_EVENT_CLOSE_WEBPAGE, REFLECT_EVENT_POP_ADVERT, REFLECT_EVENT_CHECK_SDK_FUNC,
        REFLECT_EVENT_FB_SHARE
    end, results = { n = 27, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
      23, 24, 25, 26 } },

  -- QoReflectEvtArgs
  { name = "QoReflectEvtArgs ()", call = function() return QoReflectEvtArgs() end,
    results = { n = 1, function(a) return tolua.type(a) == "QoReflectEvtArgs" and a:GetEvtType() == 0 end } },
  { name = "QoReflectEvtArgs (a)", call = function() return QoReflectEvtArgs(5) end,
    results = { n = 1, function(a) return a.EvtType == 5 end } },
  { name = "QoReflectEvtArgs (a, b)", call = function() return QoReflectEvtArgs(5, 1) end,
    results = { n = 1, function(a) return a:GetEvtType() == 5 end } },
  { name = "QoReflectEvtArgs (a, b, c)", call = function() return QoReflectEvtArgs(5, 1, 2) end,
    results = { n = 1, function(a) return a:GetEvtType() == 5 end } },
  -- A class call answers as new_local does: the object, then the text.
  { name = "QoReflectEvtArgs (a, b, c, text)", call = function() return QoReflectEvtArgs(5, 1, 2, "text") end,
    results = { n = 2, function(a) return a:GetEvtType() == 5 end, "text" } },
  { name = "QoReflectEvtArgs:new_local (a, b, c, text)", call = function()
      return QoReflectEvtArgs:new_local(5, 1, 2, "text")
    end, results = { n = 2, function(a) return a:GetEvtType() == 5 end, "text" } },
  { name = "QoReflectEvtArgs:new_local (a, b, c, number as text)", call = function()
      return QoReflectEvtArgs:new_local(5, 1, 2, 3)
    end, results = { n = 2, isType("QoReflectEvtArgs"), "3" } },
  { name = "QoReflectEvtArgs (a fraction)", call = function() return QoReflectEvtArgs(5.9).EvtType end,
    results = { n = 1, 5 } },
  { name = "QoReflectEvtArgs:new (a, b, c, text)", call = function() return QoReflectEvtArgs:new(8, 0, 0, "url") end,
    results = { n = 2, isNewType("QoReflectEvtArgs", function(a) return a.EvtType == 8 end), "url" } },
  { name = "QoReflectEvtArgs:new ()", call = function() return QoReflectEvtArgs:new() end,
    results = { n = 1, isNewType("QoReflectEvtArgs") } },
  { name = "QoReflectEvtArgs:new_local (a, b)", call = function() return QoReflectEvtArgs:new_local(1, 2) end,
    results = { n = 1, isType("QoReflectEvtArgs") } },
  { name = "QoReflectEvtArgs is a QoEvtArgs", call = function()
      local a = QoReflectEvtArgs(4)
      a.EvtType = 6
      local e = QoEvent()
      e:Reg(handler("TEST_EVTFUNC_TYPE"))
      return tolua.cast(a, "QoEvtArgs"):GetEvtType(), e:Fire(a)
    end, results = { n = 2, 6, true } },
  { name = "QoReflectEvtArgs (a, table)", call = function() return QoReflectEvtArgs(5, {}) end,
    raises = "#ferror in function 'new'." },
  { name = "QoReflectEvtArgs (a, b, c, table)", call = function() return QoReflectEvtArgs(5, 1, 2, {}) end,
    raises = "#ferror in function 'new'." },
  { name = "QoReflectEvtArgs (a, b, c, text, surplus)", call = function()
      return QoReflectEvtArgs(5, 1, 2, "text", 0)
    end, raises = "#ferror in function 'new'." },

  -- CRelayEvent
  { name = "CRelayEvent:GetSingleton", call = function() return CRelayEvent:GetSingleton() end,
    results = { n = 1, isType("CRelayEvent") } },
  { name = "CRelayEvent:GetSingleton (table)", call = function() return CRelayEvent:GetSingleton({}) end,
    raises = "#ferror in function 'GetSingleton'." },
  { name = "CRelayEvent:RegisterEvent", call = function()
      return CRelayEvent:GetSingleton():RegisterEvent(90, handler("TEST_EVTFUNC_TYPE"))
    end, results = { n = 1, true } },
  { name = "CRelayEvent:RegisterEvent (again)", call = function()
      local relay = CRelayEvent:GetSingleton()
      relay:RegisterEvent(91, handler("TEST_EVTFUNC_TYPE"))
      return relay:RegisterEvent(91, handler("TEST_EVTFUNC_ZERO"))
    end, results = { n = 1, true } },
  { name = "CRelayEvent:RegisterEvent (type, table)", call = function()
      return CRelayEvent:GetSingleton():RegisterEvent(90, {})
    end, raises = "#ferror in function 'RegisterEvent'." },
  { name = "CRelayEvent:RegisterEvent (type, nil)", call = function()
      return CRelayEvent:GetSingleton():RegisterEvent(90, nil)
    end, raises = "#ferror in function 'RegisterEvent'." },
  { name = "CRelayEvent:RegisterEvent (table, handler)", call = function()
      return CRelayEvent:GetSingleton():RegisterEvent({}, handler("TEST_EVTFUNC_TYPE"))
    end, raises = "#ferror in function 'RegisterEvent'." },
  { name = "CRelayEvent.RegisterEvent (nil receiver)", call = function()
      return CRelayEvent.RegisterEvent(nil, 90, handler("TEST_EVTFUNC_TYPE"))
    end, raises = "invalid 'self' in function 'RegisterEvent'" },

  -- CEnvRoot (SetReloadAll comes last: it leaves a reload pending)
  { name = "CEnvRoot:GetSingleton", call = function() return CEnvRoot:GetSingleton() end,
    results = { n = 1, isType("CEnvRoot") } },
  { name = "CEnvRoot:GetSingleton (table)", call = function() return CEnvRoot:GetSingleton({}) end,
    raises = "#ferror in function 'GetSingleton'." },
  { name = "CEnvRoot:IsDevMode", call = function() return CEnvRoot:GetSingleton():IsDevMode() end,
    results = { n = 1, false } },
  { name = "CEnvRoot:GetUniqueId", call = function() return CEnvRoot:GetSingleton():GetUniqueId() end,
    results = { n = 1, "device-1" } },
  { name = "CEnvRoot:GetVersionName", call = function() return CEnvRoot:GetSingleton():GetVersionName() end,
    results = { n = 1, "1.7.0" } },
  { name = "CEnvRoot:GetIdfa", call = function() return CEnvRoot:GetSingleton():GetIdfa() end,
    results = { n = 1, "" } },
  { name = "CEnvRoot:IsReloading", call = function() return CEnvRoot:GetSingleton():IsReloading() end,
    results = { n = 1, false } },
  { name = "CEnvRoot:IsDevMode (table)", call = function() return CEnvRoot:GetSingleton():IsDevMode({}) end,
    raises = "#ferror in function 'IsDevMode'." },
  { name = "CEnvRoot:GetUniqueId (table)", call = function() return CEnvRoot:GetSingleton():GetUniqueId({}) end,
    raises = "#ferror in function 'GetUniqueId'." },
  { name = "CEnvRoot:GetVersionName (table)", call = function()
      return CEnvRoot:GetSingleton():GetVersionName({})
    end, raises = "#ferror in function 'GetVersionName'." },
  { name = "CEnvRoot:GetIdfa (table)", call = function() return CEnvRoot:GetSingleton():GetIdfa({}) end,
    raises = "#ferror in function 'GetIdfa'." },
  { name = "CEnvRoot:SetReloadAll (table)", call = function() return CEnvRoot:GetSingleton():SetReloadAll({}) end,
    raises = "#ferror in function 'SetReloadAll'." },
  { name = "CEnvRoot.IsReloading (nil receiver)", call = function() return CEnvRoot.IsReloading(nil) end,
    raises = "invalid 'self' in function 'IsReloading'" },

  -- QoEvent
  { name = "QoEvent ()", call = function() return QoEvent() end, results = { n = 1, isType("QoEvent") } },
  { name = "QoEvent:new", call = function() return QoEvent:new() end, results = { n = 1, function(e)
      local ok = tolua.type(e) == "QoEvent"
      e:delete()
      return ok
    end } },
  { name = "QoEvent:new_local", call = function() return QoEvent:new_local() end,
    results = { n = 1, isType("QoEvent") } },
  { name = "QoEvent:delete (with a handler)", call = function()
      local e = QoEvent:new()
      assert(e:Reg(handler("TEST_EVTFUNC_TYPE")))
      return e:delete()
    end, results = { n = 0 } },
  { name = "QoEvent (table)", call = function() return QoEvent({}) end,
    raises = "#ferror in function 'new'." },

  { name = "QoEvent:Reg", call = function() return QoEvent():Reg(handler("TEST_EVTFUNC_TYPE")) end,
    results = { n = 1, true } },
  { name = "QoEvent:Reg (twice)", call = function()
      local e = QoEvent()
      assert(e:Reg(handler("TEST_EVTFUNC_TYPE")))
      return logsDuring("*IF_NOT(!m_pFunc)*", function() return e:Reg(handler("TEST_EVTFUNC_ZERO")) end)
    end, results = { n = 1, false } },
  { name = "QoEvent:Reg (twice) keeps the first handler", call = function()
      local e = QoEvent()
      e:Reg(handler("TEST_EVTFUNC_TYPE"))
      e:Reg(handler("TEST_EVTFUNC_ZERO"))
      return e:Fire(QoEvtArgs(5))
    end, results = { n = 1, true } },
  { name = "QoEvent:Reg keeps a copy", call = function()
      local e = QoEvent()
      local h = handler("TEST_EVTFUNC_TYPE")
      e:Reg(h)
      return e:Fire(QoEvtArgs(5)), tolua.type(h)
    end, results = { n = 2, true, "QoEvtFunc" } },
  { name = "QoEvent:Reg (nil) falls back to the pointer form", call = function()
      local e = QoEvent()
      return logsDuring("*IF_NOT(pEvtFunc)*", function() return e:Reg(nil) end)
    end, results = { n = 1, false } },
  { name = "QoEvent:Reg (nil) leaves the event without a handler", call = function()
      local e = QoEvent()
      e:Reg(nil)
      return e:Reg(handler("TEST_EVTFUNC_ZERO")), e:Fire(QoEvtArgs(5))
    end, results = { n = 2, true, false } },
  { name = "QoEvent:Reg (table)", call = function() return QoEvent():Reg({}) end,
    raises = "#ferror in function 'Reg'." },
  { name = "QoEvent:Reg ()", call = function() return QoEvent():Reg() end,
    raises = "#ferror in function 'Reg'." },
  { name = "QoEvent:Reg (args)", call = function() return QoEvent():Reg(QoEvtArgs(1)) end,
    raises = "#ferror in function 'Reg'." },
  { name = "QoEvent.Reg (nil receiver)", call = function() return QoEvent.Reg(nil, handler("TEST_EVTFUNC_TYPE")) end,
    raises = "invalid 'self' in function 'Reg'" },

  { name = "QoEvent:Fire () without a handler", call = function() return QoEvent():Fire() end,
    results = { n = 1, true } },
  { name = "QoEvent:Fire (args) without a handler", call = function() return QoEvent():Fire(QoEvtArgs(0)) end,
    results = { n = 1, true } },
  { name = "QoEvent:Fire (args)", call = function()
      local e = QoEvent()
      e:Reg(handler("TEST_EVTFUNC_TYPE"))
      return e:Fire(QoEvtArgs(4))
    end, results = { n = 1, true } },
  { name = "QoEvent:Fire (args of type 0)", call = function()
      local e = QoEvent()
      e:Reg(handler("TEST_EVTFUNC_TYPE"))
      return e:Fire(QoEvtArgs(0))
    end, results = { n = 1, false } },
  { name = "QoEvent:Fire () passes type 0", call = function()
      local e = QoEvent()
      e:Reg(handler("TEST_EVTFUNC_TYPE"))
      return e:Fire()
    end, results = { n = 1, false } },
  { name = "QoEvent:Fire (table)", call = function() return QoEvent():Fire({}) end,
    raises = "#ferror in function 'Fire'." },
  { name = "QoEvent:Fire (nil)", call = function() return QoEvent():Fire(nil) end,
    raises = "#ferror in function 'Fire'." },

  { name = "QoEvent.Args", call = function()
      local a = native("TEST_EVENT_ARGS")
      return tolua.type(a), a.nData, a.strData, a.EvtType, a:GetEvtType()
    end, results = { n = 5, "QoEvent::Args", 42, "data", 3, 3 } },
  { name = "QoEvent.Args (write)", call = function()
      local a = native("TEST_EVENT_ARGS")
      a.nData = -7.5
      a.strData = "changed"
      local seen = pack(a.nData, a.strData)
      a.nData = 42
      a.strData = "data"
      return unpack(seen, 1, seen.n)
    end, results = { n = 2, -7, "changed" } },
  { name = "QoEvent.Args fires", call = function()
      local e = QoEvent()
      e:Reg(handler("TEST_EVTFUNC_TYPE"))
      return e:Fire(native("TEST_EVENT_ARGS"))
    end, results = { n = 1, true } },
  { name = "QoEvent.Args (no constructor)", call = function() return QoEvent.Args.new, QoEvent.Args.new_local end,
    results = { n = 2, nil, nil } },
  { name = "QoEvent.Args.nData (write table)", call = function() native("TEST_EVENT_ARGS").nData = {} end,
    raises = "#vinvalid type in variable assignment." },
  { name = "QoEvent.Args.strData (write table)", call = function() native("TEST_EVENT_ARGS").strData = {} end,
    raises = "#vinvalid type in variable assignment." },

  -- CQoFilePack
  { name = "CQoFilePack:Open", call = function() return CQoFilePack:Open("shell/hello.txt") end,
    results = { n = 2, "Hello from the package.\n", "shell/hello.txt" } },
  { name = "CQoFilePack:Open (missing file)", call = function() return CQoFilePack:Open("shell/missing.txt") end,
    results = { n = 2, "", "shell/missing.txt" } },
  { name = "CQoFilePack:Open (empty file)", call = function()
      assert(CEngineDelegate:GetSingleton():isFileExist("shell/empty.txt"), "shell/empty.txt is not packaged")
      return CQoFilePack:Open("shell/empty.txt")
    end, results = { n = 2, "", "shell/empty.txt" } },
  { name = "CQoFilePack:Open (empty name)", call = function() return CQoFilePack:Open("") end,
    results = { n = 2, "", "" } },
  { name = "CQoFilePack:Open (patch folder file)", call = function()
      writePatch("shell_patch.txt", "from the patch")
      return CQoFilePack:Open("shell_patch.txt")
    end, results = { n = 2, "from the patch", "shell_patch.txt" } },
  { name = "CQoFilePack:Open (text ends at a zero byte)", call = function()
      writePatch("shell_zero.txt", "ab\0cd")
      return CQoFilePack:Open("shell_zero.txt")
    end, results = { n = 2, "ab", "shell_zero.txt" } },
  { name = "CQoFilePack:Open (table)", call = function() return CQoFilePack:Open({}) end,
    raises = "#ferror in function 'Open'." },
  { name = "CQoFilePack:Open ()", call = function() return CQoFilePack:Open() end,
    raises = "#ferror in function 'Open'." },
  { name = "CQoFilePack.Open (no class table)", call = function() return CQoFilePack.Open("shell/hello.txt") end,
    raises = "#ferror in function 'Open'." },

  -- CUMengAgent (no host: the events are dropped, the texts come back)
  { name = "CUMengAgent:OnEvent (id)", call = function() return CUMengAgent:OnEvent("start") end,
    results = { n = 1, "start" } },
  { name = "CUMengAgent:OnEvent (id, label)", call = function() return CUMengAgent:OnEvent("start", "label") end,
    results = { n = 2, "start", "label" } },
  { name = "CUMengAgent:OnEvent (number as text)", call = function() return CUMengAgent:OnEvent(12) end,
    results = { n = 1, "12" } },
  { name = "CUMengAgent:OnEventBegin", call = function() return CUMengAgent:OnEventBegin("level") end,
    results = { n = 1, "level" } },
  { name = "CUMengAgent:OnEventEnd", call = function() return CUMengAgent:OnEventEnd("level") end,
    results = { n = 1, "level" } },
  { name = "CUMengAgent:OnKVEventBegin", call = function() return CUMengAgent:OnKVEventBegin("buy", "item", "sword") end,
    results = { n = 3, "buy", "item", "sword" } },
  { name = "CUMengAgent:OnKVEventEnd", call = function() return CUMengAgent:OnKVEventEnd("buy", "item") end,
    results = { n = 2, "buy", "item" } },
  { name = "CUMengAgent:OnEventDuration (id, ms)", call = function() return CUMengAgent:OnEventDuration("load", 250) end,
    results = { n = 1, "load" } },
  { name = "CUMengAgent:OnEventDuration (id, label, ms)", call = function()
      return CUMengAgent:OnEventDuration("load", "map", 250)
    end, results = { n = 2, "load", "map" } },
  { name = "CUMengAgent:OnEvent (table)", call = function() return CUMengAgent:OnEvent({}) end,
    raises = "#ferror in function 'OnEvent'." },
  { name = "CUMengAgent:OnEvent (id, table)", call = function() return CUMengAgent:OnEvent("start", {}) end,
    raises = "#ferror in function 'OnEvent'." },
  { name = "CUMengAgent:OnEventBegin (table)", call = function() return CUMengAgent:OnEventBegin({}) end,
    raises = "#ferror in function 'OnEventBegin'." },
  { name = "CUMengAgent:OnEventEnd (table)", call = function() return CUMengAgent:OnEventEnd({}) end,
    raises = "#ferror in function 'OnEventEnd'." },
  { name = "CUMengAgent:OnKVEventBegin (id, text, table)", call = function()
      return CUMengAgent:OnKVEventBegin("buy", "item", {})
    end, raises = "#ferror in function 'OnKVEventBegin'." },
  { name = "CUMengAgent:OnKVEventEnd (id, table)", call = function() return CUMengAgent:OnKVEventEnd("buy", {}) end,
    raises = "#ferror in function 'OnKVEventEnd'." },
  { name = "CUMengAgent:OnEventDuration (id, table)", call = function()
      return CUMengAgent:OnEventDuration("load", {})
    end, raises = "#ferror in function 'OnEventDuration'." },
  { name = "CUMengAgent:OnEventDuration (id, label, table)", call = function()
      return CUMengAgent:OnEventDuration("load", "map", {})
    end, raises = "#ferror in function 'OnEventDuration'." },
  { name = "CUMengAgent.OnEvent (no class table)", call = function() return CUMengAgent.OnEvent("start") end,
    raises = "#ferror in function 'OnEvent'." },

  -- Last: the reload stays pending until the root's next process step.
  { name = "CEnvRoot:SetReloadAll", call = function() return CEnvRoot:GetSingleton():SetReloadAll() end,
    results = { n = 0 } },
  { name = "CEnvRoot:IsReloading (after SetReloadAll)", call = function()
      return CEnvRoot:GetSingleton():IsReloading()
    end, results = { n = 1, true } },
}
