local n = 60
local a, b, c = {}, {}, {}
for i = 0, n * n - 1 do
  a[i] = (i % 17) * 0.25 - 1.0
  b[i] = (i % 11) * 0.5 + 0.125
end
for row = 0, n - 1 do
  for col = 0, n - 1 do
    local sum = 0.0
    for k = 0, n - 1 do sum = sum + a[row * n + k] * b[k * n + col] end
    c[row * n + col] = sum
  end
end
local check = 0.0
for i = 0, n - 1 do check = check + c[i * n + i] + c[i * n + (n - 1 - i)] * 0.5 end
print(math.tointeger(check * 1000.0 // 1) or string.format("%d", check * 1000.0))
