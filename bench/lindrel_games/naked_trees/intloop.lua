local function ways(coins, count, amount, k)
  if amount == 0 then return 1 end
  if amount < 0 or k == count then return 0 end
  return ways(coins, count, amount - coins[k], k) + ways(coins, count, amount, k + 1)
end
local coins = {[0] = 50, 25, 10, 5, 2, 1}
local total = 0
for a = 1, 100 do
  total = (total * 31 + ways(coins, 6, a, 0)) % 1000000007
end
print(total)
