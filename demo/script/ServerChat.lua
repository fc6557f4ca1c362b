-- The demo's exchange with its game server over the message channel: connect,
-- say hello once connected, show the greeting the server answers with. The
-- server (demo/server/game_server.py) speaks JSON objects; its greeting
-- carries a nonce it made for this hello. The owner passes the channel's
-- events on.

local Object = require("objectlua").Object
local cjson = require("cjson")

local ServerChat = Object:subclass("ServerChat")

-- "HOST:PORT" as host and port; nil for anything else.
local function parseAddress(address)
    local host, port = address:match("^([^:]+):(%d+)$")
    port = tonumber(port)
    if not host or port < 1 or port > 65535 then
        return nil
    end
    return host, port
end

-- `say` prints one line; `address` is the server's "HOST:PORT".
function ServerChat:initialize(say, address)
    self.say = say
    self.address = address
    self.host, self.port = parseAddress(address)
end

function ServerChat:start()
    if not self.host then
        self.say("server address not understood: " .. self.address)
        return
    end
    local started = CNetMgr:GetSingleton():Connect(self.host, self.port)
    self.say(string.format("server %s:%d connect started: %s", self.host, self.port, tostring(started)))
end

function ServerChat:onConnect(connected)
    if not connected then
        self.say(string.format("server %s:%d not reached", self.host, self.port))
        return
    end
    local hello = cjson.encode({ type = "hello", client = "qo-demo" })
    local sent = CNetMgrSendMsg(CNetMgr:GetSingleton(), hello)
    self.say(string.format("server hello sent: %s", tostring(sent)))
end

function ServerChat:onRead(message)
    local ok, decoded = pcall(cjson.decode, message)
    if not ok or type(decoded) ~= "table" then
        self.say(string.format("server message not understood: %q", message))
    elseif decoded.type == "greeting" then
        self.say(string.format("server greeting %q nonce %s", tostring(decoded.text), tostring(decoded.nonce)))
    elseif decoded.type == "error" then
        self.say(string.format("server error: %s", tostring(decoded.reason)))
    else
        self.say(string.format("server message of type %s", tostring(decoded.type)))
    end
end

function ServerChat:onClosed()
    self.say("server closed the connection")
end

return ServerChat
