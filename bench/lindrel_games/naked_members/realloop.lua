local function approach(current, goal, rate)
  local d = goal - current
  if d > -0.001 and d < 0.001 then
    return goal
  end
  return current + d * rate
end
local function wrap(x, limit)
  if x > limit then
    return x - limit
  end
  return x
end
local units = {}
for i = 0, 63 do
  units[i] = { x = i * 3.5, goal = 500.0 - i * 6.0, rate = 0.02 + (i % 5) * 0.01 }
end
local check = 0.0
for frame = 0, 999 do
  for i = 0, 63 do
    local u = units[i]
    u.x = approach(u.x, u.goal, u.rate)
    u.goal = wrap(u.goal + 1.5, 600.0)
    check = check + u.x
  end
end
print(math.floor(check))
