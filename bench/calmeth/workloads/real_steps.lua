-- The logistic map stepped 3,000,000 times; the result is the sum's bits.
local x = 0.25
local sum = 0.0
for i = 1, 3000000 do
  x = 3.75 * x * (1.0 - x)
  sum = sum + x / (1.0 + x) - x * 0.5
end
return string.format("%d", string.unpack("<i8", string.pack("<d", sum)))
