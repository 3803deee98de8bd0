local items, capacity = 400, 5000
local weight, value = {}, {}
local seed = 7
for i = 0, items - 1 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  weight[i] = 1 + seed % 97
  seed = (seed * 1103515245 + 12345) % 2147483648
  value[i] = 1 + seed % 1000
end
local best = {}
for c = 0, capacity do best[c] = 0 end
for i = 0, items - 1 do
  local w, v = weight[i], value[i]
  for c = capacity, w, -1 do
    local taken = best[c - w] + v
    if taken > best[c] then best[c] = taken end
  end
end
local check = 0
for c = 0, capacity, 50 do check = (check * 31 + best[c]) % 1000000007 end
return best[capacity] .. ":" .. check
