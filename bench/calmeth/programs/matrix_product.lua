local n = 120
local a, b, c = {}, {}, {}
for i = 0, n * n - 1 do a[i] = (i % 17) * 0.5; b[i] = (i % 13) * 0.25; c[i] = 0 end
local total = 0
for r = 0, 2 do
  for i = 0, n - 1 do
    for j = 0, n - 1 do
      local s = 0
      for k = 0, n - 1 do s = s + a[i * n + k] * b[k * n + j] end
      c[i * n + j] = s
    end
  end
  total = total + c[r * 7 + 11]
end
return total
