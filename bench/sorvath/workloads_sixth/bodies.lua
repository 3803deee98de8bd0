-- Five bodies pulling on each other, stepped 20,000 times by methods of their class; the energy
-- before and after.
local Body = {}
Body.__index = Body
function Body.new(px, py, sx, sy, m) return setmetatable({x = px, y = py, vx = sx, vy = sy, mass = m}, Body) end
function Body:pull(other, dt)
  local dx = other.x - self.x
  local dy = other.y - self.y
  local d2 = dx * dx + dy * dy + 0.01
  local inv = 1.0 / (d2 * math.sqrt(d2))
  self.vx = self.vx + dx * other.mass * inv * dt
  self.vy = self.vy + dy * other.mass * inv * dt
end
function Body:move(dt) self.x = self.x + self.vx * dt; self.y = self.y + self.vy * dt end
function Body:kinetic() return 0.5 * self.mass * (self.vx * self.vx + self.vy * self.vy) end
local bodies = {}
bodies[#bodies + 1] = Body.new(0.0, 0.0, 0.0, 0.0, 10.0)
bodies[#bodies + 1] = Body.new(1.0, 0.0, 0.0, 3.0, 0.1)
bodies[#bodies + 1] = Body.new(-2.0, 0.0, 0.0, -2.2, 0.2)
bodies[#bodies + 1] = Body.new(0.0, 3.0, -1.8, 0.0, 0.05)
bodies[#bodies + 1] = Body.new(0.0, -4.0, 1.5, 0.0, 0.3)
local function energy(all)
  local e = 0
  for i = 1, 5 do e = e + all[i]:kinetic() end
  return e
end
local before = energy(bodies)
local dt = 0.001
for step = 0, 19999 do
  for i = 1, 5 do
    local b = bodies[i]
    for j = 1, 5 do if j ~= i then b:pull(bodies[j], dt) end end
  end
  for i = 1, 5 do bodies[i]:move(dt) end
end
local after = energy(bodies)
local first = bodies[2]
print(math.floor(before * 1000) .. ":" .. math.floor(after * 1000) .. ":" .. math.floor(first.x * 1000))
