local Account = {}
Account.__index = Account
function Account.new() return setmetatable({balance = 0, transactions = 0}, Account) end
function Account:deposit(amount)
  self.balance = self.balance + amount
  self.transactions = self.transactions + 1
end
function Account:withdraw(amount)
  if amount > self.balance then return 0 end
  self.balance = self.balance - amount
  self.transactions = self.transactions + 1
  return 1
end
local accounts = {}
for i = 0, 49 do accounts[i] = Account.new(); accounts[i]:deposit(1000 + i) end
local refused = 0
for round = 0, 1999 do
  for i = 0, 49 do
    local from = (i * 7 + round) % 50
    local amount = (round * 13 + i) % 300
    if accounts[from]:withdraw(amount) ~= 0 then accounts[i]:deposit(amount) else refused = refused + 1 end
  end
end
local total = 0
for i = 0, 49 do total = total + accounts[i].balance + accounts[i].transactions end
print(total * 1000 + refused)
