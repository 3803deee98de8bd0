local Member = {}
Member.__index = Member
function Member.new(name, age, dues) return setmetatable({name = name, age = age, dues = dues}, Member) end
function Member:score(bonus) return self.age * 3 + #self.name + bonus end
local count = 300000
local members = {}
local seed = 11
for i = 0, count - 1 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  members[i] = Member.new("m" .. i, 18 + seed % 60, 10.0 + (seed % 40) * 0.5)
end
local above, aboveCount, total = false, 0, 0
for i = 0, count - 1 do
  local s = members[i]:score(i % 7)
  total = total + s
  above = s > 150
  if above then aboveCount = aboveCount + 1 end
end
local dues = 0.0
for i = 0, count - 1 do dues = dues + members[i].dues end
return total .. ":" .. aboveCount .. ":" .. tostring(above) .. ":" .. math.floor(dues) .. ":" .. members[count - 1].name
