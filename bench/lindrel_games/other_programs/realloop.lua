local function f(x) return 4.0 / (1.0 + x * x) end
local function integrate(a, b, n)
  local h = (b - a) / n
  local sum = 0.0
  for i = 0, n - 1 do
    local x = a + (i + 0.5) * h
    sum = sum + f(x)
  end
  return sum * h
end
local pi = integrate(0.0, 1.0, 200000)
print(math.floor(pi * 1000000000.0 + 0.5))
