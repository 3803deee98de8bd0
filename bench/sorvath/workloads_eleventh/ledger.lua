-- A ledger of 400 accounts kept by one object, the same as ledger.sv: postings between accounts
-- found by name, refused below a limit, the richest account looked for every 10,000 postings.
local Account = {}
Account.__index = Account
function Account.new(n, b, l) return setmetatable({name = n, balance = b, limit = l, posts = 0}, Account) end
function Account:canPay(amount) return self.balance - amount >= -self.limit end
local Ledger = {}
Ledger.__index = Ledger
function Ledger.new() return setmetatable({byName = {}, all = {}, refused = 0}, Ledger) end
function Ledger:open(name, balance, limit)
  local a = Account.new(name, balance, limit)
  self.byName[name] = a
  self.all[#self.all + 1] = a
end
function Ledger:find(name) return self.byName[name] end
function Ledger:size() return #self.all end
function Ledger:at(i) return self.all[i + 1] end
function Ledger:post(from, to, amount)
  local a = self:find(from)
  local b = self:find(to)
  if not a:canPay(amount) then self.refused = self.refused + 1; return false end
  a.balance = a.balance - amount; b.balance = b.balance + amount
  a.posts = a.posts + 1; b.posts = b.posts + 1
  return true
end
function Ledger:refusals() return self.refused end
function Ledger:richest()
  local best = self:at(0)
  for i = 1, self:size() - 1 do local a = self:at(i); if a.balance > best.balance then best = a end end
  return best
end
local ledger = Ledger.new()
for i = 0, 399 do ledger:open("acct" .. i, 1000 + (i * 37) % 500, (i % 7) * 100) end
local seed = 11
local moved = 0
local top = ""
for k = 0, 149999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local x = seed % 400
  local y = (seed // 400) % 400
  local amount = 1 + (seed // 160000) % 300
  if ledger:post("acct" .. x, "acct" .. y, amount) then moved = moved + amount end
  if k % 10000 == 9999 then top = ledger:richest().name end
end
local total = 0
local busiest = 0
for i = 0, ledger:size() - 1 do
  local a = ledger:at(i)
  total = total + a.balance
  if a.posts > busiest then busiest = a.posts end
end
print(total .. " " .. moved .. " " .. ledger:refusals() .. " " .. busiest .. " " .. top .. " " .. ledger:find("acct7").balance)
