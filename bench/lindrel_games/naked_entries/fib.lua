local function root(n, lo, hi)
  if lo >= hi then
    return lo
  end
  local mid = (lo + hi + 1) // 2
  if mid * mid <= n then
    return root(n, mid, hi)
  end
  return root(n, lo, mid - 1)
end
local total = 0
for n = 0, 300000 do
  total = (total * 31 + root(n, 0, n)) % 1000000007
end
print(total)
