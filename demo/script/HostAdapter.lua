-- The demo game's start module. The runtime requires it when the scripts start
-- and then calls the globals below for host events, touches and frames. Each
-- callback prints one line, so a run's output shows what reached the scripts.

local Object = require("objectlua").Object
local Mixin = require("objectlua.Mixin")
local PatchDownload = require("PatchDownload")
local ServerChat = require("ServerChat")

-- print writes to the process's standard output; line buffering keeps these
-- lines in step with the host's own when the output is a pipe or a file.
io.stdout:setvbuf("line")

-- Script texts may hold anything: quote them and show control bytes escaped.
local function show(value)
    if type(value) ~= "string" then
        return tostring(value)
    end
    return (string.format("%q", value):gsub("\\\n", "\\n"):gsub("%c", function(c)
        return string.format("\\%03d", c:byte())
    end))
end

local Reporting = Mixin:new("Reporting", {
    report = function(self, name, ...)
        local shown = {}
        for i = 1, select("#", ...) do
            shown[i] = show((select(i, ...)))
        end
        print(string.format("%s: %s(%s)", self.prefix, name, table.concat(shown, ", ")))
    end,
})

local Adapter = Object:subclass("Adapter")
Reporting:mixInto(Adapter)

function Adapter:initialize(prefix)
    self.prefix = prefix
    self.steps = 0
end

-- The first frame step and then one in 60 (a second at the usual rate); a
-- patch download in progress shows its progress.
function Adapter:step()
    self.steps = self.steps + 1
    if self.steps == 1 or self.steps % 60 == 0 then
        self:report("OnProcess", self.steps)
    end
    if self.patch then
        self.patch:step()
    end
end

-- The patch file from the studio's server, when the host names one (the main
-- command serves the demo's patch folder); without it nothing is downloaded.
function Adapter:startPatch()
    local url = os.getenv("QO_DEMO_PATCH_URL")
    if not url or url == "" then
        return
    end
    local prefix = self.prefix
    self.patch = PatchDownload:new(function(line)
        print(string.format("%s: patch %s", prefix, line))
    end, url, "ini/notice.txt")
    self.patch:start()
end

-- The studio's game server, when the host names one (the main command starts
-- the demo's server); without it nothing is connected.
function Adapter:startServerChat()
    local address = os.getenv("QO_DEMO_SERVER")
    if not address or address == "" then
        return
    end
    local prefix = self.prefix
    self.chat = ServerChat:new(function(line)
        print(string.format("%s: %s", prefix, line))
    end, address)
    self.chat:start()
end

-- A frame of the demo's atlas on the running scene. The name is no file: the
-- runtime's sprite hook finds it in the SpriteMap table and loads its atlas
-- from the ui package. The line shows the frame's rectangle in the atlas.
function Adapter:showSprite(name)
    local sprite = engine.Sprite:create(name)
    if not sprite then
        print(string.format("%s: sprite %s missing", self.prefix, name))
        return
    end
    engine.Director:getInstance():getRunningScene():addChild(sprite)
    local rect = sprite:getTextureRect()
    print(string.format("%s: sprite %s %d,%d,%d,%d", self.prefix, name, rect.origin.x, rect.origin.y,
        rect.size.width, rect.size.height))
end

-- A setting saved for the player, one for the device, and a value that waits
-- for the next start: a save writes the delayed value, the running game keeps
-- the current one.
function Adapter:saveSettings()
    local vars = CVariableSystem:GetSingleton()
    vars:SetUsrVariable(UV_GUIDE, "step-3")
    local userSaved = vars:SaveUsrVariable("demo-player.xml")
    vars:SetSysVariable(GV_MUSICVAL, "80")
    vars:SetSysVarDelay(GV_MUSICVAL, "40")
    local systemSaved = vars:SaveSysVariable()
    print(string.format("%s: settings saved (player %s, device %s): GV_MUSICVAL %s now, %s from the next start",
        self.prefix, tostring(userSaved), tostring(systemSaved), show(vars:GetSysVariable(GV_MUSICVAL)),
        show(vars:GetSysVarDelay(GV_MUSICVAL))))
end

-- The platform SDK answers a login request later, through OnLogin. Without a
-- Java host (qoboot) the request reaches no SDK and FireEvent answers false.
function Adapter:requestLogin(account)
    local request = QoReflectEvtArgs(REFLECT_EVENT_LOGIN, 0, 0, account)
    local sent = CReflectSystem:GetSingleton():FireEvent(request)
    print(string.format("%s: login requested for %s: %s", self.prefix, show(account), tostring(sent)))
end

-- The SpriteMap record of an atlas frame, found by its index field, and the
-- table's size.
function Adapter:showSpriteMapRecord(name)
    local record = KFDBGetRecord("SpriteMap", name)
    if not record then
        print(string.format("%s: SpriteMap has no record %s", self.prefix, show(name)))
        return
    end
    print(string.format("%s: SpriteMap record %s: plist %s (%d records)", self.prefix, show(name),
        show(record.plist), KFDBGetRecordAmt("SpriteMap")))
end

-- A file read whole through the packages (the patch folder first).
function Adapter:showFile(name)
    local content = CQoFilePack:Open(name)
    print(string.format("%s: file %s: %s", self.prefix, name, show(content)))
end

local adapter = Adapter:new("HostAdapter")

function OnSysStartup()
    adapter:report("OnSysStartup")
    adapter:showSprite("demo_red")
    adapter:saveSettings()
    adapter:requestLogin("demo-account")
    adapter:showSpriteMapRecord("demo_green")
    adapter:showFile("ini/strres.ini")
    adapter:startPatch()
    adapter:startServerChat()
end
function OnSysShutdown() adapter:report("OnSysShutdown") end
function OnProcess() adapter:step() end

function OnLogin(code, data) adapter:report("OnLogin", code, data) end
function OnLogout() adapter:report("OnLogout") end
function OnKeyboardInput(value) adapter:report("OnKeyboardInput", value) end
function OnPackageUpdateFinish() adapter:report("OnPackageUpdateFinish") end
function OnAPPItemBuyed(data) adapter:report("OnAPPItemBuyed", data) end
function OnDeviceToken(state, token) adapter:report("OnDeviceToken", state, token) end
function StartIndicatorView() adapter:report("StartIndicatorView") end
function StopIndicatorView() adapter:report("StopIndicatorView") end
function OnServerLst(list) adapter:report("OnServerLst", list) end
function OnEnterBackground() adapter:report("OnEnterBackground") end
function OnEnterForeground() adapter:report("OnEnterForeground") end
function CloseCallboard() adapter:report("CloseCallboard") end
function Transmit(a, b, data) adapter:report("Transmit", a, b, data) end
function SetFBShareRst(result) adapter:report("SetFBShareRst", result) end
function SetSdkFuncStatus(name, status) adapter:report("SetSdkFuncStatus", name, status) end
function OnMemoryLow(level) adapter:report("OnMemoryLow", level) end
function OnNetworkStatusChanged(status, detail) adapter:report("OnNetworkStatusChanged", status, detail) end
function ChangeGameViewSize(width, height) adapter:report("ChangeGameViewSize", width, height) end
function OnSwitchConsole() adapter:report("OnSwitchConsole") end
function CheckOperate() adapter:report("CheckOperate") end

function OnNetworkConnect(ok)
    adapter:report("OnNetworkConnect", ok)
    if adapter.chat then
        adapter.chat:onConnect(ok)
    end
end
function OnNetworkRead(message)
    adapter:report("OnNetworkRead", #message .. " bytes")
    if adapter.chat then
        adapter.chat:onRead(message)
    end
end
function OnNetworkClosed()
    adapter:report("OnNetworkClosed")
    if adapter.chat then
        adapter.chat:onClosed()
    end
end
function OnHttpRespose(id, body)
    adapter:report("OnHttpRespose", id, #body .. " bytes")
    if adapter.patch then
        adapter.patch:finished(id)
    end
end
function OnHttpError(id, code)
    adapter:report("OnHttpError", id, code)
    if adapter.patch then
        adapter.patch:failed(id, code)
    end
end
