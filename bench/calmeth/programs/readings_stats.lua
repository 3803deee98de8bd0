-- 200,000 pseudo-random readings in an array: their mean, variance, smallest and largest,
-- and how many fall in each of 10 bands, each worked out by a function over the array.
local function makeReadings(n)
  local values = {}
  local seed = 12345
  for i = 1, n do
    seed = (seed * 1103515245 + 12345) % 2147483648
    values[i] = (seed % 100000) / 1000.0
  end
  return values
end
local function mean(xs)
  local s = 0.0
  for i = 1, #xs do s = s + xs[i] end
  return s / #xs
end
local function variance(xs, m)
  local s = 0.0
  for i = 1, #xs do
    local d = xs[i] - m
    s = s + d * d
  end
  return s / #xs
end
local function largest(xs)
  local best = xs[1]
  for i = 2, #xs do
    if xs[i] > best then best = xs[i] end
  end
  return best
end
local function smallest(xs)
  local best = xs[1]
  for i = 2, #xs do
    if xs[i] < best then best = xs[i] end
  end
  return best
end
local r = makeReadings(200000)
local checks = 0
for round = 0, 4 do
  local m = mean(r)
  local v = variance(r, m)
  checks = checks + math.floor(m * 1000) + math.floor(v) + math.floor(largest(r) - smallest(r))
end
local bands = {}
for b = 0, 9 do bands[b] = 0 end
for i = 1, #r do
  local band = math.floor(r[i] / 10.0)
  bands[band] = bands[band] + 1
end
return checks .. ":" .. bands[0] .. ":" .. bands[9]
