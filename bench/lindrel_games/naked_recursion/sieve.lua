local function sort(a, t, lo, hi)
  if hi - lo < 2 then return end
  local mid = (lo + hi) // 2
  sort(a, t, lo, mid)
  sort(a, t, mid, hi)
  local i, j, k = lo, mid, lo
  while k < hi do
    if j >= hi or (i < mid and a[i] <= a[j]) then
      t[k] = a[i]
      i = i + 1
    else
      t[k] = a[j]
      j = j + 1
    end
    k = k + 1
  end
  k = lo
  while k < hi do
    a[k] = t[k]
    k = k + 1
  end
end
local function sorted(n, rounds)
  local a, t = {}, {}
  local check = 0
  for round = 0, rounds - 1 do
    local x = round * 7 + 1
    for i = 0, n - 1 do
      x = (x * 1103 + 12345) % 1000003
      a[i] = x % 100000
    end
    sort(a, t, 0, n)
    for i = 0, n - 1 do
      check = (check + a[i] * (i % 97 + 1)) % 1000000007
    end
  end
  return check
end
print(sorted(3000, 20))
