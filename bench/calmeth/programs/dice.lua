local histogram = {}
for s = 0, 18 do histogram[s] = 0 end
local seed, throws = 2024, 0
local function die()
  seed = (seed * 69069 + 1) % 4294967296
  return seed // 65536 % 6 + 1
end
local function throwThree()
  local sum = die() + die() + die()
  histogram[sum] = histogram[sum] + 1
  throws = throws + 1
end
for i = 0, 299999 do throwThree() end
local best = 3
for s = 3, 18 do if histogram[s] > histogram[best] then best = s end end
local spread = 0
for s = 3, 18 do spread = spread + histogram[s] * (s - 10) * (s - 10) end
return throws .. ":" .. best .. ":" .. histogram[best] .. ":" .. histogram[3] .. ":" .. spread
