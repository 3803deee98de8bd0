-- 200,000 pseudo-random numbers put in order by a shell sort in a function of their own.
local function sortAndCheck(n)
  local values = {}
  local seed = 7
  for i = 0, n - 1 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    values[i] = seed % 100000
  end
  local gap = 1
  while gap < n // 3 do gap = gap * 3 + 1 end
  while gap > 0 do
    for i = gap, n - 1 do
      local value = values[i]
      local j = i
      while j >= gap and values[j - gap] > value do
        values[j] = values[j - gap]
        j = j - gap
      end
      values[j] = value
    end
    gap = gap // 3
  end
  local check = 0
  for i = 1, n - 1 do
    if values[i - 1] > values[i] then return -1 end
    check = (check * 31 + values[i]) % 1000000007
  end
  return check
end
return "" .. sortAndCheck(200000)
