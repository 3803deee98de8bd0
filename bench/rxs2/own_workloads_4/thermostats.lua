-- A building's thermostats: 48 room objects, temperatures in tenths of a degree, whose step
-- method reads its fields, switches its heater around the target and loses heat to the
-- weather; 10,000 ticks, a schedule that moves targets every 250 ticks, each tick's heated
-- rooms counted at the top level.
local Room = {}
Room.__index = Room
function Room.new(t, g, p)
  return setmetatable({temp = t, target = g, power = p, on = 0, switches = 0, heatTicks = 0}, Room)
end
function Room:step(outside)
  local t, g = self.temp, self.target
  if t < g - 5 then
    if self.on == 0 then self.on = 1; self.switches = self.switches + 1 end
  elseif t > g + 5 then
    if self.on == 1 then self.on = 0; self.switches = self.switches + 1 end
  end
  local loss = (t - outside) * 3 // 100
  self.temp = t + self.on * self.power - loss
  if self.on == 1 then self.heatTicks = self.heatTicks + 1 end
end
function Room:retarget(g) self.target = g end
function Room:energy() return self.heatTicks * self.power end
local rooms = {}
for i = 0, 47 do rooms[i] = Room.new(180 + i % 7 * 5, 200 + i % 5 * 5, 4 + i % 3) end
local heated, peak = 0, 0
for tick = 0, 9999 do
  local outside = 50 + (tick // 50) % 100
  if tick % 250 == 0 then
    local at = (tick // 250) * 7 % 48
    rooms[at]:retarget(190 + tick % 40)
  end
  local on = 0
  for i = 0, 47 do
    local r = rooms[i]
    r:step(outside)
    if r.on == 1 then on = on + 1 end
  end
  heated = heated + on
  if on > peak then peak = on end
end
local switches, energy, temps = 0, 0, ''
for i = 0, 47 do
  switches = switches + rooms[i].switches
  energy = energy + rooms[i]:energy()
  if i < 6 then temps = temps .. rooms[i].temp .. ' ' end
end
print(temps .. switches .. ' ' .. energy .. ' ' .. heated .. ' ' .. peak)
