-- A delivery fleet: 18 vehicles of three kinds, 2,000 days of orders drawn from a seed. Each
-- order is priced by every vehicle (a cost each kind works out its own way), the cheapest
-- drives it (a method every kind inherits), every vehicle is serviced once a week.
local function int(x)
  -- Lindrel's Integer of a Real: rounded to the nearest, halves away from zero
  if x >= 0 then return math.floor(x + 0.5) end
  return -math.floor(-x + 0.5)
end
local Vehicle = {}
Vehicle.__index = Vehicle
function Vehicle.new(class)
  return setmetatable({km = 0, trips = 0, wear = 0.0, load = 0}, class)
end
function Vehicle:cost(distance, fuel) return int(distance * fuel) end
function Vehicle:drive(distance)
  self.km = self.km + distance
  self.trips = self.trips + 1
  self.wear = self.wear + distance * 0.001
end
function Vehicle:service()
  local paid = int(self.wear * 40)
  self.wear = 0.0
  return paid
end
local Van = setmetatable({}, {__index = Vehicle})
Van.__index = Van
function Van:cost(distance, fuel) return int(distance * fuel * 0.8 + self.wear * 10 + 5) end
local Truck = setmetatable({}, {__index = Vehicle})
Truck.__index = Truck
function Truck:cost(distance, fuel) return int(distance * fuel * 0.5 + self.load + 20) end
local Bike = setmetatable({}, {__index = Vehicle})
Bike.__index = Bike
function Bike:cost(distance, fuel)
  if distance > 30 then return 100000 end
  return int(distance * 0.5 + self.wear * 5 + 2)
end
local function quote(v, distance, fuel) return v:cost(distance, fuel) end
local vans, trucks, bikes = {}, {}, {}
for k = 0, 5 do
  vans[k] = Vehicle.new(Van)
  trucks[k] = Vehicle.new(Truck)
  trucks[k].load = k * 7
  bikes[k] = Vehicle.new(Bike)
end
local seed = 12345
local total, serviced = 0, 0
for day = 0, 1999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local distance = 5 + seed % 60
  local fuel = 1.2 + (seed % 17) * 0.05
  local best, price = 0, 1000000000
  for k = 0, 17 do
    local asked
    if k < 6 then
      asked = quote(vans[k], distance, fuel)
    elseif k < 12 then
      asked = quote(trucks[k - 6], distance, fuel)
    else
      asked = quote(bikes[k - 12], distance, fuel)
    end
    if asked < price then
      price = asked
      best = k
    end
  end
  if best < 6 then
    vans[best]:drive(distance)
  elseif best < 12 then
    trucks[best - 6]:drive(distance)
  else
    bikes[best - 12]:drive(distance)
  end
  total = total + price
  if day % 7 == 6 then
    for k = 0, 5 do
      serviced = serviced + vans[k]:service() + trucks[k]:service() + bikes[k]:service()
    end
  end
end
local km, trips = 0, 0
for k = 0, 5 do
  km = km + vans[k].km + trucks[k].km + bikes[k].km
  trips = trips + vans[k].trips + trucks[k].trips * 100 + bikes[k].trips * 10000
end
print(total .. " " .. serviced .. " " .. km .. " " .. trips)
