local function insertionSort(a, n)
  for i = 1, n - 1 do
    local v = a[i]
    local j = i - 1
    while j >= 0 and a[j] > v do
      a[j + 1] = a[j]
      j = j - 1
    end
    a[j + 1] = v
  end
end
local n = 4000
local values = {}
local seed = 42
for i = 0, n - 1 do
  seed = (seed * 69069 + 1) % 4294967296
  values[i] = seed % 100000
end
insertionSort(values, n)
local check = 0
for i = 0, n - 1, 100 do check = check + values[i] end
print(values[0] .. " " .. values[n - 1] .. " " .. check)
