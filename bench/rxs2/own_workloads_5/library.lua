-- A lending library over 400 days: 160 members borrow from 900 books on 30 shelves, each loan
-- for 14 days. Every sixth day a member brings back what it holds that is nearly due; each
-- day it may pay something of its fines and borrow a free book, mostly from the shelf it likes.
-- The desk then walks the open loans and fines the member of each late one by the day.
local Book = {}
Book.__index = Book
function Book.new(s) return setmetatable({shelf = s, out = false, times = 0}, Book) end
local Member = {}
Member.__index = Member
function Member.new(n, s)
  return setmetatable({id = n, shelf = s, held = 0, fines = 0, paid = 0, borrowed = 0}, Member)
end
function Member:canBorrow() return self.held < 3 and self.fines < 40 end
function Member:pay(amount)
  if amount > self.fines then amount = self.fines end
  self.fines = self.fines - amount
  self.paid = self.paid + amount
end
local Loan = {}
Loan.__index = Loan
function Loan.new(b, m, d)
  local loan = setmetatable({book = b, member = m, due = d}, Loan)
  b.out = true
  b.times = b.times + 1
  m.held = m.held + 1
  m.borrowed = m.borrowed + 1
  return loan
end
function Loan:close() self.book.out = false; self.member.held = self.member.held - 1 end
local Desk = {}
Desk.__index = Desk
function Desk.new() return setmetatable({loans = {}, returned = 0, late = 0}, Desk) end
function Desk:findFree(books, shelf, start)
  for k = 0, 29 do
    local b = books[shelf * 30 + (start + k) % 30 + 1]
    if not b.out then return b end
  end
  return nil
end
function Desk:lend(book, member, day) local loans = self.loans; loans[#loans + 1] = Loan.new(book, member, day + 14) end
function Desk:takeBack(member, day)
  local loans = self.loans
  local i = 1
  while i <= #loans do
    local loan = loans[i]
    if loan.member == member and loan.due - 3 <= day then
      loan:close()
      local last = table.remove(loans)
      if i <= #loans then loans[i] = last end
      self.returned = self.returned + 1
    else
      i = i + 1
    end
  end
end
function Desk:fineLate(day)
  local loans = self.loans
  for i = 1, #loans do
    local loan = loans[i]
    if loan.due < day then
      loan.member.fines = loan.member.fines + 1
      self.late = self.late + 1
    end
  end
end
local seed = 11
local function rand(n) seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n end
local books, members = {}, {}
for s = 0, 29 do
  for k = 0, 29 do books[#books + 1] = Book.new(s) end
end
for i = 0, 159 do members[#members + 1] = Member.new(i, rand(30)) end
local desk = Desk.new()
for day = 0, 399 do
  for i = 1, #members do
    local m = members[i]
    if (day + i - 1) % 6 == 0 then desk:takeBack(m, day) end
    if m.fines > 0 and rand(3) == 0 then m:pay(1 + rand(5)) end
    if m:canBorrow() and rand(2) == 0 then
      local shelf
      if rand(5) == 0 then shelf = rand(30) else shelf = m.shelf end
      local b = desk:findFree(books, shelf, rand(30))
      if b ~= nil then desk:lend(b, m, day) end
    end
  end
  desk:fineLate(day)
end
local owed, paid, borrowed, most = 0, 0, 0, 0
for i = 1, #members do
  local m = members[i]
  owed = owed + m.fines
  paid = paid + m.paid
  borrowed = borrowed + m.borrowed
end
for i = 1, #books do
  if books[i].times > most then most = books[i].times end
end
print(borrowed .. ' ' .. desk.returned .. ' ' .. desk.late .. ' ' .. owed .. ' ' .. paid .. ' ' .. most .. ' ' .. #desk.loans)
