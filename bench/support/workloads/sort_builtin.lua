-- 300,000 pseudo-random integers sorted by the language's own sort.
local values = {}
local seed = 12345
for i = 1, 300000 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  values[i] = seed % 1000000
end
table.sort(values)
local check = 0
for i = 1, #values, 1000 do check = check + values[i] end
print(values[1] .. " " .. values[#values] .. " " .. check)
