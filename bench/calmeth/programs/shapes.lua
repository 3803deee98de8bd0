-- 400,000 shapes of three kinds, each asked its area and perimeter through overridden methods.
local Shape = {}
Shape.__index = Shape
function Shape.new(size) return setmetatable({size = size}, Shape) end
function Shape:area() return 0 end
function Shape:perimeter() return 0 end
local Square = setmetatable({}, {__index = Shape})
Square.__index = Square
function Square.new(size) return setmetatable(Shape.new(size), Square) end
function Square:area() return self.size * self.size end
function Square:perimeter() return 4 * self.size end
local Rectangle = setmetatable({}, {__index = Shape})
Rectangle.__index = Rectangle
function Rectangle.new(size, width)
  local r = setmetatable(Shape.new(size), Rectangle)
  r.width = width
  return r
end
function Rectangle:area() return self.size * self.width end
function Rectangle:perimeter() return 2 * (self.size + self.width) end
local Triangle = setmetatable({}, {__index = Shape})
Triangle.__index = Triangle
function Triangle.new(size) return setmetatable(Shape.new(size), Triangle) end
function Triangle:area() return self.size * self.size // 2 end
function Triangle:perimeter() return 3 * self.size end
local areas, perimeters = 0, 0
for i = 0, 399999 do
  local shape
  local kind = i % 3
  if kind == 0 then
    shape = Square.new(i % 100)
  elseif kind == 1 then
    shape = Rectangle.new(i % 50, i % 30 + 1)
  else
    shape = Triangle.new(i % 80)
  end
  areas = areas + shape:area()
  perimeters = perimeters + shape:perimeter()
end
return areas .. ":" .. perimeters
