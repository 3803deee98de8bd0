-- A lending library's 80,000 days, the same as library_loans.sv: members found by name borrow
-- books and bring them back, paying a fine for each day past two weeks.
local Member = {}
Member.__index = Member
function Member.new(n) return setmetatable({name = n, holding = nil, since = 0, fines = 0, count = 0}, Member) end
function Member:free() return self.holding == nil end
function Member:borrow(b, day)
  self.holding = b
  self.since = day
  b.out = true
  b.loans = b.loans + 1
  self.count = self.count + 1
end
function Member:giveBack(day)
  local late = day - self.since - 14
  self.holding.out = false
  self.holding = nil
  if late > 0 then
    self.fines = self.fines + late
    return late
  end
  return 0
end
local words = {"red", "blue", "silent", "winter", "river", "garden", "lost", "golden", "iron", "paper"}
local shelf = {}
for i = 0, 239 do
  shelf[#shelf + 1] = {title = words[i % 10 + 1] .. " " .. words[(i // 10) % 10 + 1] .. " " .. (i // 100),
                       loans = 0, out = false}
end
local members = {}
for i = 0, 149 do members["member" .. i] = Member.new("member" .. i) end
local perWord = {}
local seed, loans, fines, refused = 17, 0, 0, 0
for day = 0, 79999 do
  for r = 0, 2 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    local m = members["member" .. (seed % 150)]
    if not m:free() then
      if (seed // 150) % 40 < day - m.since then fines = fines + m:giveBack(day) end
    else
      local b = shelf[(seed // 3000) % 240 + 1]
      if b.out then
        refused = refused + 1
      else
        m:borrow(b, day)
        loans = loans + 1
        local sp = string.find(b.title, " ", 1, true)
        local first = string.sub(b.title, 1, sp - 1)
        perWord[first] = (perWord[first] or 0) + 1
      end
    end
  end
end
local most = shelf[1]
for i = 2, #shelf do
  if shelf[i].loans > most.loans then most = shelf[i] end
end
local perWordText = ""
for k = 1, #words do
  local c = perWord[words[k]]
  if c ~= nil then perWordText = perWordText .. words[k] .. "=" .. c .. "," end
end
print(loans .. ":" .. fines .. ":" .. refused .. ":" .. most.title .. ":" .. most.loans .. ":" .. perWordText)
