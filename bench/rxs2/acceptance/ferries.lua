-- Ferries: 12 ferry objects, each keeping the cars aboard in a table field; for 400 days a
-- queue of 150 car objects (those left over the day before first) is loaded onto the fleet,
-- each ferry's method walking its own cars for the weight aboard before it takes one; at the
-- crossing each ferry walks its cars again for the fares, and a top-level function walks the
-- whole fleet for the day's heaviest car.
local Car = {}
Car.__index = Car
function Car.new(w, f) return setmetatable({weight = w, fare = f, waited = 0}, Car) end
local Ferry = {}
Ferry.__index = Ferry
function Ferry.new(l) return setmetatable({limit = l, cars = {}, trips = 0, takings = 0}, Ferry) end
function Ferry:load()
  local total = 0
  local cars = self.cars
  for i = 1, #cars do
    local c = cars[i]
    total = total + c.weight
  end
  return total
end
function Ferry:take(car)
  if self:load() + car.weight > self.limit then return false end
  self.cars[#self.cars + 1] = car
  return true
end
function Ferry:cross()
  local fares = 0
  local cars = self.cars
  for i = 1, #cars do
    local c = cars[i]
    fares = fares + c.fare + c.waited * 5
  end
  self.takings = self.takings + fares
  self.trips = self.trips + 1
  self.cars = {}
  return fares
end
local seed = 7
local function next(n) seed = (seed * 1103515245 + 12345) % 2147483648; return (seed >> 8) % n end
local fleet = {}
for k = 1, 12 do fleet[k] = Ferry.new(4000 + next(2000)) end
local function heaviest()
  local best = 0
  for k = 1, #fleet do
    local aboard = fleet[k].cars
    for i = 1, #aboard do
      local c = aboard[i]
      if c.weight > best then best = c.weight end
    end
  end
  return best
end
local waiting, left, total, heavy = {}, 0, 0, 0
for day = 0, 399 do
  local queue = waiting
  while #queue < 150 do queue[#queue + 1] = Car.new(800 + next(1700), 20 + next(30)) end
  waiting = {}
  for j = 1, #queue do
    local car = queue[j]
    local placed = false
    local k = 1
    while k <= #fleet and not placed do
      placed = fleet[k]:take(car)
      k = k + 1
    end
    if not placed then
      car.waited = car.waited + 1
      waiting[#waiting + 1] = car
    end
  end
  heavy = heavy + heaviest()
  for k = 1, #fleet do total = total + fleet[k]:cross() end
  left = left + #waiting
end
local trips, takings = 0, 0
for k = 1, #fleet do
  trips = trips + fleet[k].trips
  takings = takings + fleet[k].takings
end
print(total .. ' ' .. left .. ' ' .. heavy .. ' ' .. trips .. ' ' .. takings)
