local count = 400
local px, py, vx, vy = {}, {}, {}, {}
local function bounce(i)
  if px[i] < 0.0 then
    px[i] = 0.0 - px[i]
    vx[i] = 0.0 - vx[i]
  elseif px[i] > 100.0 then
    px[i] = 200.0 - px[i]
    vx[i] = 0.0 - vx[i]
  end
  if py[i] < 0.0 then
    py[i] = 0.0 - py[i]
    vy[i] = (0.0 - vy[i]) * 0.8
  end
end
local function step(dt)
  for i = 0, count - 1 do
    vy[i] = vy[i] - 9.8 * dt
    px[i] = px[i] + vx[i] * dt
    py[i] = py[i] + vy[i] * dt
    bounce(i)
  end
end
local function energy()
  local e = 0.0
  for i = 0, count - 1 do
    e = e + 0.5 * (vx[i] * vx[i] + vy[i] * vy[i]) + 9.8 * py[i]
  end
  return e
end
local seed = 7
for i = 0, count - 1 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  px[i] = (seed % 10000) * 0.01
  py[i] = ((seed // 10000) % 10000) * 0.01
  vx[i] = (seed % 200) * 0.1 - 10.0
  vy[i] = 0.0
end
for s = 1, 500 do step(0.01) end
print(math.floor(energy() * 1000 + 0.5))
