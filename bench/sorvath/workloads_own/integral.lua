local function f(x) return x * x / (1.0 + x) end
local pieces = 2000000
local width = 10.0 / pieces
local sum = 0.0
for k = 0, pieces - 1 do
  local x = (k + 0.5) * width
  sum = sum + f(x)
end
print(math.floor(sum * width * 1000000))
