-- 3,000 shapes of four classes with overridden methods in one table; 150 rounds summing their
-- areas and perimeters through the base class and growing every seventh one.
local Shape = {}
Shape.__index = Shape
function Shape:area() return 0.0 end
function Shape:perimeter() return 0.0 end
function Shape:grow(k) end

local Circle = setmetatable({}, {__index = Shape})
Circle.__index = Circle
function Circle.new(x) return setmetatable({kind = 0, r = x}, Circle) end
function Circle:area() return 3.14159 * self.r * self.r end
function Circle:perimeter() return 6.28318 * self.r end
function Circle:grow(k) self.r = self.r * k end

local Rect = setmetatable({}, {__index = Shape})
Rect.__index = Rect
function Rect.new(a, b) return setmetatable({kind = 1, w = a, h = b}, Rect) end
function Rect:area() return self.w * self.h end
function Rect:perimeter() return 2.0 * (self.w + self.h) end
function Rect:grow(k) self.w = self.w * k; self.h = self.h * k end

local Square = setmetatable({}, {__index = Rect})
Square.__index = Square
function Square.new(a) return setmetatable({kind = 2, w = a, h = a}, Square) end
function Square:perimeter() return 4.0 * self.w end

local Triangle = setmetatable({}, {__index = Shape})
Triangle.__index = Triangle
function Triangle.new(x, y, z) return setmetatable({kind = 3, a = x, b = y, c = z}, Triangle) end
function Triangle:perimeter() return self.a + self.b + self.c end
function Triangle:area()
  local s = (self.a + self.b + self.c) / 2.0
  return math.sqrt(s * (s - self.a) * (s - self.b) * (s - self.c))
end
function Triangle:grow(k) self.a = self.a * k; self.b = self.b * k; self.c = self.c * k end

local shapes = {}
local seed = 17
for i = 0, 2999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local u = 1.0 + (seed % 1000) / 250.0
  local k = (seed // 1000) % 4
  local s
  if k == 0 then s = Circle.new(u)
  elseif k == 1 then s = Rect.new(u, u + 1.0)
  elseif k == 2 then s = Square.new(u)
  else s = Triangle.new(u + 1.0, u + 1.5, u + 2.0) end
  shapes[i] = s
end
local areas, edges = 0.0, 0.0
local n = #shapes + 1
for round = 0, 149 do
  for i = 0, n - 1 do
    local s = shapes[i]
    areas = areas + s:area()
    edges = edges + s:perimeter()
    if (i + round) % 7 == 0 then s:grow(1.001) end
  end
end
local squares = 0
for i = 0, n - 1 do if shapes[i].kind == 2 then squares = squares + 1 end end
print(math.floor(areas / 1000) .. ":" .. math.floor(edges / 1000) .. ":" .. squares)
