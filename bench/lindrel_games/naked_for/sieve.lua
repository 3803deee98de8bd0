local function product(n)
  local a, b, c = {}, {}, {}
  for i = 0, n * n - 1 do
    a[i] = (i * 7 + 3) % 101
    b[i] = (i * 11 + 5) % 103
  end
  for i = 0, n - 1 do
    for j = 0, n - 1 do
      local s = 0
      for k = 0, n - 1 do
        s = s + a[i * n + k] * b[k * n + j]
      end
      c[i * n + j] = s
    end
  end
  local sum = 0
  for i = 0, n * n - 1 do
    sum = (sum * 31 + c[i]) % 1000000007
  end
  return sum
end
local total = 0
for r = 1, 3 do
  total = total + product(70)
end
print(total)
