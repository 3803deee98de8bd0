-- The minimal standard generator stepped 3,000,000 times, its bits folded into a sum.
local seed = 12345
local sum = 0
for i = 1, 3000000 do
  seed = seed * 48271 % 2147483647
  sum = sum + (seed >> 7) % 1000 + seed // 65536 % 7
end
return string.format("%d", sum)
