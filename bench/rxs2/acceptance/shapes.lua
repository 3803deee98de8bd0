-- A scene of shapes: circles, boxes and triangles made by constructors of classes that extend
-- a common Shape, each moved by the base's method and measured by its own area and bounds.
local Shape = {}
Shape.__index = Shape
function Shape.init(o, px, py) o.x = px; o.y = py; o.hits = 0 end
function Shape:move(dx, dy)
  self.x = self.x + dx; self.y = self.y + dy
  if self.x < 0 or self.x > 1000 then self.x = 500 end
  if self.y < 0 or self.y > 1000 then self.y = 500 end
end
function Shape:area() return 0 end
function Shape:inside(left, top, right, bottom)
  return self.x >= left and self.x <= right and self.y >= top and self.y <= bottom
end
local Circle = setmetatable({}, {__index = Shape})
Circle.__index = Circle
function Circle.new(px, py, pr) local o = setmetatable({}, Circle); Shape.init(o, px, py); o.r = pr; return o end
function Circle:area() return 3 * self.r * self.r end
local Box = setmetatable({}, {__index = Shape})
Box.__index = Box
function Box.new(px, py, pw, ph) local o = setmetatable({}, Box); Shape.init(o, px, py); o.w = pw; o.h = ph; return o end
function Box:area() return self.w * self.h end
local Triangle = setmetatable({}, {__index = Shape})
Triangle.__index = Triangle
function Triangle.new(px, py, pb, ph) local o = setmetatable({}, Triangle); Shape.init(o, px, py); o.b = pb; o.h = ph; return o end
function Triangle:area() return self.b * self.h // 2 end
local seed = 7
local function next_(n)
  seed = (seed * 1103515245 + 12345) % 2147483648
  return seed % n
end
local shapes = {}
for i = 0, 2999 do
  local kind = next_(3)
  if kind == 0 then shapes[#shapes + 1] = Circle.new(next_(1000), next_(1000), 1 + next_(20))
  elseif kind == 1 then shapes[#shapes + 1] = Box.new(next_(1000), next_(1000), 1 + next_(30), 1 + next_(30))
  else shapes[#shapes + 1] = Triangle.new(next_(1000), next_(1000), 1 + next_(30), 1 + next_(30)) end
end
local total, counted = 0, 0
for frame = 0, 199 do
  local dx, dy = frame % 7 - 3, frame % 5 - 2
  for i = 0, #shapes - 1 do
    local s = shapes[i + 1]
    s:move(dx + i % 3 - 1, dy)
    if s:inside(200, 200, 800, 800) then
      total = total + s:area()
      s.hits = s.hits + 1
      counted = counted + 1
    end
  end
end
local most = 0
for i = 1, #shapes do if shapes[i].hits > most then most = shapes[i].hits end end
print(total .. ' ' .. counted .. ' ' .. most)
