-- The global functions of the generated binding. res/ini/strres.ini gives
-- the string resources 7, 1001 and 1002.

local common = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "common.lua")
local isCount = common.isCount

return {
  { name = "WriteLog", call = function() return WriteLog("api table 100%s %d%n") end, results = { n = 0 } },
  { name = "WriteLog (number)", call = function() return WriteLog(12) end, results = { n = 0 } },
  { name = "WriteLog (nil)", call = function() return WriteLog(nil) end, results = { n = 0 } },
  { name = "WriteLog ()", call = function() return WriteLog() end, raises = "#ferror in function 'WriteLog'." },
  { name = "WriteLog (table)", call = function() return WriteLog({}) end,
    raises = "#ferror in function 'WriteLog'." },
  { name = "WriteLog (text, text)", call = function() return WriteLog("a", "b") end,
    raises = "#ferror in function 'WriteLog'." },

  { name = "DbgPrtCon", call = function() return DbgPrtCon("console %s") end, results = { n = 0 } },
  { name = "DbgPrtCon (table)", call = function() return DbgPrtCon({}) end,
    raises = "#ferror in function 'DbgPrtCon'." },

  { name = "DbgPrtOut", call = function() return DbgPrtOut("debug %s") end, results = { n = 0 } },
  { name = "DbgPrtOut (table)", call = function() return DbgPrtOut({}) end,
    raises = "#ferror in function 'DbgPrtOut'." },

  { name = "TimeGetTime", call = function() return TimeGetTime() end, results = { n = 1, isCount } },
  { name = "TimeGetTime never goes back", call = function()
      local first = TimeGetTime()
      return TimeGetTime() >= first
    end, results = { n = 1, true } },
  { name = "TimeGetTime (number)", call = function() return TimeGetTime(1) end,
    raises = "#ferror in function 'TimeGetTime'." },

  { name = "QoUnzip (missing archive)", call = function() return QoUnzip(TEST_DOC .. "none.zip", TEST_DOC) end,
    results = { n = 1, 1 } },
  { name = "QoUnzip (nil archive)", call = function() return QoUnzip(nil, TEST_DOC) end, results = { n = 1, 1 } },
  { name = "QoUnzip (archive)", call = function() return QoUnzip(TEST_DOC .. "none.zip") end,
    raises = "#ferror in function 'QoUnzip'." },
  { name = "QoUnzip (table, folder)", call = function() return QoUnzip({}, TEST_DOC) end,
    raises = "#ferror in function 'QoUnzip'." },

  { name = "QoGetStr", call = function() return QoGetStr(1001) end, results = { n = 1, "Qo script API" } },
  { name = "QoGetStr (text with marks)", call = function() return QoGetStr(1002) end,
    results = { n = 1, "100% %s sure" } },
  { name = "QoGetStr (unknown id)", call = function() return QoGetStr(5) end, results = { n = 1, "SE:5" } },
  { name = "QoGetStr (fraction)", call = function() return QoGetStr(7.9) end, results = { n = 1, "Seven" } },
  { name = "QoGetStr (numeric text)", call = function() return QoGetStr("7") end, results = { n = 1, "Seven" } },
  { name = "QoGetStr (-1)", call = function() return QoGetStr(-1) end, results = { n = 1, "SE:0" } },
  { name = "QoGetStr (2^40)", call = function() return QoGetStr(2 ^ 40) end,
    results = { n = 1, "SE:4294967295" } },
  { name = "QoGetStr (NaN)", call = function() return QoGetStr(0 / 0) end, results = { n = 1, "SE:0" } },
  { name = "QoGetStr ()", call = function() return QoGetStr() end, raises = "#ferror in function 'QoGetStr'." },
  { name = "QoGetStr (table)", call = function() return QoGetStr({}) end,
    raises = "#ferror in function 'QoGetStr'." },
}
