-- Bubble sort of 1,500 pseudo-random integers in an array at the top level, then a checksum.
local data = {}
local seed = 12345
for i = 0, 1499 do seed = (seed * 69069 + 1) % 4294967296; data[i] = seed % 10000 end
local n = 1500
for pass = 0, n - 2 do
  local swapped = false
  for k = 0, n - 2 - pass do
    if data[k] > data[k + 1] then local t = data[k]; data[k] = data[k + 1]; data[k + 1] = t; swapped = true end
  end
  if not swapped then break end
end
local check = 0
for i = 0, n - 1 do check = (check * 31 + data[i]) % 1000000007 end
print(data[0] .. ' ' .. data[n - 1] .. ' ' .. check)
