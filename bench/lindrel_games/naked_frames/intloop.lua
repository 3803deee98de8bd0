local function digitsum(n)
  if n < 10 then return n end
  local rest = digitsum(n // 10)
  return rest + n % 10
end
local function sums(count)
  local total = 0
  for k = 1, count do
    local v = k * 7919 % 1000003
    total = (total * 7 + digitsum(v)) % 1000000007
  end
  return total
end
print(sums(600000))
