-- One patch file fetched from the studio's patch server into the patch
-- folder, where the file access layer finds it before the packages. The file
-- is downloaded under a temporary name, because the patch folder wins even for
-- a half-written file and a killed process leaves that file behind; its digest
-- (NAME.md5, md5sum's line, served beside it) is downloaded too, and only a
-- file that matches is renamed into place. The owner calls step once a frame.

local Object = require("objectlua").Object

local PatchDownload = Object:subclass("PatchDownload")

-- Frame steps to wait for the downloads before giving up: the service's own
-- time limits outlast the demo's run, and a host without the game channel
-- hands the scripts no request results.
local kGiveUpSteps = 240
-- A cut connection is tried again; the service restarts the file where the
-- failed attempt found it.
local kRetries = 2

-- "http://HOST[:PORT]/PATH" as host, port and path; nil for anything else.
local function parseUrl(url)
    local host, port, path = url:match("^http://([^/:]+):?(%d*)(/.*)$")
    if not host then
        return nil
    end
    port = port == "" and 80 or tonumber(port)
    if port < 1 or port > 65535 then
        return nil
    end
    return host, port, path
end

-- `say` prints one line; `name` is the file's path below the patch folder
-- (as the game reads it, "ini/notice.txt") and below the base URL.
function PatchDownload:initialize(say, baseUrl, name)
    self.say = say
    self.name = name
    self.url = baseUrl
    self.host, self.port, self.basePath = parseUrl(baseUrl)
    self.patchPath = CVariableSystem:GetSingleton():GetSysVariable(GV_PATCHPATH)
    self.steps = 0
    -- The file's name by the id of each request sent, until its result comes.
    self.pending = {}
end

-- Where `name` is downloaded to, below the patch folder: a name the game
-- never reads.
local function partName(name)
    return name .. ".part"
end

-- A download request for `name` (below the base URL) into its temporary name
-- in the patch folder, sent; the request, or nil when it was not sent. A
-- temporary file left by an earlier run goes first.
function PatchDownload:fetch(name)
    local http = IQoHttp:GetInstance()
    if not http then
        self.say("skipped: no HTTP service")
        return nil
    end
    local part = self.patchPath .. partName(name)
    CQoDirUtils:DelFile(part)
    local request = IQoHttp.Request()
    request.strMethod = "GET"
    request.strHost = self.host
    request.usPort = self.port
    request.strAction = self.basePath .. name
    request.ucRetry = kRetries
    request:SetDownloadFile(part)
    if not http:SendRequest(request) then
        self.say(string.format("request for %s refused", name))
        return nil
    end
    self.pending[request.uReqId] = name
    return request
end

-- The service's result for request `id`, as the game channel hands it to the
-- scripts ("OnHttpRespose"); a request of another owner is left alone.
function PatchDownload:finished(id)
    local name = self.pending[id]
    if not name then
        return
    end
    self.pending[id] = nil
    -- No progress record means no body bytes arrived.
    local http = IQoHttp:GetInstance()
    local info = http and http:GetDownloadInfo(id)
    self.say(string.format("%s download complete (request %d, %d bytes)", name, id, info and info.nRecvSize or 0))
end

-- The same for a request that failed ("OnHttpError"), with the error code.
function PatchDownload:failed(id, code)
    local name = self.pending[id]
    if not name then
        return
    end
    self.pending[id] = nil
    self.say(string.format("%s download failed (request %d, error %d)", name, id, code))
end

function PatchDownload:start()
    if not self.host then
        self.say("server URL not understood: " .. self.url)
        self.state = "done"
        return
    end
    local folder = self.name:match("^(.*)/[^/]*$")
    if folder then
        CQoDirUtils:MkDir(self.patchPath .. folder)
    end
    self.request = self:fetch(self.name)
    if not self.request then
        self.state = "done"
        return
    end
    self.say(string.format("%s requested from http://%s:%d%s%s", self.name, self.host, self.port,
        self.basePath, self.name))
    self.state = "file"
end

-- The request's progress: received and total bytes, nil before the first
-- body bytes arrived.
local function progress(request)
    local info = IQoHttp:GetInstance():GetDownloadInfo(request.uReqId)
    if not info then
        return nil
    end
    return info.nRecvSize, info.nTotalSize
end

local function complete(received, total)
    return received ~= nil and total > 0 and received == total
end

function PatchDownload:step()
    if self.state ~= "file" and self.state ~= "digest" then
        return
    end
    self.steps = self.steps + 1
    local received, total = progress(self.request)
    if self.state == "file" then
        if received and (received ~= self.shownReceived or total ~= self.shownTotal) then
            self.shownReceived, self.shownTotal = received, total
            self.say(string.format("%s %d of %d bytes (step %d)", self.name, received, total, self.steps))
        end
        if complete(received, total) then
            self.request = self:fetch(self.name .. ".md5")
            self.state = self.request and "digest" or "done"
        end
    elseif complete(received, total) then
        self:install()
        self.state = "done"
    end
    if self.state ~= "done" and self.steps >= kGiveUpSteps then
        self.say(string.format("%s not received after %d steps", self.name, self.steps))
        CQoDirUtils:DelFile(self.patchPath .. partName(self.name))
        CQoDirUtils:DelFile(self.patchPath .. partName(self.name .. ".md5"))
        self.state = "done"
    end
end

-- Checks the downloaded file against the served digest; a match is renamed
-- into place, anything else deleted.
function PatchDownload:install()
    local part = partName(self.name)
    local digestPart = partName(self.name .. ".md5")
    -- Both are read through the file access layer, which finds them in the
    -- patch folder.
    local expected = CQoFilePack:Open(digestPart):match("^(%x+)")
    CQoDirUtils:DelFile(self.patchPath .. digestPart)
    local actual = CMd5(part, true):GetResult()
    if actual ~= expected then
        CQoDirUtils:DelFile(self.patchPath .. part)
        self.say(string.format("%s md5 %s does not match the served %s: discarded", self.name, actual,
            tostring(expected)))
        return
    end
    local renamed = CQoDirUtils:Rename(self.patchPath .. part, self.patchPath .. self.name)
    self.say(string.format("%s md5 %s matches the served digest, renamed into place: %s", self.name, actual,
        tostring(renamed)))
    local content = CQoFilePack:Open(self.name)
    self.say(string.format("%s now read from the patch folder: %d bytes, first line %q", self.name, #content,
        content:match("^[^\n]*")))
end

return PatchDownload
