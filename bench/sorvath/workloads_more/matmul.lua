-- A 110 x 110 matrix product of doubles, three times (the twin of matmul.sv).
local n = 110
local a, b, c = {}, {}, {}
for i = 0, n * n - 1 do a[i] = (i % 17) * 0.25; b[i] = (i % 13) * 0.5 - 1.0; c[i] = 0.0 end
local trace = 0.0
for r = 0, 2 do
  for i = 0, n - 1 do
    for j = 0, n - 1 do
      local s = 0.0
      for k = 0, n - 1 do s = s + a[i * n + k] * b[k * n + j] end
      c[i * n + j] = s
    end
  end
  for i = 0, n - 1 do trace = trace + c[i * n + i] end
end
print(math.floor(trace))
