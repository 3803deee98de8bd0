local function fusc(n)
  if n < 2 then
    return n
  end
  local half = n // 2
  if n % 2 == 0 then
    return fusc(half)
  end
  return fusc(half) + fusc(half + 1)
end
local total = 0
for n = 1, 12000 do
  total = (total * 7 + fusc(n)) % 1000003
end
print(total)
