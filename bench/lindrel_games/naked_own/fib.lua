local function gcd(a, b)
  if b == 0 then return a end
  return gcd(b, a % b)
end
local total = 0
for i = 1, 400 do
  for j = 1, 400 do total = total + gcd(i, j) end
end
print(total)
