local Particle = {}
Particle.__index = Particle
function Particle.new(x, y, vx, vy) return setmetatable({x = x, y = y, vx = vx, vy = vy}, Particle) end
function Particle:move()
  self.x = self.x + self.vx
  self.y = self.y + self.vy
  if self.x < 0 or self.x > 1000 then self.vx = -self.vx end
  if self.y < 0 or self.y > 1000 then self.vy = -self.vy end
end
function Particle:energy() return self.vx * self.vx + self.vy * self.vy end
local ps = {}
for i = 0, 99 do ps[i] = Particle.new(i * 10, 1000 - i * 10, i % 7 - 3, i % 5 - 2) end
local sum = 0
for step = 1, 1000 do
  for i = 0, 99 do
    local p = ps[i]
    p:move()
    sum = (sum + p:energy() + p.x) % 1000003
  end
end
print(sum)
