-- The longest Collatz chain below 300,000: a function with an integer while loop, called from the top level.
function steps(n)
  local c = 0
  while n ~= 1 do
    if n % 2 == 0 then n = n // 2 else n = 3 * n + 1 end
    c = c + 1
  end
  return c
end
local best, at = 0, 0
for i = 1, 299999 do
  local s = steps(i)
  if s > best then best = s; at = i end
end
print(at .. ' ' .. best)
