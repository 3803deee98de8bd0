-- 100 particles in a box for 3,000 steps: each moved and bounced by a method, then counted into
-- the quarter of the box it is in.
local Particle = {}
Particle.__index = Particle
function Particle.new(x, y, dx, dy)
  return setmetatable({x = x, y = y, dx = dx, dy = dy}, Particle)
end
function Particle:step(size)
  self.x = self.x + self.dx
  self.y = self.y + self.dy
  if self.x < 0 or self.x >= size then
    self.dx = -self.dx
    self.x = self.x + 2 * self.dx
  end
  if self.y < 0 or self.y >= size then
    self.dy = -self.dy
    self.y = self.y + 2 * self.dy
  end
end
function Particle:quarter(size)
  local q = 0
  if self.x >= size // 2 then q = q + 1 end
  if self.y >= size // 2 then q = q + 2 end
  return q
end
local count = 100
local size = 1000
local all = {}
for i = 0, count - 1 do all[i] = Particle.new(i * 7 % size, i * 13 % size, i % 7 - 3, i % 5 - 2) end
local quarters = {[0] = 0, 0, 0, 0}
for t = 0, 2999 do
  for i = 0, count - 1 do
    local p = all[i]
    p:step(size)
    local q = p:quarter(size)
    quarters[q] = quarters[q] + 1
  end
end
return quarters[0] .. ":" .. quarters[1] .. ":" .. quarters[2] .. ":" .. quarters[3] .. ":" .. all[17].x
