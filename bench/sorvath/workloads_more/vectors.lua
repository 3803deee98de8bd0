-- 400,000 small vector objects made and combined through methods (the twin of vectors.sv).
local Vec = {}
Vec.__index = Vec
function Vec.new(x0, y0) return setmetatable({x = x0, y = y0}, Vec) end
function Vec:dot(o) return self.x * o.x + self.y * o.y end
function Vec:scale(k) self.x = self.x * k; self.y = self.y * k end
local total = 0.0
local base = Vec.new(0.5, -0.25)
for i = 0, 399999 do
  local v = Vec.new(i * 0.001, 1.0 - i * 0.002)
  v:scale(0.5)
  total = total + v:dot(base)
end
print(math.floor(total * 1000))
