-- A depot: 30,000 crates drawn from a seed, each weighed against the best crate of its lane,
-- loaded onto its lane's truck and priced by a function that works on a crate of its own.
local function take(truck, c, limit)
  if truck.load + c.weight > limit then
    truck.trips = truck.trips + 1
    truck.load = 0
  end
  truck.load = truck.load + c.weight
  truck.worth = truck.worth + c.value
  return truck.load
end
local function better(a, b)
  if a.value * b.weight > b.value * a.weight then return 1 end
  return 0
end
local function price(c, rate)
  local marked = { weight = 0, value = 0, lane = 0 }
  marked.weight = c.weight >> 1
  marked.value = c.value + rate
  return marked.value * 3 + marked.weight + c.lane
end
local trucks, best = {}, {}
for t = 0, 7 do
  trucks[t] = { load = 0, worth = 0, trips = 0 }
  best[t] = { weight = 1, value = 0, lane = 0 }
end
local seed = 2024
local total = 0
local swaps = 0
for i = 0, 29999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local c = { weight = 0, value = 0, lane = 0 }
  c.weight = (seed >> 6) % 50 + 1
  c.value = (seed >> 12) % 200
  c.lane = (seed >> 20) % 8
  if better(c, best[c.lane]) == 1 then
    local b = best[c.lane]
    b.weight, b.value, b.lane = c.weight, c.value, c.lane
    swaps = swaps + 1
  end
  total = (total + take(trucks[c.lane], c, 400) + price(c, i % 5)) % 1000003
end
local check = 0
for t = 0, 7 do
  check = (check * 31 + trucks[t].trips * 7 + trucks[t].worth + best[t].value) % 1000003
end
print(total .. " " .. swaps .. " " .. check)
