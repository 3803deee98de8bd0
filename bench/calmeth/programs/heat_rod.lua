-- Heat along a rod of 2,000 cells for 500 steps: every inner cell moves toward its
-- neighbours, the ends held at fixed temperatures.
local cells = 2000
local t = {}
local nxt = {}
for i = 0, cells - 1 do t[i] = 20.0; nxt[i] = 0.0 end
t[0] = 100.0
t[cells - 1] = 0.0
local k = 0.25
for step = 0, 499 do
  nxt[0] = t[0]
  nxt[cells - 1] = t[cells - 1]
  for i = 1, cells - 2 do
    nxt[i] = t[i] + k * (t[i - 1] - 2.0 * t[i] + t[i + 1])
  end
  t, nxt = nxt, t
end
local sum = 0
for i = 0, cells - 1 do sum = sum + t[i] end
return math.floor(sum * 1000) .. ":" .. math.floor(t[cells // 10] * 1000000)
