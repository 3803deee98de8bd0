-- 400 particles in a box, 600 steps: objects in an Array, real arithmetic in methods, a global tally.
local Particle = {}
Particle.__index = Particle
function Particle.new(px, py, qx, qy) return setmetatable({x = px, y = py, vx = qx, vy = qy}, Particle) end
function Particle:step(dt)
  self.x = self.x + self.vx * dt; self.y = self.y + self.vy * dt
  if self.x < 0.0 or self.x > 100.0 then self.vx = -self.vx end
  if self.y < 0.0 or self.y > 100.0 then self.vy = -self.vy end
end
function Particle:energy() return 0.5 * (self.vx * self.vx + self.vy * self.vy) end
local parts = {}
local seed = 12345
local function rand() seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648.0 end
for i = 0, 399 do
  local a = rand() * 100.0; local b = rand() * 100.0; local c = rand() - 0.5; local d = rand() - 0.5
  parts[i] = Particle.new(a, b, c, d)
end
local bounces = 0
for s = 0, 599 do
  for i = 0, 399 do
    local p = parts[i]
    local before = p.vx
    p:step(0.5)
    if p.vx ~= before then bounces = bounces + 1 end
  end
end
local e = 0.0
for i = 0, 399 do e = e + parts[i]:energy() end
print(bounces .. ' ' .. math.floor(e * 1000))
