-- 400,000 particles, each stepped by a method until it leaves the box (the twin of particles.sv).
local Particle = {}
Particle.__index = Particle
function Particle.new(x0, v0) return setmetatable({x = x0, v = v0}, Particle) end
function Particle:step(dt) self.x = self.x + self.v * dt; return self.x > 10.0 or self.x < -10.0 end
local made = 0
local sum = 0.0
for i = 0, 399999 do
  local p = Particle.new(0.0, (i % 13) * 0.5 - 3.0)
  made = made + 1
  for s = 0, 3 do if p:step(0.5) then break end end
  sum = sum + p.x
end
print(made .. " " .. math.tointeger(sum * 1000 // 1))
