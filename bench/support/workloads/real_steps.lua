-- 3,000,000 steps of real arithmetic at the top level.
local x, y = 0.0, 1.0
for i = 1, 3000000 do
  x = x * 0.75 + i / 4.0
  y = y + x / (i + 1.5)
end
print(math.floor(x) .. " " .. math.floor(y * 1000))
