-- 300,000 pseudo-random integers sorted by a merge sort of the program's own.
local function mergeSort(a, tmp, lo, hi)
  if hi - lo < 2 then return end
  local mid = (lo + hi) // 2
  mergeSort(a, tmp, lo, mid)
  mergeSort(a, tmp, mid, hi)
  local i, j, k = lo, mid, lo
  while i < mid and j < hi do
    if a[i] <= a[j] then
      tmp[k] = a[i]; i = i + 1
    else
      tmp[k] = a[j]; j = j + 1
    end
    k = k + 1
  end
  while i < mid do tmp[k] = a[i]; i = i + 1; k = k + 1 end
  while j < hi do tmp[k] = a[j]; j = j + 1; k = k + 1 end
  for m = lo, hi - 1 do a[m] = tmp[m] end
end

local n = 300000
local values, tmp = {}, {}
local seed = 12345
for i = 0, n - 1 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  values[i] = seed % 1000000
  tmp[i] = 0
end
mergeSort(values, tmp, 0, n)
local check = 0
for i = 0, n - 1, 1000 do check = check + values[i] end
print(values[0] .. " " .. values[n - 1] .. " " .. check)
