local function meanOf(xs, from, n)
  local s = 0.0
  for i = from, from + n - 1 do s = s + xs[i] end
  return s / n
end
local sensors, size = 8, 64
local window = {}
for i = 0, sensors * size - 1 do window[i] = 20.0 end
local names = {}
for k = 0, sensors - 1 do names[k] = "s" .. k end
local totals = {}
for k = 0, sensors - 1 do totals[names[k]] = 0.0 end
local alarm, everAlarm, alarms = false, false, 0
local seed = 5
for r = 0, 499999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local k = seed % sensors
  local value = 15.0 + (seed // 8 % 1000) * 0.0125
  window[k * size + r % size] = value
  if r % 16 == 0 then
    local m = meanOf(window, k * size, size)
    totals[names[k]] = totals[names[k]] + m
    alarm = m > 20.5
    if alarm then
      alarms = alarms + 1
      everAlarm = true
    end
  end
end
local sum = 0.0
for k = 0, sensors - 1 do sum = sum + totals[names[k]] end
return alarms .. ":" .. tostring(everAlarm) .. ":" .. tostring(alarm) .. ":" .. math.floor(sum * 1000)
