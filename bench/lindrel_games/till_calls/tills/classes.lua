-- A shop of 8 tills serves 20,000 customers drawn from a seed; each joins the shortest wait.
local function digitSum(n)
  if n < 10 then return n end
  return n % 10 + digitSum(n // 10)
end
local tills = {}
for k = 0, 7 do tills[k] = { rate = 1.0 + k * 0.25, queue = 0.0, takings = 0.0, served = 0 } end
local seed = 7
local function draw()
  seed = (seed * 1103515245 + 12345) % 2147483648
  return seed >> 8
end
local function wait(t, basket)
  local ahead = t.queue / t.rate
  local own = basket * 0.1
  return ahead + own
end
local function serve(t, basket, price)
  t.queue = t.queue + basket
  t.takings = t.takings + basket * price
  t.served = t.served + 1
  return t.served * 7919 + basket
end
local function pass(t, time)
  t.queue = t.queue - t.rate * time
  if t.queue < 0.0 then t.queue = 0.0 end
end
local function pick(basket)
  local best = 0
  local shortest = wait(tills[0], basket)
  for k = 1, 7 do
    local w = wait(tills[k], basket)
    if w < shortest then
      shortest = w
      best = k
    end
  end
  return best
end
local digits = 0
for customer = 0, 19999 do
  local basket = 1 + draw() % 30
  local till = pick(basket)
  digits = digits + digitSum(serve(tills[till], basket, 0.5 + (customer % 5) * 0.25))
  for k = 0, 7 do pass(tills[k], 0.5) end
end
local takings = 0.0
for k = 0, 7 do takings = takings + tills[k].takings end
-- Integer( x ) rounds half away from zero.
local function round(x) if x >= 0 then return math.floor(x + 0.5) else return math.ceil(x - 0.5) end end
print(round(takings) .. " " .. tills[0].served .. " " .. tills[7].served .. " " .. digits)
