-- Room heaters: 24 rooms, 3,000 minutes, a method of Real parameters per room per minute.
local function loss(inside, outside, insulation)
  local gap = inside - outside
  return gap * insulation / 100.0
end
local rooms = {}
for k = 0, 23 do
  rooms[k] = { temperature = 15.0 + k % 5, setPoint = 20.0 + k % 3, insulation = 1.0 + (k % 4) * 0.5,
               power = 0, switches = 0 }
end
local function warm(room, outside, step)
  local gain = step * 0.08
  room.temperature = room.temperature + gain - loss(room.temperature, outside, room.insulation)
  if room.temperature > room.setPoint then
    if room.power > 0 then
      room.power = room.power - 1
      room.switches = room.switches + 1
    end
  elseif room.power < 5 then
    room.power = room.power + 1
  end
  return gain
end
local function share(room, other, rate)
  room.temperature = room.temperature + (other - room.temperature) * rate
end
local seed = 5
local outside = 4.0
local energy = 0.0
for minute = 0, 2999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  outside = outside + ((seed >> 9) % 21 - 10) / 100.0
  for r = 0, 23 do
    energy = energy + warm(rooms[r], outside, rooms[r].power)
  end
  if minute % 100 == 99 then
    for j = 1, 23 do share(rooms[j], rooms[j - 1].temperature, 0.1) end
  end
end
-- Integer( x ) rounds half away from zero.
local function round(x) if x >= 0 then return math.floor(x + 0.5) else return math.ceil(x - 0.5) end end
local warmth, switches = 0.0, 0
for k = 0, 23 do
  warmth = warmth + rooms[k].temperature
  switches = switches + rooms[k].switches
end
print(round(energy * 100.0) .. " " .. switches .. " " .. round(warmth * 100.0))
