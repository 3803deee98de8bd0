-- The sum of gcd(i, j) over a 700 x 700 grid (the twin of gcd.sv).
local function gcd(a, b)
  while b ~= 0 do local t = a % b; a = b; b = t end
  return a
end
local total = 0
for i = 1, 700 do
  for j = 1, 700 do total = total + gcd(i, j) end
end
print(total)
