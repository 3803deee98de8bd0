local Account = {}
Account.__index = Account
function Account.new(opening) return setmetatable({balance = opening, operations = 0}, Account) end
function Account:deposit(amount) self.balance = self.balance + amount; self.operations = self.operations + 1 end
function Account:withdraw(amount)
  if amount > self.balance then return false end
  self.balance = self.balance - amount
  self.operations = self.operations + 1
  return true
end
function Account:getBalance() return self.balance end
local total, refused = 0, 0
for i = 0, 299999 do
  local a = Account.new(i % 100)
  a:deposit(i % 37)
  if not a:withdraw(i % 151) then refused = refused + 1 end
  a:deposit(5)
  total = total + a:getBalance()
end
print(total .. " " .. refused)
