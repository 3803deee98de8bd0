local function digits(n, base)
  if n < base then
    return n
  end
  return n % base + digits(n // base, base)
end
local total = 0
for n = 1, 100000 do
  total = (total * 7 + digits(n, 2) + digits(n, 3) * 3 + digits(n, 10) * 5) % 1000003
end
print(total)
