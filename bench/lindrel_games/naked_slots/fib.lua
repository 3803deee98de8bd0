local function catalan(n)
  local total = 0
  if n <= 1 then
    return 1
  end
  local i = 0
  while i < n do
    total = total + catalan(i) * catalan(n - 1 - i)
    i = i + 1
  end
  return total
end
local sum = 0
for n = 0, 14 do
  sum = sum * 7 % 1000003 + catalan(n)
end
print(sum)
