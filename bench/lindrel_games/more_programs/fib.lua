local function gcd(a, b)
  if b == 0 then return a end
  return gcd(b, a % b)
end
local function digitsum(n)
  if n < 10 then return n end
  return n % 10 + digitsum(n // 10)
end
local total = 0
for a = 1, 299 do
  for b = 1, 299 do
    total = total + gcd(a * 7919, b * 104729) % 97 + digitsum(a * b)
  end
end
print(total)
