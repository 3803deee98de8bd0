-- Polygons of Point objects: 1,500 random polygons of 40 vertices made by a constructor, their
-- areas by the shoelace formula and perimeters by a method over math.sqrt, in local functions.
local Point = {}
Point.__index = Point
function Point.new(px, py) return setmetatable({x = px, y = py}, Point) end
function Point:distanceTo(o) local dx, dy = o.x - self.x, o.y - self.y; return math.sqrt(dx * dx + dy * dy) end
local seed = 53
local function random(n) seed = (seed * 1103515245 + 12345) % 2147483648; return (seed >> 8) % n end
local function makePolygon(count)
  local points = {}
  local cx, cy = random(1000) * 1.0, random(1000) * 1.0
  for i = 0, count - 1 do
    local angle = 6.283185307179586 * i / count
    local r = 10.0 + random(90)
    points[i] = Point.new(cx + r * math.cos(angle), cy + r * math.sin(angle))
  end
  return points, count
end
local function area(points, n)
  local sum = 0.0
  for i = 0, n - 1 do
    local a, b = points[i], points[(i + 1) % n]
    sum = sum + a.x * b.y - b.x * a.y
  end
  return sum * 0.5
end
local function perimeter(points, n)
  local sum = 0.0
  for i = 0, n - 1 do sum = sum + points[i]:distanceTo(points[(i + 1) % n]) end
  return sum
end
local totalArea, totalLength = 0.0, 0.0
for p = 0, 1499 do
  local poly, n = makePolygon(40)
  totalArea = totalArea + area(poly, n)
  totalLength = totalLength + perimeter(poly, n)
end
print(math.floor(totalArea) .. ' ' .. math.floor(totalLength))
