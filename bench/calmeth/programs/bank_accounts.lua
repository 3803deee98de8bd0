-- A bank of 1,000 accounts: 600,000 deposits, withdrawals and transfers, then monthly interest.
local Account = {}
Account.__index = Account
function Account.new(id, opening)
  return setmetatable({id = id, balance = opening, refused = 0}, Account)
end
function Account:deposit(amount) self.balance = self.balance + amount end
function Account:withdraw(amount)
  if amount > self.balance then
    self.refused = self.refused + 1
    return false
  end
  self.balance = self.balance - amount
  return true
end
function Account:addInterest(permille) self.balance = self.balance + self.balance * permille // 1000 end
local count = 1000
local accounts = {}
for i = 0, count - 1 do accounts[i] = Account.new(i, 100 + i % 50) end
local seed = 7
for step = 0, 599999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local from = accounts[seed % count]
  local to = accounts[(seed // 1000) % count]
  local amount = seed % 200
  if step % 3 == 0 then
    from:deposit(amount)
  elseif from:withdraw(amount) then
    to:deposit(amount)
  end
  if step % 100000 == 0 then
    for i = 0, count - 1 do accounts[i]:addInterest(5) end
  end
end
local total, refused = 0, 0
for i = 0, count - 1 do
  total = total + accounts[i].balance
  refused = refused + accounts[i].refused
end
return total .. ":" .. refused
