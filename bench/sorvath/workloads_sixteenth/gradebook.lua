-- A school's gradebook over 400 terms (the same program as gradebook.sv): 300 pupils with their
-- eight last marks, houses' points and each subject's best pupil kept in tables keyed by name.
local Pupil = {}
Pupil.__index = Pupil
function Pupil.new(n, h)
  local marks = {}
  for i = 1, 8 do marks[i] = false end
  return setmetatable({name = n, house = h, marks = marks, next = 0, exams = 0}, Pupil)
end
function Pupil:record(mark)
  self.marks[self.next + 1] = mark
  self.next = (self.next + 1) % #self.marks
  self.exams = self.exams + 1
end
function Pupil:average()
  local sum, n = 0, 0
  local marks = self.marks
  for i = 1, #marks do
    local m = marks[i]
    if m then sum = sum + m; n = n + 1 end
  end
  if n == 0 then return 0 end
  return sum // n
end

local houses = {"Ashgrove", "Birchwood", "Cedarfell", "Dunmere"}
local subjects = {"algebra", "botany", "chemistry", "drawing", "english", "french"}
local first = {"Ada", "Ben", "Cleo", "Dev", "Eun", "Finn", "Gia", "Hal", "Ines", "Jon"}
local pupils = {}
local seed = 23
for i = 0, 299 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local house = houses[(seed // 11) % 4 + 1]
  pupils[#pupils + 1] = Pupil.new(first[i % 10 + 1] .. "-" .. i, house)
end
local points, bestIn, bestMark = {}, {}, {}
local checksum = 0
for term = 0, 399 do
  local subject = subjects[term % 6 + 1]
  local topAverage = -1
  local top = ""
  for i = 1, #pupils do
    local p = pupils[i]
    seed = (seed * 1103515245 + 12345) % 2147483648
    local mark = 30 + (seed // 13) % 71
    p:record(mark)
    local h = 0
    for k = 0, #houses - 1 do
      if p.house == houses[k + 1] then h = k end
    end
    local house = houses[h + 1]
    local had = points[house]
    local sum = mark
    if had ~= nil then sum = had + mark end
    points[house] = sum
    local best = bestMark[subject]
    if best == nil or mark > best then
      bestMark[subject] = mark
      bestIn[subject] = p.name
    end
    local avg = p:average()
    if avg > topAverage then topAverage = avg; top = p.name end
  end
  checksum = (checksum * 31 + topAverage + #top) % 1000000007
end
local out = {}
for k = 1, #houses do
  out[#out + 1] = houses[k] .. "=" .. points[houses[k]] .. ";"
end
for s = 1, #subjects do
  local subject = subjects[s]
  out[#out + 1] = subject .. ":" .. bestIn[subject] .. "/" .. bestMark[subject] .. ";"
end
print(table.concat(out) .. checksum)
