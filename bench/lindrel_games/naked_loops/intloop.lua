local function check(a, count)
  local sum = 0
  for i = 0, count - 1 do
    sum = (sum * 17 + a[i]) % 1000000007
  end
  return sum
end
local function sorts(count, rounds)
  local a = {}
  local total = 0
  for round = 0, rounds - 1 do
    local seed = round * 11 + 5
    for i = 0, count - 1 do
      seed = (seed * 1103 + 12345) % 1000003
      a[i] = seed % 10000
    end
    for i = 1, count - 1 do
      local v = a[i]
      local j = i - 1
      while j >= 0 and a[j] > v do
        a[j + 1] = a[j]
        j = j - 1
      end
      a[j + 1] = v
    end
    total = (total * 31 + check(a, count)) % 1000000007
  end
  return total
end
print(sorts(2000, 8))
