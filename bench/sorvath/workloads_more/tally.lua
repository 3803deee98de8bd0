-- 200,000 pseudo-random values tallied into 16 buckets ten times over (the twin of tally.sv).
local function tally(counts, v) local k = v % 16 + 1; counts[k] = counts[k] + 1 end
local n = 200000
local data, counts = {}, {}
for k = 1, 16 do counts[k] = 0 end
local seed = 11
for i = 1, n do seed = (seed * 1103515245 + 12345) % 2147483648; data[i] = seed % 1000 end
for r = 1, 10 do
  for i = 1, n do tally(counts, data[i]) end
end
local check = 0
for k = 1, 16 do check = check * 7 + counts[k] end
print(check)
