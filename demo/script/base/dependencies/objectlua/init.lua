-- objectlua: a small class library for the game's scripts.
--
--   local Object = require("objectlua").Object
--   local Point = Object:subclass("Point")
--   function Point:initialize(x, y) self.x, self.y = x, y end
--   local p = Point:new(1, 2)          -- runs initialize(1, 2)
--   p:isKindOf(Object)                 -- true
--   Point.superclass.initialize(p)     -- a superclass's method, explicitly
--
-- A class is the metatable of its instances; methods not found on a class are
-- looked up along its superclass chain.

local Object = { name = "Object" }
Object.__index = Object

function Object.__tostring(instance)
    return "a " .. instance.class.name
end

function Object:subclass(name)
    assert(type(name) == "string", "a class needs a name")
    local class = setmetatable({ name = name, superclass = self }, { __index = self })
    class.__index = class
    -- Lua reads metamethods from the metatable itself, never through __index.
    class.__tostring = self.__tostring
    return class
end

function Object:new(...)
    local instance = setmetatable({ class = self }, self)
    instance:initialize(...)
    return instance
end

function Object:initialize()
end

function Object:isKindOf(class)
    local current = self.class
    while current do
        if current == class then
            return true
        end
        current = current.superclass
    end
    return false
end

return { Object = Object }
