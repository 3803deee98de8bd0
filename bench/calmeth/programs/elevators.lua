-- A tower's four lifts over 20 floors: each an Elevator with its floor, its direction, a table
-- of the floors it is called to and a table of the stops it made at each floor; 200,000 ticks,
-- a call every third tick given by a seeded draw to the nearest lift, every lift sweeping up
-- and down and stopping where it is called.
local Elevator = {}
Elevator.__index = Elevator
function Elevator.new(floor)
  local stops, served = {}, {}
  for f = 0, 19 do
    stops[f] = false
    served[f] = 0
  end
  return setmetatable({floor = floor, dir = 1, carried = 0, stops = stops, served = served}, Elevator)
end
function Elevator:distance(to)
  local d = to - self.floor
  if d < 0 then d = -d end
  return d
end
local lifts = 4
local tower = {}
for i = 0, lifts - 1 do tower[i] = Elevator.new(i * 5) end
local seed = 9
local calls, waiting = 0, 0
for tick = 0, 199999 do
  if tick % 3 == 0 then
    seed = (seed * 1103515245 + 12345) % 2147483648
    local to = seed % 20
    local best = 0
    for i = 1, lifts - 1 do
      if tower[i]:distance(to) < tower[best]:distance(to) then best = i end
    end
    if tower[best].stops[to] then waiting = waiting + 1 end
    tower[best].stops[to] = true
    calls = calls + 1
  end
  for i = 0, lifts - 1 do
    local e = tower[i]
    if e.stops[e.floor] then
      e.stops[e.floor] = false
      e.served[e.floor] = e.served[e.floor] + 1
      e.carried = e.carried + 1
    else
      e.floor = e.floor + e.dir
      if e.floor == 19 then e.dir = -1 end
      if e.floor == 0 then e.dir = 1 end
    end
  end
end
local summary, carried = 0, 0
for i = 0, lifts - 1 do
  carried = carried + tower[i].carried
  for f = 0, 19 do summary = (summary * 31 + tower[i].served[f]) % 1000000007 end
end
return calls .. ":" .. waiting .. ":" .. carried .. ":" .. summary
