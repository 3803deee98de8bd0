-- A school's week: 30 teachers, each a Teacher holding a boolean[] of the week's 40 periods
-- taken and a long[] of hours a day; 120,000 lesson requests placed by a seeded draw with the
-- clashes counted, the week cleared every 600 requests after counting each teacher's free
-- periods, and each subject's lessons totalled in a table by the subject's name.
local Teacher = {}
Teacher.__index = Teacher
function Teacher.new(name, subject)
  local busy, hours = {}, {}
  for p = 0, 39 do busy[p] = false end
  for d = 0, 4 do hours[d] = 0 end
  return setmetatable({name = name, subject = subject, busy = busy, hours = hours, taught = 0}, Teacher)
end
function Teacher:freePeriods()
  local free = 0
  for p = 0, 39 do
    if not self.busy[p] then free = free + 1 end
  end
  return free
end
local subjects = {[0] = "maths", "art", "music", "french", "physics", "history"}
local count = 30
local staff = {}
for i = 0, count - 1 do staff[i] = Teacher.new("t" .. i, subjects[i % 6]) end
local lessons = {}
for s = 0, 5 do lessons[subjects[s]] = 0 end
local seed = 11
local placed, clashes, freeSum = 0, 0, 0
for r = 0, 119999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local t = staff[seed % count]
  local period = (seed // 64) % 40
  if t.busy[period] then
    clashes = clashes + 1
  else
    t.busy[period] = true
    local d = period // 8
    t.hours[d] = t.hours[d] + 1
    t.taught = t.taught + 1
    placed = placed + 1
  end
  if r % 600 == 599 then
    for i = 0, count - 1 do
      local w = staff[i]
      freeSum = freeSum + w:freePeriods()
      for p = 0, 39 do w.busy[p] = false end
    end
  end
end
for i = 0, count - 1 do
  local t = staff[i]
  lessons[t.subject] = lessons[t.subject] + t.taught
end
local busiest, who = 0, ""
for i = 0, count - 1 do
  local h = 0
  for d = 0, 4 do h = h * 31 + staff[i].hours[d] end
  if h > busiest then
    busiest = h
    who = staff[i].name
  end
end
return placed .. ":" .. clashes .. ":" .. freeSum .. ":" .. lessons["maths"] .. ":" .. lessons["art"] .. ":" .. who .. ":" .. busiest
