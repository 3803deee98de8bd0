local function ease(t)
  if t <= 0.0 then
    return 0.0
  end
  if t >= 1.0 then
    return 1.0
  end
  return t * t * (3.0 - 2.0 * t)
end
local function spring(x, v, target)
  return v * 0.9 + (target - x) * 0.05
end
local x = 0.0
local v = 0.0
local check = 0.0
for frame = 0, 119999 do
  local t = frame % 240
  local target = ease(t / 240.0) * 400.0
  v = spring(x, v, target)
  x = x + v
  check = check + x
end
print(math.floor(check))
