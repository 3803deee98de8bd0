-- 300,000 steps of a particle's path in whole-number vectors, each step making new vectors.
local Vector = {}
Vector.__index = Vector
function Vector.new(x, y) return setmetatable({x = x, y = y}, Vector) end
function Vector:plus(other) return Vector.new(self.x + other.x, self.y + other.y) end
function Vector:scaled(factor) return Vector.new(self.x * factor, self.y * factor) end
function Vector:dot(other) return self.x * other.x + self.y * other.y end
local position = Vector.new(0, 0)
local velocity = Vector.new(3, -2)
local sum = 0
local function half(v) -- whole-number division toward zero, as Calmeth's
  if v < 0 then return -((-v) // 2) end
  return v // 2
end
for i = 0, 299999 do
  local push = Vector.new(i % 7 - 3, i % 5 - 2)
  velocity = velocity:plus(push)
  if velocity:dot(velocity) > 10000 then velocity = Vector.new(half(velocity.x), half(velocity.y)) end
  position = position:plus(velocity:scaled(2))
  sum = ((sum + position.x * 31 + position.y) % 1000000007 + 1000000007) % 1000000007
end
return sum .. ":" .. position.x .. ":" .. position.y
