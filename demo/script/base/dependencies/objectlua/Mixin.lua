-- objectlua.Mixin: a named set of methods a class takes in.
--
--   local Mixin = require("objectlua.Mixin")
--   local Named = Mixin:new("Named", { describe = function(self) return self.name end })
--   Named:mixInto(SomeClass)           -- methods the class defines itself win
--   Mixin.isIn(Named, SomeClass)       -- true, also for its subclasses

local Mixin = {}
Mixin.__index = Mixin

function Mixin:new(name, methods)
    assert(type(name) == "string", "a mixin needs a name")
    assert(type(methods) == "table", "a mixin needs a table of methods")
    return setmetatable({ name = name, methods = methods }, Mixin)
end

function Mixin:mixInto(class)
    for key, method in pairs(self.methods) do
        if rawget(class, key) == nil then
            class[key] = method
        end
    end
    local mixins = rawget(class, "mixins") or {}
    mixins[self] = true
    rawset(class, "mixins", mixins)
    return class
end

function Mixin:isIn(class)
    local current = class
    while current do
        local mixins = rawget(current, "mixins")
        if mixins and mixins[self] then
            return true
        end
        current = rawget(current, "superclass")
    end
    return false
end

return Mixin
