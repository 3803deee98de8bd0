-- The loops of the Calmeth benchmark, each timing itself with os.clock().
-- Usage: lua5.4 loops.lua <name> <iterations>; prints "<cpu seconds> <result>".
local name, n = arg[1], math.tointeger(tonumber(arg[2]))

local loops = {}

function loops.integer_sum()
  local s = 0
  for i = 1, n do s = s + i end
  return string.format("%d", s)
end

-- The result is the double's bits, so that both sides compare bit for bit.
function loops.float_multiply_add()
  local x = 1.0
  for i = 1, n do x = x * 0.999999 + 0.5 end
  return string.format("%d", string.unpack("<i8", string.pack("<d", x)))
end

function loops.function_calls()
  local function step(v) return v + 1 end
  local s = 0
  for i = 1, n do s = step(s) end
  return string.format("%d", s)
end

function loops.array_read_modify_write()
  local a = {}
  for k = 1, 1024 do a[k] = 0 end
  for i = 1, n do
    local k = (i & 1023) + 1
    a[k] = a[k] + i
  end
  local sum = 0
  for k = 1, 1024 do sum = sum + a[k] end
  return string.format("%d", sum)
end

-- n appends of ',' and a number, joined once (Lua's way of building a text); the result is
-- the length and the last 8 characters.
function loops.string_building()
  local t = {}
  for i = 1, n do t[i] = ',' .. i end
  local s = table.concat(t)
  return string.format("%d:%s", #s, s:sub(-8))
end

local start = os.clock()
local result = loops[name]()
print(string.format("%.6f %s", os.clock() - start, result))
