-- A post office simulated for 200,000 ticks: customers of four errands arrive at random and wait
-- in a first-in first-out queue (a list class of the program's own over a table, its head moved
-- on and the served front dropped now and then); four counters (objects) take the front customer
-- when free. The waits, the longest queue, the customers per errand in a table and each
-- counter's count are printed.
local Customer = {}
Customer.__index = Customer
function Customer.new(at, w, e) return setmetatable({arrived = at, work = w, errand = e}, Customer) end
local Queue = {}
Queue.__index = Queue
function Queue.new() return setmetatable({items = {}, n = 0, head = 0}, Queue) end
function Queue:push(c) self.items[self.n] = c; self.n = self.n + 1 end
function Queue:size() return self.n - self.head end
function Queue:pop()
  local c = self.items[self.head]
  self.items[self.head] = false
  self.head = self.head + 1
  if self.head >= 1024 and self.head * 2 >= self.n then
    local kept, m = {}, 0
    for i = self.head, self.n - 1 do kept[m] = self.items[i]; m = m + 1 end
    self.items, self.n, self.head = kept, m, 0
  end
  return c
end
local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({busyUntil = 0, served = 0, worked = 0}, Counter) end
function Counter:freeAt(t) return self.busyUntil <= t end
function Counter:take(c, t) self.busyUntil = t + c.work; self.served = self.served + 1; self.worked = self.worked + c.work end
local errands = {[0] = "parcel", "letter", "pension", "passport"}
local counters = {[0] = Counter.new(), Counter.new(), Counter.new(), Counter.new()}
local line = Queue.new()
local perErrand = {}
local seed, waited, longest, done = 5, 0, 0, 0
for t = 0, 199999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  if seed % 100 < 55 then
    local kind = (seed // 100) % 4
    line:push(Customer.new(t, 2 + kind * 2 + (seed // 400) % 3, errands[kind]))
  end
  for k = 0, 3 do
    local c = counters[k]
    if line:size() > 0 and c:freeAt(t) then
      local nextc = line:pop()
      waited = waited + (t - nextc.arrived)
      c:take(nextc, t)
      done = done + 1
      perErrand[nextc.errand] = (perErrand[nextc.errand] or 0) + 1
    end
  end
  if line:size() > longest then longest = line:size() end
end
local counts = ""
for k = 0, 3 do counts = counts .. ":" .. counters[k].served end
print(done .. ":" .. waited .. ":" .. longest .. ":" .. line:size() .. counts .. ":" .. perErrand["passport"])
