-- 200 masses on a line joined by springs, moved for 1,000 steps: each step every spring
-- pulls its two masses, then each mass moves by its velocity, slowed a little.
local Mass = {}
Mass.__index = Mass
function Mass.new(x) return setmetatable({x = x, v = 0.0, force = 0.0}, Mass) end
function Mass:move(dt)
  self.v = (self.v + self.force * dt) * 0.999
  self.x = self.x + self.v * dt
  self.force = 0.0
end
local Spring = {}
Spring.__index = Spring
function Spring.new(a, b, rest, stiffness)
  return setmetatable({a = a, b = b, rest = rest, stiffness = stiffness}, Spring)
end
function Spring:pull()
  local stretch = self.b.x - self.a.x - self.rest
  local f = self.stiffness * stretch
  self.a.force = self.a.force + f
  self.b.force = self.b.force - f
end
local count = 200
local masses = {}
for i = 0, count - 1 do masses[i] = Mass.new(i * 1.0 + (i % 3) * 0.2) end
local springs = {}
for i = 0, count - 2 do springs[i] = Spring.new(masses[i], masses[i + 1], 1.0, 4.0 + i % 5) end
for step = 0, 999 do
  for i = 0, count - 2 do springs[i]:pull() end
  for i = 0, count - 1 do masses[i]:move(0.01) end
end
local energy = 0.0
for i = 0, count - 1 do energy = energy + masses[i].v * masses[i].v end
return math.floor(energy * 1000000) .. ":" .. math.floor(masses[count // 2].x * 1000000)
