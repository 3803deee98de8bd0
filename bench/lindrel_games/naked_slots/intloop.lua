local function q(n)
  local back = n - 1
  if n <= 2 then
    return 1
  end
  return q(n - q(back)) + q(n - q(n - 2))
end
local sum = 0
for n = 1, 27 do
  sum = sum * 3 % 1000003 + q(n)
end
print(sum)
