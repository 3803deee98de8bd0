-- A lending library (as library_loans.cm).
local Book = {}
Book.__index = Book
function Book.new(title)
  return setmetatable({title = title, holder = -1, due = 0, lent = 0}, Book)
end
function Book:available() return self.holder < 0 end
function Book:lend(member, day)
  self.holder = member
  self.due = day + 14
  self.lent = self.lent + 1
end
function Book:giveBack(day)
  local late = day - self.due
  self.holder = -1
  if late > 0 then return late * 5 end
  return 0
end
local syllables = {"ka", "lo", "mi", "ren", "su", "ta", "vo", "zen"}
local count = 400
local books, titles, byTitle = {}, {}, {}
local seed = 77
for i = 0, count - 1 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local title = syllables[seed % 8 + 1] .. syllables[seed // 8 % 8 + 1] .. "-" .. i
  titles[i] = title
  books[i] = Book.new(title)
  byTitle[title] = i
end
local members = 80
local holding = {}
for m = 0, members - 1 do holding[m] = -1 end
local loans, refused, unknown, fines = 0, 0, 0, 0
for day = 1, 2500 do
  for m = 0, members - 1 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    local roll = seed // 65536 % 100
    if holding[m] >= 0 then
      if roll < 12 then
        local b = books[holding[m]]
        fines = fines + b:giveBack(day)
        holding[m] = -1
      end
    elseif roll < 70 then
      local wanted = seed // 128 % count
      local asked = titles[wanted]
      if roll < 4 then asked = asked .. "?" end
      local at = byTitle[asked]
      if at == nil then
        unknown = unknown + 1
      else
        local b = books[at]
        if b:available() then
          b:lend(m, day)
          holding[m] = wanted
          loans = loans + 1
        else
          refused = refused + 1
        end
      end
    end
  end
end
local most, favourite, out = 0, "", 0
for i = 0, count - 1 do
  if books[i].lent > most then
    most = books[i].lent
    favourite = books[i].title
  end
  if not books[i]:available() then out = out + 1 end
end
return loans .. ":" .. refused .. ":" .. unknown .. ":" .. fines .. ":" .. out .. ":" .. favourite .. ":" .. most
