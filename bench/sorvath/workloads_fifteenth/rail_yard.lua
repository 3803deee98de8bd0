-- A freight yard's 60,000 shifts (the same program as rail_yard.sv): wagons shunted from an
-- inbound track onto five sorting tracks of fixed capacity; a full track departs as a train.
local Wagon = {}
Wagon.__index = Wagon
function Wagon.new(d, l) return setmetatable({destination = d, load = l}, Wagon) end

local Track = {}
Track.__index = Track
function Track.new(capacity)
  local slots = {}
  for i = 1, capacity do slots[i] = false end
  return setmetatable({slots = slots, capacity = capacity, used = 0, departures = 0}, Track)
end
function Track:full() return self.used == self.capacity end
function Track:empty() return self.used == 0 end
function Track:push(w) self.used = self.used + 1; self.slots[self.used] = w end
function Track:pop()
  local w = self.slots[self.used]
  self.slots[self.used] = false
  self.used = self.used - 1
  return w
end

local Engine = {}
Engine.__index = Engine
function Engine.new() return setmetatable({moves = 0, hauled = 0}, Engine) end
function Engine:shunt(from, to, expected)
  if from:empty() or to:full() then return false end
  local w = from:pop()
  to:push(w)
  self.moves = self.moves + 1
  self.hauled = self.hauled + w.load
  return w == expected
end

local names = {"northern-coalfield-junction", "eastern-harbour-quay", "southern-steelworks-siding",
               "western-grain-terminal", "central-container-depot"}
local tracks = {}
for k = 0, 4 do tracks[k + 1] = Track.new(12 + k * 3) end
local inbound = Track.new(40)
local engine = Engine.new()
local sentTo, weightTo = {}, {}
local seed, trains, wagons, matched = 19, 0, 0, 0
for shift = 0, 59999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  if not inbound:full() then
    local d = (seed // 7) % 5
    inbound:push(Wagon.new(names[d + 1], 10 + (seed // 35) % 50))
  end
  if not inbound:empty() then
    local front = inbound:pop()
    inbound:push(front)
    local d = 0
    for k = 0, #names - 1 do
      if front.destination == names[k + 1] then d = k end
    end
    local target = tracks[d + 1]
    if engine:shunt(inbound, target, front) then matched = matched + 1 end
    if target:full() then
      local name = names[d + 1]
      while not target:empty() do
        local w = target:pop()
        sentTo[name] = (sentTo[name] or 0) + 1
        weightTo[w.destination] = (weightTo[w.destination] or 0) + w.load
        wagons = wagons + 1
      end
      target.departures = target.departures + 1
      trains = trains + 1
    end
  end
end
local heaviest, most = "", 0
for k = 1, #names do
  local weight = weightTo[names[k]]
  if weight ~= nil and weight > most then most = weight; heaviest = names[k] end
end
local perTrack = ""
for k = 1, #tracks do perTrack = perTrack .. ":" .. tracks[k].departures end
print(trains .. ":" .. wagons .. ":" .. matched .. ":" .. engine.moves .. ":" .. engine.hauled .. ":" ..
      heaviest .. "=" .. most .. perTrack)
