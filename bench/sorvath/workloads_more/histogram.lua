-- A histogram and running sums counted over 300,000 values, five passes (the twin of histogram.sv).
local n = 300000
local data, counts, acc = {}, {}, {0.0, 0.0, 0.0, 0.0}
for k = 1, 64 do counts[k] = 0 end
local seed = 3
for i = 1, n do seed = (seed * 1103515245 + 12345) % 2147483648; data[i] = seed % 1000 end
for r = 1, 5 do
  for i = 1, n do
    local k = data[i] % 64 + 1
    counts[k] = counts[k] + 1
    local j = (i - 1) % 4 + 1
    acc[j] = acc[j] + data[i] * 0.5
  end
end
local check = 0
for k = 1, 64 do check = check * 3 % 1000003 + counts[k] end
print(check .. " " .. math.floor(acc[1] + acc[2] + acc[3] + acc[4]))
