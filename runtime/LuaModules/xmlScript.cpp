#include "xmlScript.h"

const char kXmlScript[] = R"lua(
local xml, meta, encode, writeFile = ...
-- Taken now: scripts may change the globals later.
local type, tostring, tonumber, pairs, rawget, rawset, setmetatable =
    type, tostring, tonumber, pairs, rawget, rawset, setmetatable
local concat, sort, rep = table.concat, table.sort, string.rep

local function new(arg)
    if type(arg) == "table" then
        return setmetatable(arg, meta)
    end
    local var = setmetatable({}, meta)
    if arg ~= nil then
        rawset(var, 0, arg)
    end
    return var
end

local function append(var, tag)
    if type(var) ~= "table" then
        return nil
    end
    local child = new(tag)
    rawset(var, #var + 1, child)
    return child
end

local function tag(var, name)
    if type(var) ~= "table" then
        return nil
    end
    if name ~= nil then
        rawset(var, 0, name)
    end
    return rawget(var, 0)
end

-- Raw access throughout: through the metatable every element would seem to
-- have the module's functions as attributes.
local function matches(var, name, key, value)
    if name ~= nil and rawget(var, 0) ~= name then
        return false
    end
    if key == nil then
        return true
    end
    local found = rawget(var, key)
    return found ~= nil and (value == nil or found == value)
end

-- `seen` keeps a table that holds itself from being searched forever.
local function search(var, name, key, value, seen)
    if seen[var] then
        return nil
    end
    seen[var] = true
    if matches(var, name, key, value) then
        return var
    end
    for i = 1, #var do
        local item = rawget(var, i)
        if type(item) == "table" then
            local hit = search(item, name, key, value, seen)
            if hit then
                return hit
            end
        end
    end
    return nil
end

local function find(var, name, key, value)
    if type(var) ~= "table" then
        return nil
    end
    return search(var, name, key, value, {})
end

-- Appends the lines of `var` to `out`; false when a table holds itself.
-- Attributes and table fields come in name order, so equal tables print
-- equal text.
local function emit(out, var, depth, name, open)
    local pad = rep("\t", depth)
    if type(var) ~= "table" then
        name = tostring(name or type(var))
        out[#out + 1] = pad .. "<" .. name .. ">" .. encode(tostring(var)) .. "</" .. name .. ">\n"
        return true
    end
    if open[var] then
        return false
    end
    open[var] = true
    name = tostring(rawget(var, 0) or name or "table")
    local attributes, fields = {}, {}
    for key, value in pairs(var) do
        if type(key) == "string" then
            local list = type(value) == "table" and fields or attributes
            list[#list + 1] = key
        end
    end
    sort(attributes)
    sort(fields)
    local head = { pad, "<", name }
    for i = 1, #attributes do
        local key = attributes[i]
        head[#head + 1] = " " .. key .. '="' .. encode(tostring(rawget(var, key))) .. '"'
    end
    head = concat(head)
    local count = #var
    local first = rawget(var, 1)
    if count == 0 and #fields == 0 then
        out[#out + 1] = head .. " />\n"
    elseif count == 1 and #fields == 0 and type(first) ~= "table" then
        out[#out + 1] = head .. ">" .. encode(tostring(first)) .. "</" .. name .. ">\n"
    else
        out[#out + 1] = head .. ">\n"
        for i = 1, count do
            local item = rawget(var, i)
            if type(item) == "table" then
                if not emit(out, item, depth + 1, nil, open) then
                    return false
                end
            elseif item ~= nil then
                out[#out + 1] = pad .. "\t" .. encode(tostring(item)) .. "\n"
            end
        end
        for i = 1, #fields do
            if not emit(out, rawget(var, fields[i]), depth + 1, fields[i], open) then
                return false
            end
        end
        out[#out + 1] = pad .. "</" .. name .. ">\n"
    end
    open[var] = nil
    return true
end

local function str(var, indent, name)
    if var == nil then
        return nil
    end
    local out = {}
    if not emit(out, var, tonumber(indent) or 0, name, {}) then
        return nil
    end
    return concat(out)
end

local function save(var, path)
    local text = str(var)
    if text == nil then
        return nil, "nothing to save or a table holds itself"
    end
    return writeFile(path, '<?xml version="1.0"?>\n' .. text)
end

xml.TAG = 0
xml.new = new
xml.append = append
xml.tag = tag
xml.find = find
xml.str = str
xml.save = save
meta.__index = xml
meta.__tostring = function(var)
    return str(var)
end
)lua";
