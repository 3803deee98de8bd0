local function choose(n, k)
  if k == 0 or k == n then return 1 end
  return choose(n - 1, k - 1) + choose(n - 1, k)
end
local function climb(steps)
  if steps <= 1 then return 1 end
  local one = climb(steps - 1)
  local two = climb(steps - 2)
  return one + two
end
print(choose(20, 10) + climb(24))
