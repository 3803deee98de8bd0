-- Bouncing balls: 24 balls in a box for 4,000 steps under gravity and drag. Each ball is an
-- object whose method steps it; a wall turns its speed round (damped), the drag is the negated
-- speed times a factor, a function of two numbers answers the signed overshoot.
local function overshoot(at, wall)
  if at > wall then return -(at - wall) end
  return -at * 0.0
end
local Ball = {}
Ball.__index = Ball
function Ball:step(dt, g)
  self.vy = self.vy + -g * dt + -self.vy * 0.001
  self.vx = self.vx + -self.vx * 0.002
  self.x = self.x + self.vx * dt
  self.y = self.y + self.vy * dt
  if self.y < 0.0 then
    self.y = -self.y
    self.vy = -self.vy * 0.9
    self.bounces = self.bounces + 1
  end
  if self.x < 0.0 then
    self.x = -self.x
    self.vx = -self.vx
  end
  local over = overshoot(self.x, 10.0)
  if over < 0.0 then
    self.x = self.x + over * 2.0
    self.vx = -self.vx
  end
  return self.y
end
local balls = {}
for k = 0, 23 do
  balls[k] = setmetatable({x = 0.5 + k * 0.4, y = 2.0 + (k % 5), vx = (k % 7) - 3.0, vy = 0.0, bounces = 0}, Ball)
end
local heights = 0.0
for step = 0, 3999 do
  for k = 0, 23 do
    heights = heights + balls[k]:step(0.01, 9.8)
  end
end
local bounces = 0
for k = 0, 23 do bounces = bounces + balls[k].bounces end
-- Lindrel's Integer of a Real: rounded to the nearest, halves away from zero
local h = heights >= 0 and math.floor(heights + 0.5) or -math.floor(-heights + 0.5)
print(h .. " " .. bounces)
