-- 200,000 text keys in a map: each put once, then every key read back in a scrambled order.
local n = 200000
local counts = {}
local size = 0
for i = 0, n - 1 do
  counts["key" .. i] = i
  size = size + 1
end
local sum = 0
for i = 0, n - 1 do
  local value = counts["key" .. (i * 7919 % n)]
  sum = sum + value
end
return string.format("%d:%d", size, sum)
