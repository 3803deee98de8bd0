-- Bank accounts: 1,000 objects with a constructor, 500,000 transfers through methods that call methods.
local Account = {}
Account.__index = Account
function Account.new(name, start)
  local self = setmetatable({}, Account)
  self.owner = name; self.balance = start; self.moves = 0
  return self
end
function Account:deposit(amount) self.balance = self.balance + amount; self.moves = self.moves + 1 end
function Account:withdraw(amount)
  if amount > self.balance then return false end
  self.balance = self.balance - amount; self.moves = self.moves + 1
  return true
end
function Account:transferTo(other, amount)
  if self:withdraw(amount) then other:deposit(amount) end
end
local accounts = {}
for i = 0, 999 do accounts[i] = Account.new('n' .. i, 1000) end
local seed = 7
for k = 0, 499999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local a = accounts[seed % 1000]
  local b = accounts[(seed // 1000) % 1000]
  a:transferTo(b, seed % 300)
end
local total, moves = 0, 0
for i = 0, 999 do total = total + accounts[i].balance; moves = moves + accounts[i].moves end
print(total .. ' ' .. moves)
