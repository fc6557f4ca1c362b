-- The demo game's start module. The runtime requires it when the scripts start
-- and then calls the globals below for host events, touches and frames. Each
-- callback prints one line, so a run's output shows what reached the scripts.

local Object = require("objectlua").Object
local Mixin = require("objectlua.Mixin")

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

-- The first frame step and then one in 60 (a second at the usual rate).
function Adapter:step()
    self.steps = self.steps + 1
    if self.steps == 1 or self.steps % 60 == 0 then
        self:report("OnProcess", self.steps)
    end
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

local adapter = Adapter:new("HostAdapter")

function OnSysStartup()
    adapter:report("OnSysStartup")
    adapter:showSprite("demo_red")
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

function OnNetworkConnect(ok) adapter:report("OnNetworkConnect", ok) end
function OnNetworkRead(message) adapter:report("OnNetworkRead", #message .. " bytes") end
function OnNetworkClosed() adapter:report("OnNetworkClosed") end
function OnHttpRespose(id, body) adapter:report("OnHttpRespose", id, #body .. " bytes") end
function OnHttpError(id, code) adapter:report("OnHttpError", id, code) end
