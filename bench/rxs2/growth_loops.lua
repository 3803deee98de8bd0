-- The RXS2 benchmark's loops that grow one value held on a global: a text built by appends
-- (joined once with table.concat, as the other string loop) and a table given new keys.
-- Usage: lua5.4 growth_loops.lua <name> <iterations>; prints "<cpu seconds> <result>".
local name, n = arg[1], math.tointeger(tonumber(arg[2]))

local loops = {}

-- n appends of ',' and a number on a global; the result is the length and the last 8
-- characters.
function loops.global_string_building()
  T = {}
  for i = 1, n do T[i] = ',' .. i end
  S = table.concat(T)
  return string.format("%d:%s", #S, S:sub(-8))
end

-- n new keys 'k1', 'k2', ... in a table on a global; the result is the sum read back.
function loops.table_inserts()
  D = {}
  for i = 1, n do D['k' .. i] = i end
  local sum = 0
  for i = 1, n, 1000 do sum = sum + D['k' .. i] end
  return string.format("%d", sum)
end

local start = os.clock()
local result = loops[name]()
print(string.format("%.6f %s", os.clock() - start, result))
