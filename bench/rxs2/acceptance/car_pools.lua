-- Car pools over 300 mornings: 60 drivers on 12 routes take up to four riders each, and 240
-- riders ask for a seat on most mornings. A rider takes the first driver on its route with a
-- seat free, found by walking the drivers; each driver then counts who rode with it.
local Driver = {}
Driver.__index = Driver
function Driver.new(r, s) return setmetatable({route = r, seats = s, taken = 0, trips = 0, driven = 0}, Driver) end
local Rider = {}
Rider.__index = Rider
function Rider.new(r) return setmetatable({route = r, driver = false, waited = 0}, Rider) end
local seed = 5
local function rand(n) seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n end
local drivers, riders = {}, {}
for i = 0, 59 do drivers[#drivers + 1] = Driver.new(i % 12, 2 + rand(3)) end
for i = 0, 239 do riders[#riders + 1] = Rider.new(rand(12)) end
local function seat(rider)
  local route = rider.route
  for k = 1, #drivers do
    local d = drivers[k]
    if d.route == route then
      if d.taken < d.seats then d.taken = d.taken + 1; rider.driver = d; return true end
    end
  end
  rider.waited = rider.waited + 1
  return false
end
local function ridersOf(d)
  local n = 0
  for j = 1, #riders do
    local r = riders[j]
    if r.driver == d then n = n + 1 end
  end
  return n
end
local seated, counted = 0, 0
for day = 0, 299 do
  for k = 1, #drivers do drivers[k].taken = 0 end
  for j = 1, #riders do
    local r = riders[j]
    r.driver = false
    if rand(4) ~= 0 and seat(r) then seated = seated + 1 end
  end
  for k = 1, #drivers do
    local d = drivers[k]
    local n = ridersOf(d)
    counted = counted + n
    if n > 0 then d.trips = d.trips + 1; d.driven = d.driven + n end
  end
end
local waited, trips = 0, 0
for j = 1, #riders do waited = waited + riders[j].waited end
for k = 1, #drivers do trips = trips + drivers[k].trips end
print(seated .. ' ' .. counted .. ' ' .. waited .. ' ' .. trips)
