-- The HTTP entries: the service the boot made, requests, responses, download
-- progress records and the download file reader. No row sends a request: the
-- sending and downloading runs are HttpScriptTest's, against real peers.
-- Readers write below TEST_DOC.

local common = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "common.lua")
local isType = common.isType
local isNewType = common.isNewType
local logsDuring = common.logsDuring

local function http()
  return IQoHttp:GetInstance()
end

local function fileBytes(path)
  local file = io.open(path, "rb")
  if not file then return nil end
  local bytes = file:read("*a")
  file:close()
  return bytes
end

-- A request downloading into TEST_DOC .. name, and its reader opened on a
-- fresh file.
local function openReader(name)
  os.remove(TEST_DOC .. name)
  local req = IQoHttp.Request()
  req:SetDownloadFile(TEST_DOC .. name)
  local reader = req.pBufferReader
  assert(reader:OpenFile(), "the reader did not open " .. name)
  return req, reader
end

-- What ReadBuffer(text, length) wrote into a fresh file, after its answer.
local function readBuffer(text, length)
  local req, reader = openReader("read.bin")
  local taken = reader:ReadBuffer(text, length)
  reader:CloseFile()
  return taken, fileBytes(TEST_DOC .. "read.bin")
end

local function errorConstants()
  return IQoHttp.ERR_SUCC, IQoHttp.ERR_CREATE_THREAD, IQoHttp.ERR_HEADER_FORMAT, IQoHttp.ERR_CREATE_SOCKET,
    IQoHttp.ERR_GETHOSTBYNAME, IQoHttp.ERR_CONNECT, IQoHttp.ERR_SEND, IQoHttp.ERR_RECV, IQoHttp.ERR_TIMEOUT,
    IQoHttp.ERR_DECODE, IQoHttp.ERR_CONN_RESET
end

return {
  -- Where the names live
  { name = "IQoHttp ERR_ constants", call = errorConstants,
    results = { n = 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } },
  { name = "IQoHttp ERR_ constants are not global", call = function()
      return rawget(_G, "ERR_SUCC"), rawget(_G, "ERR_CONNECT"), rawget(_G, "ERR_CONN_RESET")
    end, results = { n = 3, nil, nil, nil } },
  { name = "IQoHttp nested classes live in its table", call = function()
      return type(IQoHttp.Request), type(IQoHttp.Response), type(IQoHttp.DownloadInfo),
        rawget(_G, "Request"), rawget(_G, "Response"), rawget(_G, "DownloadInfo")
    end, results = { n = 6, "table", "table", "table", nil, nil, nil } },
  { name = "IQoHttp opaque types have no class table", call = function()
      return rawget(_G, "Interface"), rawget(_G, "BUFFER"), rawget(_G, "std::map<String,String>")
    end, results = { n = 3, nil, nil, nil } },
  { name = "IQoHttp scripts reach neither PopResponse nor CreateBufferReader", call = function()
      return http().PopResponse, http().CreateBufferReader, IQoHttp.PopResponse
    end, results = { n = 3, nil, nil, nil } },

  -- The service
  { name = "IQoHttp:GetInstance", call = function() return IQoHttp:GetInstance() end,
    results = { n = 1, isType("IQoHttp") } },
  { name = "IQoHttp:GetInstance answers the one service", call = function()
      return rawequal(IQoHttp:GetInstance(), IQoHttp:GetInstance())
    end, results = { n = 1, true } },
  { name = "IQoHttp:GetInstance (table)", call = function() return IQoHttp:GetInstance({}) end,
    raises = "#ferror in function 'GetInstance'." },
  { name = "IQoHttp.GetInstance (no class table)", call = function() return IQoHttp.GetInstance() end,
    raises = "#ferror in function 'GetInstance'." },
  { name = "IQoHttp:CreateInstance (a second one)", call = function()
      local before = IQoHttp:GetInstance()
      local created = logsDuring("*ASSERT(!CQoHttp::s_singleton) in ", function() return IQoHttp:CreateInstance() end)
      return created, rawequal(before, IQoHttp:GetInstance())
    end, results = { n = 2, false, true } },
  { name = "IQoHttp:CreateInstance (table)", call = function() return IQoHttp:CreateInstance({}) end,
    raises = "#ferror in function 'CreateInstance'." },
  { name = "IQoHttp:ReleaseInstance (table)", call = function() return IQoHttp:ReleaseInstance({}) end,
    raises = "#ferror in function 'ReleaseInstance'." },
  { name = "IQoHttp:Init", call = function() return http():Init() end, results = { n = 1, true } },
  { name = "IQoHttp.Init (nil receiver)", call = function() return IQoHttp.Init(nil) end,
    raises = "invalid 'self' in function 'Init'" },
  { name = "IQoHttp:GetDownloadInfo (an id without progress)", call = function()
      return http():GetDownloadInfo(IQoHttp.Request().uReqId)
    end, results = { n = 1, nil } },
  { name = "IQoHttp:GetDownloadInfo (table)", call = function() return http():GetDownloadInfo({}) end,
    raises = "#ferror in function 'GetDownloadInfo'." },
  { name = "IQoHttp:GetDownloadInfo ()", call = function() return http():GetDownloadInfo() end,
    raises = "#ferror in function 'GetDownloadInfo'." },
  { name = "IQoHttp:SendRequest (nil)", call = function() return http():SendRequest(nil) end,
    raises = "#ferror in function 'SendRequest'." },
  { name = "IQoHttp:SendRequest (response)", call = function() return http():SendRequest(IQoHttp.Response()) end,
    raises = "#ferror in function 'SendRequest'." },
  { name = "IQoHttp:SendRequest ()", call = function() return http():SendRequest() end,
    raises = "#ferror in function 'SendRequest'." },
  { name = "IQoHttp.SendRequest (nil receiver)", call = function()
      return IQoHttp.SendRequest(nil, IQoHttp.Request())
    end, raises = "invalid 'self' in function 'SendRequest'" },

  -- IQoHttp.Request
  { name = "IQoHttp.Request () defaults", call = function()
      local r = IQoHttp.Request()
      return r.strMethod, r.bHttpNewVer, r.strHost, r.usPort, r.strAction, r.strParam, r.nErrorCode,
        r.nSocketErrno, r.ucRetry, r.nTimeReq, r.bDownloadFile, r.pBufferReader
    end, results = { n = 12, "POST", true, "", 80, "/", "", 0, 0, 0, 0, false, nil } },
  { name = "IQoHttp.Request () takes the next id", call = function()
      local first = IQoHttp.Request()
      local second = IQoHttp.Request()
      return second.uReqId - first.uReqId, first.uReqId > 0
    end, results = { n = 2, 1, true } },
  { name = "IQoHttp.Request ()", call = function() return IQoHttp.Request() end,
    results = { n = 1, isType("IQoHttp::Request") } },
  { name = "IQoHttp.Request:new", call = function() return IQoHttp.Request:new() end,
    results = { n = 1, isNewType("IQoHttp::Request", function(r) return r.strAction == "/" end) } },
  { name = "IQoHttp.Request:new_local", call = function() return IQoHttp.Request:new_local() end,
    results = { n = 1, isType("IQoHttp::Request") } },
  { name = "IQoHttp.Request:delete", call = function() return IQoHttp.Request:new():delete() end,
    results = { n = 0 } },
  { name = "IQoHttp.Request (table)", call = function() return IQoHttp.Request({}) end,
    raises = "#ferror in function 'new'." },

  { name = "IQoHttp.Request text and flag fields (write)", call = function()
      local r = IQoHttp.Request()
      r.strMethod, r.strHost, r.strAction, r.strParam = "GET", "patch.qo.test", "/a?b=1", "kept"
      r.bHttpNewVer, r.bDownloadFile = false, true
      return r.strMethod, r.strHost, r.strAction, r.strParam, r.bHttpNewVer, r.bDownloadFile
    end, results = { n = 6, "GET", "patch.qo.test", "/a?b=1", "kept", false, true } },
  { name = "IQoHttp.Request number fields (write)", call = function()
      local r = IQoHttp.Request()
      r.uReqId, r.usPort, r.nErrorCode, r.nSocketErrno, r.ucRetry, r.nTimeReq = 9, 8080, 5, -104, 2, 250
      return r.uReqId, r.usPort, r.nErrorCode, r.nSocketErrno, r.ucRetry, r.nTimeReq
    end, results = { n = 6, 9, 8080, 5, -104, 2, 250 } },
  -- The unsigned fields saturate by the number rule at their native widths;
  -- nErrorCode and nTimeReq read back unsigned although signed natively.
  { name = "IQoHttp.Request number fields (write out of range)", call = function()
      local r = IQoHttp.Request()
      r.usPort, r.ucRetry, r.nErrorCode, r.nTimeReq, r.uReqId = 70000, 300, 2 ^ 40, 2 ^ 40, -1
      return r.usPort, r.ucRetry, r.nErrorCode, r.nTimeReq, r.uReqId
    end, results = { n = 5, 65535, 255, 4294967295, 4294967295, 0 } },
  { name = "IQoHttp.Request number fields (write negative and fractions)", call = function()
      local r = IQoHttp.Request()
      r.nErrorCode, r.nTimeReq, r.nSocketErrno, r.usPort = -1, 7.9, -2.5, -3
      return r.nErrorCode, r.nTimeReq, r.nSocketErrno, r.usPort
    end, results = { n = 4, 0, 7, -2, 0 } },
  { name = "IQoHttp.Request.usPort (write table)", call = function() IQoHttp.Request().usPort = {} end,
    raises = "#vinvalid type in variable assignment." },
  { name = "IQoHttp.Request.nErrorCode (write table)", call = function() IQoHttp.Request().nErrorCode = {} end,
    raises = "#vinvalid type in variable assignment." },

  { name = "IQoHttp.Request opaque fields", call = function()
      local r = IQoHttp.Request()
      return tolua.type(r.Header), tolua.type(r.Buffer), tolua.type(r.Cookie), tolua.type(r.objResponse)
    end, results = { n = 4, "std::map<String,String>", "BUFFER", "std::map<String,String>", "IQoHttp::Response" } },
  { name = "IQoHttp.Request opaque fields have no members", call = function()
      local r = IQoHttp.Request()
      return r.Header.size, r.Buffer.size, r.Cookie.insert
    end, results = { n = 3, nil, nil, nil } },
  { name = "IQoHttp.Request opaque fields are references", call = function()
      local r = IQoHttp.Request()
      return rawequal(r.Header, r.Header), rawequal(r.objResponse, r.objResponse)
    end, results = { n = 2, true, true } },
  { name = "IQoHttp.Request.Header (write table)", call = function() IQoHttp.Request().Header = {} end,
    raises = "#vinvalid type in variable assignment." },
  { name = "IQoHttp.Request.Header (write nil)", call = function() IQoHttp.Request().Header = nil end,
    raises = "#vinvalid type in variable assignment." },
  { name = "IQoHttp.Request.Buffer (write a map)", call = function()
      local r = IQoHttp.Request()
      r.Buffer = r.Header
    end, raises = "#vinvalid type in variable assignment." },
  { name = "IQoHttp.Request.objResponse (write nil)", call = function() IQoHttp.Request().objResponse = nil end,
    raises = "#vinvalid type in variable assignment." },
  { name = "IQoHttp.Request.objResponse (write)", call = function()
      local r = IQoHttp.Request()
      r.objResponse = IQoHttp.Response()
      return tolua.type(r.objResponse)
    end, results = { n = 1, "IQoHttp::Response" } },
  { name = "IQoHttp.Request.pBufferReader (write table)", call = function()
      IQoHttp.Request().pBufferReader = {}
    end, raises = "#vinvalid type in variable assignment." },

  { name = "IQoHttp.Request:IsSucc", call = function() return IQoHttp.Request():IsSucc() end,
    results = { n = 1, true } },
  { name = "IQoHttp.Request:IsSucc (after a failed attempt)", call = function()
      local r = IQoHttp.Request()
      r.nErrorCode = IQoHttp.ERR_TIMEOUT
      return r:IsSucc()
    end, results = { n = 1, false } },
  { name = "IQoHttp.Request:IsSucc (table)", call = function() return IQoHttp.Request():IsSucc({}) end,
    raises = "#ferror in function 'IsSucc'." },
  { name = "IQoHttp.Request:Reset clears the attempt and keeps the request", call = function()
      local r = IQoHttp.Request()
      r.strHost, r.ucRetry, r.nErrorCode, r.nSocketErrno, r.nTimeReq = "h.qo.test", 2, 5, 111, 40
      r:Reset()
      return r.nErrorCode, r.nSocketErrno, r.nTimeReq, r.strHost, r.ucRetry
    end, results = { n = 5, 0, 0, 0, "h.qo.test", 2 } },
  { name = "IQoHttp.Request.Reset (nil receiver)", call = function() return IQoHttp.Request.Reset(nil) end,
    raises = "invalid 'self' in function 'Reset'" },
  { name = "IQoHttp.Request:AddHeader", call = function()
      return IQoHttp.Request():AddHeader("Range", "bytes=10-")
    end, results = { n = 2, "Range", "bytes=10-" } },
  { name = "IQoHttp.Request:AddHeader (name)", call = function() return IQoHttp.Request():AddHeader("Range") end,
    raises = "#ferror in function 'AddHeader'." },
  { name = "IQoHttp.Request:AddBuffer", call = function() return IQoHttp.Request():AddBuffer("a=1&b=2") end,
    results = { n = 1, "a=1&b=2" } },
  { name = "IQoHttp.Request:AddBuffer (a zero byte ends the text)", call = function()
      return IQoHttp.Request():AddBuffer("a\0b")
    end, results = { n = 1, "a" } },
  { name = "IQoHttp.Request:AddBuffer (table)", call = function() return IQoHttp.Request():AddBuffer({}) end,
    raises = "#ferror in function 'AddBuffer'." },
  { name = "IQoHttp.Request:SetDownloadFile", call = function()
      local r = IQoHttp.Request()
      local path = r:SetDownloadFile(TEST_DOC .. "d.bin")
      return path == TEST_DOC .. "d.bin", r.bDownloadFile, tolua.type(r.pBufferReader),
        r.pBufferReader:GetFileName() == path
    end, results = { n = 4, true, true, "IHttpBufferReader", true } },
  { name = "IQoHttp.Request:SetDownloadFile (again) replaces the reader", call = function()
      local r = IQoHttp.Request()
      r:SetDownloadFile(TEST_DOC .. "first.bin")
      logsDuring("*ASSERT(NULL == pBufferReader) in ", function() r:SetDownloadFile(TEST_DOC .. "second.bin") end)
      return r.pBufferReader:GetFileName() == TEST_DOC .. "second.bin"
    end, results = { n = 1, true } },
  { name = "IQoHttp.Request:SetDownloadFile (table)", call = function()
      return IQoHttp.Request():SetDownloadFile({})
    end, raises = "#ferror in function 'SetDownloadFile'." },
  { name = "IQoHttp.Request.pBufferReader is a reference", call = function()
      local r = IQoHttp.Request()
      r:SetDownloadFile(TEST_DOC .. "d.bin")
      return rawequal(r.pBufferReader, r.pBufferReader)
    end, results = { n = 1, true } },
  -- The detached form: the reader is the script's once the request lets go.
  { name = "IHttpBufferReader:delete (detached)", call = function()
      local r = IQoHttp.Request()
      r:SetDownloadFile(TEST_DOC .. "d.bin")
      local reader = r.pBufferReader
      r.pBufferReader = nil
      reader:delete()
      return r.pBufferReader, r.bDownloadFile
    end, results = { n = 2, nil, true } },

  -- IQoHttp.Response
  { name = "IQoHttp.Response ()", call = function() return IQoHttp.Response() end,
    results = { n = 1, isType("IQoHttp::Response") } },
  { name = "IQoHttp.Response:new", call = function() return IQoHttp.Response:new() end,
    results = { n = 1, isNewType("IQoHttp::Response") } },
  { name = "IQoHttp.Response:new_local", call = function() return IQoHttp.Response:new_local() end,
    results = { n = 1, isType("IQoHttp::Response") } },
  { name = "IQoHttp.Response has no delete", call = function() return IQoHttp.Response.delete end,
    results = { n = 1, nil } },
  { name = "IQoHttp.Response:Reset", call = function() return IQoHttp.Response():Reset() end,
    results = { n = 0 } },
  { name = "IQoHttp.Response:Reset (table)", call = function() return IQoHttp.Response():Reset({}) end,
    raises = "#ferror in function 'Reset'." },
  { name = "IQoHttp.Response (table)", call = function() return IQoHttp.Response({}) end,
    raises = "#ferror in function 'new'." },

  -- IQoHttp.DownloadInfo
  { name = "IQoHttp.DownloadInfo ()", call = function()
      local d = IQoHttp.DownloadInfo()
      return d.nRecvSize, d.nTotalSize
    end, results = { n = 2, 0, 0 } },
  { name = "IQoHttp.DownloadInfo (total, received)", call = function()
      local d = IQoHttp.DownloadInfo(1000, 100)
      return d.nTotalSize, d.nRecvSize
    end, results = { n = 2, 1000, 100 } },
  { name = "IQoHttp.DownloadInfo:new (total, received)", call = function()
      return IQoHttp.DownloadInfo:new(7, 3)
    end, results = { n = 1, isNewType("IQoHttp::DownloadInfo", function(d)
      return d.nTotalSize == 7 and d.nRecvSize == 3
    end) } },
  { name = "IQoHttp.DownloadInfo:new_local", call = function() return IQoHttp.DownloadInfo:new_local() end,
    results = { n = 1, isType("IQoHttp::DownloadInfo") } },
  { name = "IQoHttp.DownloadInfo has no delete", call = function() return IQoHttp.DownloadInfo.delete end,
    results = { n = 1, nil } },
  { name = "IQoHttp.DownloadInfo fields (write)", call = function()
      local d = IQoHttp.DownloadInfo()
      d.nRecvSize, d.nTotalSize = 2.9, 2 ^ 40
      return d.nRecvSize, d.nTotalSize
    end, results = { n = 2, 2, 2147483647 } },
  { name = "IQoHttp.DownloadInfo (total)", call = function() return IQoHttp.DownloadInfo(5) end,
    raises = "#ferror in function 'new'." },
  { name = "IQoHttp.DownloadInfo (table, received)", call = function() return IQoHttp.DownloadInfo({}, 1) end,
    raises = "#ferror in function 'new'." },
  { name = "IQoHttp.DownloadInfo.nRecvSize (write table)", call = function()
      IQoHttp.DownloadInfo().nRecvSize = {}
    end, raises = "#vinvalid type in variable assignment." },
  { name = "IQoHttp.DownloadInfo.nTotalSize (write text)", call = function()
      IQoHttp.DownloadInfo().nTotalSize = "many"
    end, raises = "#vinvalid type in variable assignment." },

  -- IHttpBufferReader
  { name = "IHttpBufferReader:ReadBuffer (a prefix)", call = function() return readBuffer("abcdef", 3) end,
    results = { n = 2, true, "abc" } },
  -- The length never reaches past the Lua string.
  { name = "IHttpBufferReader:ReadBuffer (a length past the text)", call = function()
      return readBuffer("abc", 4096)
    end, results = { n = 2, true, "abc" } },
  { name = "IHttpBufferReader:ReadBuffer (2^40)", call = function() return readBuffer("abc", 2 ^ 40) end,
    results = { n = 2, true, "abc" } },
  { name = "IHttpBufferReader:ReadBuffer (negative length)", call = function() return readBuffer("abc", -1) end,
    results = { n = 2, true, "" } },
  { name = "IHttpBufferReader:ReadBuffer (fraction)", call = function() return readBuffer("abc", 2.9) end,
    results = { n = 2, true, "ab" } },
  { name = "IHttpBufferReader:ReadBuffer (zero bytes)", call = function() return readBuffer("a\0b\0c", 5) end,
    results = { n = 2, true, "a\0b\0c" } },
  { name = "IHttpBufferReader:ReadBuffer (nil text)", call = function() return readBuffer(nil, 8) end,
    results = { n = 2, true, "" } },
  { name = "IHttpBufferReader:ReadBuffer (text)", call = function()
      local req, reader = openReader("read.bin")
      return reader:ReadBuffer("abc")
    end, raises = "#ferror in function 'ReadBuffer'." },
  { name = "IHttpBufferReader:ReadBuffer (table, length)", call = function()
      local req, reader = openReader("read.bin")
      return reader:ReadBuffer({}, 1)
    end, raises = "#ferror in function 'ReadBuffer'." },
  { name = "IHttpBufferReader.ReadBuffer (nil receiver)", call = function()
      return IHttpBufferReader.ReadBuffer(nil, "abc", 3)
    end, raises = "invalid 'self' in function 'ReadBuffer'" },
  { name = "IHttpBufferReader:GetInitFileSize", call = function()
      local req, reader = openReader("init.bin")
      reader:ReadBuffer("12345", 5)
      reader:CloseFile()
      local closed = reader:GetInitFileSize()
      reader:OpenFile()
      local opened = reader:GetInitFileSize()
      reader:CloseFile()
      return closed, opened
    end, results = { n = 2, 5, 5 } },
  { name = "IHttpBufferReader sizes", call = function()
      local req, reader = openReader("sizes.bin")
      reader:SetFileSize(1000, 900)
      reader:SetHasRecvSize(300)
      return reader:GetFileSize(), reader:GetHasRecvSize()
    end, results = { n = 2, 900, 300 } },
  { name = "IHttpBufferReader:SetFileName", call = function()
      local req, reader = openReader("name.bin")
      reader:CloseFile()
      return reader:SetFileName(TEST_DOC .. "other.bin"), reader:GetFileName() == TEST_DOC .. "other.bin"
    end, results = { n = 2, function(v) return v == TEST_DOC .. "other.bin" end, true } },
  { name = "IHttpBufferReader:OpenFile (a missing folder)", call = function()
      local r = IQoHttp.Request()
      r:SetDownloadFile(TEST_DOC .. "absent/d.bin")
      return logsDuring("QoPatch: Open File To Write Failed!", function() return r.pBufferReader:OpenFile() end)
    end, results = { n = 1, false } },
  { name = "IHttpBufferReader:SetFileSize (total)", call = function()
      local req, reader = openReader("sizes.bin")
      return reader:SetFileSize(1)
    end, raises = "#ferror in function 'SetFileSize'." },
  { name = "IHttpBufferReader has no constructor", call = function()
      return IHttpBufferReader.new, IHttpBufferReader.new_local
    end, results = { n = 2, nil, nil } },
}
