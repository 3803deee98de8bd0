local function steps(n)
  if n == 1 then return 0 end
  local nxt = n // 2
  if n % 2 == 1 then nxt = 3 * n + 1 end
  local rest = steps(nxt)
  return rest + 1
end
local function longest(limit)
  local best = 0
  local check = 0
  for n = 1, limit do
    local s = steps(n)
    if s > best then best = s end
    check = (check * 31 + s) % 1000000007
  end
  return best * 1000000007 + check
end
print(longest(30000))
