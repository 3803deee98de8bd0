-- The number of ways to write n as a sum of parts no larger than m, by the recursion
-- p(n, m) = p(n - m, m) + p(n, m - 1), for p(n, n) with n from 10 to 40 in steps of 2.
local function parts(n, m)
  if n == 0 then return 1 end
  if n < 0 or m == 0 then return 0 end
  return parts(n - m, m) + parts(n, m - 1)
end
local total = 0
for n = 10, 40, 2 do total = (total * 31 + parts(n, n)) % 1000000007 end
print(total)
