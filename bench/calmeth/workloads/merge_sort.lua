-- 300,000 pseudo-random numbers sorted by a top-down merge sort; the result checks the order.
local function mergeSort(a, scratch, low, high)
  if high - low < 2 then return end
  local middle = (low + high) // 2
  mergeSort(a, scratch, low, middle)
  mergeSort(a, scratch, middle, high)
  local i, j, k = low, middle, low
  while i < middle and j < high do
    if a[i] <= a[j] then
      scratch[k] = a[i]
      i = i + 1
    else
      scratch[k] = a[j]
      j = j + 1
    end
    k = k + 1
  end
  while i < middle do scratch[k] = a[i]; i = i + 1; k = k + 1 end
  while j < high do scratch[k] = a[j]; j = j + 1; k = k + 1 end
  for k = low, high - 1 do a[k] = scratch[k] end
end

local n = 300000
local numbers, scratch = {}, {}
local seed = 42
for i = 0, n - 1 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  numbers[i] = seed % 1000000
  scratch[i] = 0
end
mergeSort(numbers, scratch, 0, n)
local check = 0
for i = 1, n - 1 do
  if numbers[i - 1] > numbers[i] then return "unsorted" end
  check = (check * 31 + numbers[i]) % 1000000007
end
return string.format("%d", check)
