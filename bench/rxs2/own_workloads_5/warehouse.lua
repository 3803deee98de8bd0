-- Robots in a warehouse: 48 robots fetch parcels from 160 shelves to the nearest of 6 docks on
-- a 96 by 96 floor, one square a step. A robot works through its own methods, which call one
-- another by name: it finds the nearest stocked shelf and dock by their distance, walks there
-- and takes or leaves its parcel. The shelves are stocked again each of 4 days.
local Shelf = {}
Shelf.__index = Shelf
function Shelf.new(a, b) return setmetatable({x = a, y = b, stock = 0}, Shelf) end
function Shelf:take() if self.stock > 0 then self.stock = self.stock - 1; return true end return false end
local Dock = {}
Dock.__index = Dock
function Dock.new(a, b) return setmetatable({x = a, y = b, parcels = 0}, Dock) end
local Robot = {}
Robot.__index = Robot
function Robot.new(a, b)
  return setmetatable({x = a, y = b, tx = a, ty = b, goal = -1, carrying = false, trips = 0, steps = 0}, Robot)
end
function Robot:distanceTo(px, py)
  local dx, dy = px - self.x, py - self.y
  if dx < 0 then dx = -dx end
  if dy < 0 then dy = -dy end
  return dx + dy
end
function Robot:arrived() return self.x == self.tx and self.y == self.ty end
function Robot:moveToward(px, py)
  if self.x < px then self.x = self.x + 1 elseif self.x > px then self.x = self.x - 1
  elseif self.y < py then self.y = self.y + 1 else self.y = self.y - 1 end
  self.steps = self.steps + 1
end
function Robot:nearestShelf(shelves)
  local best, bestD = -1, 1000000
  for i = 1, #shelves do
    local s = shelves[i]
    if s.stock > 0 then
      local d = self:distanceTo(s.x, s.y)
      if d < bestD then bestD = d; best = i end
    end
  end
  return best
end
function Robot:nearestDock(docks)
  local best, bestD = 1, self:distanceTo(docks[1].x, docks[1].y)
  for i = 2, #docks do
    local d = self:distanceTo(docks[i].x, docks[i].y)
    if d < bestD then bestD = d; best = i end
  end
  return best
end
function Robot:pick(shelves)
  self.goal = self:nearestShelf(shelves)
  if self.goal >= 0 then self.tx = shelves[self.goal].x; self.ty = shelves[self.goal].y end
end
function Robot:step(shelves, docks)
  if not self:arrived() then self:moveToward(self.tx, self.ty); return 0 end
  if self.carrying then
    self.carrying = false
    self.trips = self.trips + 1
    local k = docks[self:nearestDock(docks)]
    k.parcels = k.parcels + 1
    self:pick(shelves)
    return 1
  end
  if self.goal >= 0 and shelves[self.goal]:take() then
    self.carrying = true
    local d = docks[self:nearestDock(docks)]
    self.tx = d.x; self.ty = d.y
    return 0
  end
  self:pick(shelves)
  return 0
end
local seed = 7
local function rand(n) seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n end
local shelves, docks, robots = {}, {}, {}
for i = 1, 160 do shelves[i] = Shelf.new(rand(96), rand(96)) end
for i = 1, 6 do docks[i] = Dock.new(rand(96), rand(96)) end
for i = 1, 48 do robots[i] = Robot.new(rand(96), rand(96)) end
local delivered = 0
for day = 0, 3 do
  for i = 1, #shelves do shelves[i].stock = shelves[i].stock + 1 + rand(3) end
  for t = 0, 699 do
    for i = 1, #robots do delivered = delivered + robots[i]:step(shelves, docks) end
  end
end
local steps, most = 0, 0
for i = 1, #robots do
  steps = steps + robots[i].steps
  if robots[i].trips > most then most = robots[i].trips end
end
local parcels = ''
for i = 1, #docks do parcels = parcels .. ' ' .. docks[i].parcels end
print(delivered .. ' ' .. steps .. ' ' .. most .. parcels)
