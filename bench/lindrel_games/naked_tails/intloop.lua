local function steps(n, count)
  if n == 1 then return count end
  if n % 2 == 0 then return steps(n // 2, count + 1) end
  return steps(3 * n + 1, count + 1)
end
local total = 0
for n = 1, 40000 do total = total + steps(n, 0) end
print(total)
