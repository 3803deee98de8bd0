local function find(a, lo, hi, key)
  if lo > hi then return -1 end
  local mid = (lo + hi) // 2
  local v = a[mid]
  if v == key then return mid end
  if v < key then return find(a, mid + 1, hi, key) end
  return find(a, lo, mid - 1, key)
end
local a = {}
for i = 0, 4999 do a[i] = i * 3 + 1 end
local total = 0
for k = 0, 199999 do total = total + find(a, 0, 4999, (k * 7919) % 15000) + 1 end
print(total)
