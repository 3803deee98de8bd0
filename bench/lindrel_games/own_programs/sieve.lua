local counts, sorted = {}, {}
for v = 0, 999 do counts[v] = 0 end
local seed = 12345
for i = 0, 99999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local v = (seed >> 8) % 1000
  counts[v] = counts[v] + 1
end
local at = 0
for value = 0, 999 do
  local left = counts[value]
  while left > 0 do
    sorted[at] = value
    at = at + 1
    left = left - 1
  end
end
local check = 0
for i = 1, 99999 do
  if sorted[i - 1] > sorted[i] then check = check + 1000000 end
  check = (check + sorted[i] * (i % 7)) % 1000003
end
print(check)
