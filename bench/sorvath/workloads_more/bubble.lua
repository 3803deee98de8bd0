-- A bubble sort of 2,500 pseudo-random integers with a swap function (the twin of bubble.sv).
local function swap(a, i, j) local t = a[i]; a[i] = a[j]; a[j] = t end
local n = 2500
local v = {}
local seed = 7
for i = 0, n - 1 do seed = (seed * 1103515245 + 12345) % 2147483648; v[i] = seed % 10000 end
local swapped = true
local passes = 0
while swapped do
  swapped = false
  for i = 1, n - passes - 1 do
    if v[i - 1] > v[i] then swap(v, i - 1, i); swapped = true end
  end
  passes = passes + 1
end
local check = 0
for i = 0, n - 1, 50 do check = (check * 3 + v[i]) % 1000003 end
print(v[0] .. " " .. v[n - 1] .. " " .. check)
