-- 1,000,000 small objects made by a constructor, a method called on each.
local Point = {}
Point.__index = Point

function Point.new(x, y)
  return setmetatable({x = x, y = y}, Point)
end

function Point:sum()
  return self.x + self.y
end

local total = 0
for i = 1, 1000000 do
  local p = Point.new(i, i % 7)
  total = total + p:sum()
end
print(total)
