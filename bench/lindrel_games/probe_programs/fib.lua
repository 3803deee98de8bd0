local Shape = {}
Shape.__index = Shape
function Shape.new(class) return setmetatable({size = 0.0, hits = 0}, class) end
function Shape:area() return 0.0 end
function Shape:grow(by) self.size = self.size + by self.hits = self.hits + 1 end
local Square = setmetatable({}, Shape)
Square.__index = Square
function Square:area() return self.size * self.size end
local Circle = setmetatable({}, Shape)
Circle.__index = Circle
function Circle:area() return 3.25 * self.size * self.size end
local Ring = setmetatable({}, Circle)
Ring.__index = Ring
function Ring:area() return 3.25 * (self.size * self.size - self.hole * self.hole) end
local function measure(s, by)
  s:grow(by)
  return s:area()
end
local squares, circles, rings = {}, {}, {}
for i = 0, 29 do
  squares[i] = Shape.new(Square)
  squares[i].size = 1.0 + (i % 5) * 0.5
  circles[i] = Shape.new(Circle)
  circles[i].size = 0.5 + (i % 3) * 0.25
  rings[i] = Shape.new(Ring)
  rings[i].size = 2.0 + (i % 4) * 0.5
  rings[i].hole = 1.0
end
local total = 0.0
for r = 0, 1999 do
  local by = (r % 3) * 0.001 - 0.001
  for i = 0, 29 do
    total = total + (measure(squares[i], by) + measure(circles[i], by) + measure(rings[i], by))
  end
end
print(math.floor(total + 0.5) .. ":" .. (squares[3].hits + rings[7].hits))
