-- k-means over 6,000 points: point and centre objects with real members, each round assigning
-- every point to its nearest centre through a method and moving the centres to their means.
local Point = {}
Point.__index = Point
function Point.new(a, b) return setmetatable({x = a, y = b, group = -1}, Point) end
local Centre = {}
Centre.__index = Centre
function Centre.new(a, b) return setmetatable({x = a, y = b, sx = 0.0, sy = 0.0, n = 0}, Centre) end
function Centre:distance(p) local dx, dy = p.x - self.x, p.y - self.y; return dx * dx + dy * dy end
function Centre:take(p) self.sx = self.sx + p.x; self.sy = self.sy + p.y; self.n = self.n + 1 end
function Centre:settle()
  if self.n > 0 then self.x = self.sx / self.n; self.y = self.sy / self.n end
  self.sx = 0.0; self.sy = 0.0; local m = self.n; self.n = 0; return m
end
local seed = 7
local function rand() seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648.0 end
local points = {}
for i = 0, 5999 do
  local cx, cy = (i % 5) * 20.0, (i % 3) * 30.0
  points[#points + 1] = Point.new(cx + rand() * 12.0, cy + rand() * 12.0)
end
local centres = {}
for k = 0, 7 do centres[k] = Centre.new(points[k * 701 + 1].x, points[k * 701 + 1].y) end
local moved = 0
for round = 0, 39 do
  for i = 1, #points do
    local p = points[i]
    local best, bestD = 0, centres[0]:distance(p)
    for k = 1, 7 do
      local d = centres[k]:distance(p)
      if d < bestD then bestD = d; best = k end
    end
    if p.group ~= best then p.group = best; moved = moved + 1 end
    centres[best]:take(p)
  end
  for k = 0, 7 do centres[k]:settle() end
end
local check = 0
for k = 0, 7 do check = check + math.floor(centres[k].x * 100) + math.floor(centres[k].y * 10) end
print(moved .. ' ' .. check)
