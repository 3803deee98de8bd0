-- 3,000 names filled into a table and sorted by an insertion sort (as sort_names.cm).
local function sort(a, n)
  for i = 2, n do
    local key = a[i]
    local j = i - 1
    while j >= 1 and a[j] > key do
      a[j + 1] = a[j]
      j = j - 1
    end
    a[j + 1] = key
  end
end
local n = 3000
local names = {}
local seed = 3
for i = 1, n do
  seed = (seed * 1103515245 + 12345) % 2147483648
  names[i] = "name" .. seed % 100003
end
sort(names, n)
return names[1] .. "," .. names[n // 2 + 1] .. "," .. names[n]
