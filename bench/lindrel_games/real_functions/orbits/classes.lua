-- Orbits: 16 moons around a planet, 3,000 steps, functions and methods of Real parameters.
local function square(x) return x * x end
local function pull(distance, mass) return mass / (distance + 0.5) end
local function accelerate(m, ax, ay, dt)
  m.vx = m.vx + ax * dt
  m.vy = m.vy + ay * dt
end
local function advance(m, dt)
  local before = m.y
  m.x = m.x + m.vx * dt
  m.y = m.y + m.vy * dt
  if before < 0.0 and m.y >= 0.0 then m.laps = m.laps + 1 end
  return square(m.vx) + square(m.vy)
end
local moons = {}
for k = 0, 15 do
  moons[k] = { x = 2.0 + k * 0.5, y = 0.0, vx = 0.0, vy = 1.0 + (k % 3) * 0.25, mass = 1.0 + k % 4, laps = 0 }
end
local dt, planet, energy = 0.01, 4.0, 0.0
for step = 0, 2999 do
  for k = 0, 15 do
    local m = moons[k]
    local px, py = m.x, m.y
    local p = pull(px * px + py * py, planet)
    accelerate(m, 0.0 - px * p, 0.0 - py * p, dt)
    energy = energy + advance(m, dt) * m.mass
  end
end
local laps = 0
for k = 0, 15 do laps = laps + moons[k].laps end
-- Integer( x ) rounds half away from zero.
local function round(x) if x >= 0 then return math.floor(x + 0.5) else return math.ceil(x - 0.5) end end
print(round(energy) .. " " .. laps)
