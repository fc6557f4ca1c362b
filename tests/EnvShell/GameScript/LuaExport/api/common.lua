-- Helpers the row files share; each row file loads this one from its own
-- folder: local common = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "common.lua")

local common = {}

function common.pack(...)
  return { n = select("#", ...), ... }
end

function common.isType(name)
  return function(v) return tolua.type(v) == name end
end

-- An object made by `new` has no collector: the check hands it to the
-- collector once it has looked at it.
function common.isNewType(name, check)
  return function(v)
    local ok = tolua.type(v) == name and (check == nil or check(v))
    tolua.takeownership(v)
    return ok
  end
end

function common.isCount(v)
  return type(v) == "number" and v >= 0 and v <= 4294967295 and v == math.floor(v)
end

-- The root logs into the daily file of the document folder.
function common.logPath()
  local now = os.date("*t")
  return string.format("%s%d_%d_%d.log", TEST_DOC, now.year, now.month, now.day)
end

function common.logSize()
  local file = io.open(common.logPath(), "rb")
  if not file then return 0 end
  local size = file:seek("end")
  file:close()
  return size
end

-- What the log gained after it held `size` bytes.
function common.loggedSince(size)
  local file = io.open(common.logPath(), "rb")
  if not file then return "" end
  file:seek("set", size)
  local text = file:read("*a") or ""
  file:close()
  return text
end

-- Calls f and answers its results after checking that the log gained `line`.
function common.logsDuring(line, f)
  local size = common.logSize()
  local results = common.pack(f())
  assert(common.loggedSince(size):find(line, 1, true), "the log did not gain " .. line)
  return unpack(results, 1, results.n)
end

return common
