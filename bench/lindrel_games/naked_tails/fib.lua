local function m(n)
  if n > 100 then return n - 10 end
  return m(m(n + 11))
end
local total = 0
for r = 0, 799 do
  for n = 0, 200 do total = total + m(n) + r end
end
print(total)
