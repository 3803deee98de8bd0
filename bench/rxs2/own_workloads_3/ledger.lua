-- A bank's ledger: 500 accounts made by a constructor and kept in a table by their names,
-- 300,000 generated transfers between them through the accounts' methods (refused when the
-- balance is short), then a statement line per account built and measured.
local Account = {}
Account.__index = Account
function Account.new(n, opening)
  return setmetatable({name = n, balance = opening, transfers = 0, refused = 0}, Account)
end
function Account:withdraw(amount)
  if amount > self.balance then self.refused = self.refused + 1; return false end
  self.balance = self.balance - amount
  self.transfers = self.transfers + 1
  return true
end
function Account:deposit(amount) self.balance = self.balance + amount; self.transfers = self.transfers + 1 end
function Account:statement()
  return self.name .. ': ' .. self.balance .. ' (' .. self.transfers .. ' transfers, ' .. self.refused .. ' refused)'
end
local accounts = {}
local names = {}
local seed = 41
for i = 0, 499 do
  local n = 'acct' .. (1000 + i)
  names[i] = n
  seed = (seed * 1103515245 + 12345) % 2147483648
  accounts[n] = Account.new(n, seed % 5000)
end
local moved = 0
for t = 0, 299999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local from = accounts[names[seed % 500]]
  local to = accounts[names[(seed >> 9) % 500]]
  local amount = (seed >> 3) % 700
  if from:withdraw(amount) then to:deposit(amount); moved = moved + amount end
end
local length, richest = 0, names[0]
for i = 0, 499 do
  local a = accounts[names[i]]
  length = length + #a:statement()
  if a.balance > accounts[richest].balance then richest = names[i] end
end
print(moved .. ' ' .. length .. ' ' .. richest)
