local function m91(n)
  if n > 100 then
    return n - 10
  end
  return m91(m91(n + 11))
end
local total = 0
for round = 0, 399 do
  for n = 0, 100 do
    total = (total * 31 + m91(n) + round) % 1000003
  end
end
print(total)
