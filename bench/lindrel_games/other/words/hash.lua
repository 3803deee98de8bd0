-- Word counts: 120,000 words drawn from a vocabulary of 6,000, counted in a table, then the
-- counts walked in key order.
local counts = {}
local seed = 12345
for i = 0, 119999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local word = "w" .. ((seed >> 8) % 6000)
  if counts[word] == nil then counts[word] = 1 else counts[word] = counts[word] + 1 end
end
local keys = {}
for k in pairs(counts) do keys[#keys + 1] = k end
table.sort(keys)
local sum, n = 0, #keys
for i = 0, n - 1 do
  local k = keys[i + 1]
  sum = (sum + counts[k] * (i % 13) + #k) % 1000003
end
print(sum + n)
