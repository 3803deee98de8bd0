-- A school's class roster: student objects made by a constructor, handed in an array to
-- functions that rank them by an insertion sort of their averages, find the best of each
-- house and total the marks of those over a bar, all by field reads of the array's elements.
-- 600 students, 40 terms with new marks each term.
local Student = {}
Student.__index = Student
function Student.new(n, h)
  return setmetatable({name = n, house = h, average = 0, marks = 0, best = 0}, Student)
end
local function rank(list, count)
  for i = 1, count - 1 do
    local s, j = list[i], i - 1
    while j >= 0 and list[j].average < s.average do list[j + 1] = list[j]; j = j - 1 end
    list[j + 1] = s
  end
end
local function bestOfHouse(list, count, house)
  local best = -1
  for i = 0, count - 1 do
    if list[i].house == house and (best < 0 or list[i].average > list[best].average) then best = i end
  end
  return best
end
local function overBar(list, count, bar)
  local total = 0
  for i = 0, count - 1 do if list[i].average >= bar then total = total + list[i].marks end end
  return total
end
local students, count, seed = {}, 0, 17
for i = 0, 599 do students[count] = Student.new('s' .. i, i % 4); count = count + 1 end
local check = 0
for term = 0, 39 do
  for i = 0, count - 1 do
    local s = students[i]
    seed = (seed * 1103515245 + 12345) % 2147483648
    local mark = seed % 101
    s.marks = s.marks + mark
    s.average = (s.average * 3 + mark) // 4
    if mark > s.best then s.best = mark end
  end
  rank(students, count)
  for h = 0, 3 do check = (check + bestOfHouse(students, count, h) * (h + 1)) % 1000003 end
  check = (check + overBar(students, count, 60)) % 1000003
end
print(check .. ' ' .. students[0].name .. ' ' .. students[0].best)
