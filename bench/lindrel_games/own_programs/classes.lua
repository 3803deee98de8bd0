local function force(x, v, k) return -k * x - 0.05 * v end
local Mass = {}
Mass.__index = Mass
function Mass.new() return setmetatable({x = 0.0, v = 0.0, k = 0.0}, Mass) end
function Mass:step(dt)
  self.v = self.v + force(self.x, self.v, self.k) * dt
  self.x = self.x + self.v * dt
end
function Mass:energy() return 0.5 * self.v * self.v + 0.5 * self.k * self.x * self.x end
local masses = {}
for i = 0, 19 do
  local m = Mass.new()
  m.x = 1.0 + i * 0.1
  m.k = 1.0 + i * 0.25
  masses[i] = m
end
for step = 1, 5000 do
  for i = 0, 19 do masses[i]:step(0.01) end
end
local energy = 0.0
for i = 0, 19 do energy = energy + masses[i]:energy() end
print(math.floor(energy * 1000000.0 + 0.5))
