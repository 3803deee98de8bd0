local function steps(n)
  local count = 0
  while n ~= 1 do
    if n % 2 == 0 then
      n = n // 2
    else
      n = n * 3 + 1
    end
    count = count + 1
  end
  return count
end
local function longest(top)
  local best, at, check = 0, 1, 0
  for n = 1, top do
    local s = steps(n)
    if s > best then
      best = s
      at = n
    end
    check = (check * 31 + s) % 1000000007
  end
  return (check * 1000 + best) * 1000000 + at
end
print(longest(100000))
