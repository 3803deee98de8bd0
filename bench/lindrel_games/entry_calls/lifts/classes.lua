-- Lifts in a tower: 12 cars serve calls drawn from a seed over 3,000 ticks; each tick every car
-- is asked its cost to reach the call's floor, the cheapest takes the call, every car moves.
local function gap(a, b)
  if a > b then return a - b end
  return b - a
end
local function penalty(load, most, step)
  if load >= most then return 1000 end
  return load * step
end
local Car = {}
Car.__index = Car
function Car:cost(call, most)
  return gap(self.floor, call) + gap(self.goal, call) + penalty(self.load, most, 2)
end
function Car:take(call)
  self.goal = call
  self.load = self.load + 1
  self.served = self.served + 1
end
function Car:move()
  if self.floor == self.goal then
    if self.load > 0 then self.load = self.load - 1 end
    return self.floor
  end
  if self.floor < self.goal then
    self.floor = self.floor + 1
  else
    self.floor = self.floor - 1
  end
  self.travelled = self.travelled + 1
  return self.floor
end
local cars = {}
for c = 0, 11 do cars[c] = setmetatable({ floor = 0, goal = 0, load = 0, travelled = 0, served = 0 }, Car) end
local seed = 31
local floors = 0
for tick = 0, 2999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local call = (seed >> 9) % 40
  local best = 0
  local bestCost = cars[0]:cost(call, 6)
  for c = 1, 11 do
    local cost = cars[c]:cost(call, 6)
    if cost < bestCost then
      best = c
      bestCost = cost
    end
  end
  cars[best]:take(call)
  for c = 0, 11 do floors = floors + cars[c]:move() end
end
local check = 0
local travelled = 0
local served = 0
for t = 0, 11 do
  check = (check * 31 + cars[t].floor * 7 + cars[t].load) % 1000003
  travelled = travelled + cars[t].travelled
  served = served + cars[t].served
end
print(travelled .. " " .. served .. " " .. floors .. " " .. check)
