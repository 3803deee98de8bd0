-- 300,000 small vector objects made by a constructor, added and multiplied through methods.
local Vec = {}
Vec.__index = Vec
function Vec.new(a, b) return setmetatable({x = a, y = b}, Vec) end
function Vec:add(o) return Vec.new(self.x + o.x, self.y + o.y) end
function Vec:dot(o) return self.x * o.x + self.y * o.y end
local acc = Vec.new(0.0, 0.0)
local d = 0.0
for i = 0, 299999 do
  local v = Vec.new(i * 0.5, 1.0 - i * 0.25)
  acc = acc:add(v)
  d = d + v:dot(acc) * 0.000001
end
print(math.floor(acc.x) .. ' ' .. math.floor(d))
