local function josephus(n, k)
  if n == 1 then
    return 0
  end
  return (josephus(n - 1, k) + k) % n
end
local total = 0
for k = 2, 21 do
  local n = 1
  while n <= 1200 do
    total = total + josephus(n, k)
    n = n + 5
  end
end
print(total)
