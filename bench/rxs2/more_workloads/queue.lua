-- A bank-teller queue: customers made by a constructor arrive into an array used as a ring,
-- tellers (objects with methods) serve them; 300,000 ticks.
local Customer = {}
Customer.__index = Customer
function Customer.new(t, w) return setmetatable({arrived = t, work = w}, Customer) end
local Teller = {}
Teller.__index = Teller
function Teller.new() return setmetatable({busyUntil = 0, served = 0, waited = 0}, Teller) end
function Teller:free(now) return self.busyUntil <= now end
function Teller:serve(c, now) self.waited = self.waited + now - c.arrived; self.busyUntil = now + c.work; self.served = self.served + 1 end
local ring = {}
for i = 0, 1023 do ring[i] = false end
local head, tail = 0, 0
local tellers = {Teller.new(), Teller.new(), Teller.new()}
local seed = 17
for now = 0, 299999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  if seed % 3 ~= 0 and tail - head < 1024 then ring[tail % 1024] = Customer.new(now, 1 + seed % 5); tail = tail + 1 end
  for k = 1, 3 do
    local t = tellers[k]
    if head < tail and t:free(now) then t:serve(ring[head % 1024], now); ring[head % 1024] = false; head = head + 1 end
  end
end
local served, waited = 0, 0
for k = 1, 3 do served = served + tellers[k].served; waited = waited + tellers[k].waited end
print(served .. ' ' .. waited .. ' ' .. (tail - head))
