local function min3(a, b, c)
  local m = a
  if b < m then m = b end
  if c < m then m = c end
  return m
end
local function path(cost, x, y, size)
  local here = cost[y * size + x]
  if x == size - 1 and y == size - 1 then return here end
  if x == size - 1 then return here + path(cost, x, y + 1, size) end
  if y == size - 1 then return here + path(cost, x + 1, y, size) end
  return here + min3(path(cost, x + 1, y, size), path(cost, x, y + 1, size), path(cost, x + 1, y + 1, size))
end
local function cheapest(size, rounds)
  local cost = {}
  local check = 0
  for round = 0, rounds - 1 do
    local seed = round * 7 + 3
    for i = 0, size * size - 1 do
      seed = (seed * 1103 + 12345) % 1000003
      cost[i] = seed % 9 + 1
    end
    check = (check * 31 + path(cost, 0, 0, size)) % 1000000007
  end
  return check
end
print(cheapest(8, 6))
