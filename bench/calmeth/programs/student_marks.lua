-- 400 students over 100 terms: 12 marks each term, the mean's band counted, top-band terms kept.
local Student = {}
Student.__index = Student
function Student.new(name)
  local marks = {}
  for i = 0, 11 do marks[i] = 0.0 end
  return setmetatable({name = name, marks = marks, best = 0}, Student)
end
function Student:mean()
  local s = 0.0
  for i = 0, 11 do s = s + self.marks[i] end
  return s / 12
end
function Student:band()
  local m = self:mean()
  if m >= 62.0 then return "A" end
  if m >= 58.0 then return "B" end
  if m >= 54.0 then return "C" end
  return "D"
end
local count = 400
local all = {}
for i = 0, count - 1 do all[i] = Student.new("s" .. i) end
local bands = {A = 0, B = 0, C = 0, D = 0}
local seed, top, leader = 5, 0, ""
for term = 0, 99 do
  for i = 0, count - 1 do
    local s = all[i]
    for k = 0, 11 do
      seed = (seed * 1103515245 + 12345) % 2147483648
      s.marks[k] = 20.0 + (seed % 8000) / 100.0
    end
    local b = s:band()
    bands[b] = bands[b] + 1
    if b == "A" then
      s.best = s.best + 1
      if s.best > top then
        top = s.best
        leader = s.name
      end
    end
  end
end
return "A" .. bands.A .. ":B" .. bands.B .. ":C" .. bands.C .. ":D" .. bands.D .. ":" .. leader .. ":" .. top
