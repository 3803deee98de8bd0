-- Roster: 20,000 students, one table a pass (a score and a year drawn from a seed, a name from
-- eight), graded by a method; the names ordered to find the first and the last, one name counted.
local Student = {}
Student.__index = Student
function Student:Grade()
  if self.score >= 90 then return 4
  elseif self.score >= 75 then return 3
  elseif self.score >= 60 then return 2 end
  return 1
end
local names = "mori,abe,sato,kato,ito,ueda,endo,kudo,"
local first, last = "", ""
local seed, points, abes = 3, 0, 0
for i = 0, 19999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local s = setmetatable({score = 0, year = 0}, Student)
  s.score = (seed >> 5) % 101
  s.year = 1 + (seed >> 13) % 4
  local pick = (seed >> 17) % 8
  local from = 1
  for j = 1, pick do from = names:find(",", from, true) + 1 end
  local name = names:sub(from, names:find(",", from, true) - 1)
  if first == "" or name < first then first = name end
  if name > last then last = name end
  if name == "abe" then abes = abes + 1 end
  points = (points + s:Grade() * s.year) % 1000003
end
print(first .. " " .. last .. " " .. points .. " " .. abes)
