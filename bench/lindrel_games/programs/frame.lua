-- A timer's per-frame work: every sprite eases from where it started to its target over its
-- duration, then picks the next target.
local Mover = {}
Mover.__index = Mover
function Mover.new() return setmetatable({x = 0.0, y = 0.0, fromX = 0.0, fromY = 0.0, toX = 0.0, toY = 0.0, start = 0, duration = 0}, Mover) end
function Mover:retarget(now, seed)
  self.fromX, self.fromY = self.x, self.y
  self.toX = (seed * 37) % 640 + 0.0
  self.toY = (seed * 91) % 480 + 0.0
  self.start = now
  self.duration = 20 + seed % 40
end
function Mover:update(now)
  local t = (now - self.start) / self.duration
  if t >= 1.0 then
    self.x, self.y = self.toX, self.toY
    return 1
  end
  local e = t * t * (3.0 - 2.0 * t)
  self.x = self.fromX + (self.toX - self.fromX) * e
  self.y = self.fromY + (self.toY - self.fromY) * e
  return 0
end
local movers = {}
for i = 0, 63 do movers[i] = Mover.new() end
local function frame(now)
  local arrived = 0
  for i = 0, 63 do
    if movers[i]:update(now) ~= 0 then
      movers[i]:retarget(now, now + i)
      arrived = arrived + 1
    end
  end
  return arrived
end
for i = 0, 63 do movers[i]:retarget(0, i) end
local arrived = 0
for now = 0, 599 do arrived = arrived + frame(now) end
local check = 0.0
for i = 0, 63 do check = check + movers[i].x + movers[i].y end
print(arrived * 100000 + math.floor(check))
