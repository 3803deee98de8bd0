-- 200,000 spots in a grid of cells: each made, moved by a method and counted into its cell.
local Point = {}
Point.__index = Point
function Point.new(x, y) return setmetatable({x = x, y = y}, Point) end
function Point:move(dx, dy)
  self.x = (self.x + dx + 1000) % 1000
  self.y = (self.y + dy + 1000) % 1000
end
function Point:cell() return (self.y // 100) * 10 + self.x // 100 end
local counts = {}
for k = 0, 99 do counts[k] = 0 end
local checksum = 0
for i = 0, 199999 do
  local p = Point.new(i * 7 % 1000, i * 13 % 1000)
  p:move(i % 11 - 5, i % 9 - 4)
  local c = p:cell()
  counts[c] = counts[c] + 1
  checksum = (checksum * 31 + c) % 1000000007
end
local most = 0
for k = 0, 99 do if counts[k] > most then most = counts[k] end end
return tostring(checksum) .. ":" .. most
