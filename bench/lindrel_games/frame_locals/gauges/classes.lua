-- Tank gauges: 32 gauges swept 2,000 times, each read by a method that clamps the change through
-- a function; each sweep adds the spread of two gauges' levels.
local function clamp(value, most)
  local low = -most
  local kept = value
  if kept > most then kept = most end
  if kept < low then kept = low end
  return kept
end
local function spreadOf(a, b)
  local wide = a - b
  if wide < 0 then wide = -wide end
  return wide
end
local Gauge = {}
Gauge.__index = Gauge
function Gauge:read(sample, limit)
  local target = sample % limit
  local change = clamp(target - self.level, 25)
  local before = self.level
  self.level = self.level + change
  if self.level > self.peak then self.peak = self.level end
  if self.level - before > 20 then self.alarms = self.alarms + 1 end
  return change
end
local gauges = {}
for g = 0, 31 do gauges[g] = setmetatable({ level = 0, peak = 0, alarms = 0 }, Gauge) end
local seed = 99
local moved = 0
local spread = 0
for sweep = 0, 1999 do
  for g = 0, 31 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    moved = moved + gauges[g]:read(seed >> 8, 500)
  end
  spread = (spread + spreadOf(gauges[sweep % 32].level, gauges[(sweep + 5) % 32].level)) % 1000003
end
local check = 0
for t = 0, 31 do
  check = (check * 31 + gauges[t].level * 7 + gauges[t].peak + gauges[t].alarms) % 1000003
end
print(moved .. " " .. spread .. " " .. check)
