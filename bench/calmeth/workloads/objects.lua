-- 1,000,000 small objects, each made by its constructor and asked one method.
local Account = {}
Account.__index = Account
function Account.new(balance, rate)
  return setmetatable({balance = balance, rate = rate}, Account)
end
function Account:interest() return self.balance * self.rate // 100 end
local total = 0
for i = 0, 999999 do
  local account = Account.new(i % 5000, i % 7 + 1)
  total = total + account:interest()
end
return string.format("%d", total)
