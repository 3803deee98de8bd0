-- pi as the integral of 4 / (1 + x^2) by the trapezoid rule, 2,000,000 steps through a small function.
local function f(x) return 4.0 / (1.0 + x * x) end
local function integrate(a, b, n)
  local h = (b - a) / n
  local sum = 0.5 * (f(a) + f(b))
  for i = 1, n - 1 do sum = sum + f(a + i * h) end
  return sum * h
end
local pi = integrate(0.0, 1.0, 2000000)
print(math.floor(pi * 1000000000))
