-- A discrete-event simulation of a post office: event objects made by a constructor kept in an
-- Array as a binary heap ordered by their time member, 150,000 customers through 4 counters.
local Event = {}
Event.__index = Event
function Event.new(t, k, c) return setmetatable({time = t, kind = k, counter = c}, Event) end
local EventHeap = {}
EventHeap.__index = EventHeap
function EventHeap.new() return setmetatable({items = {}, size = 0}, EventHeap) end
function EventHeap:push(e)
  local items = self.items
  local i = self.size
  self.size = i + 1
  items[i] = e
  while i > 0 do
    local parent = (i - 1) // 2
    local p = items[parent]
    if p.time <= e.time then break end
    items[i] = p
    i = parent
  end
  items[i] = e
end
function EventHeap:pop()
  local items = self.items
  local top = items[0]
  self.size = self.size - 1
  local size = self.size
  local last = items[size]
  local i = 0
  while true do
    local child = i * 2 + 1
    if child >= size then break end
    local c = items[child]
    if child + 1 < size and items[child + 1].time < c.time then child = child + 1; c = items[child] end
    if c.time >= last.time then break end
    items[i] = c
    i = child
  end
  items[i] = last
  items[size] = nil
  return top
end
local heap = EventHeap.new()
local free = {[0] = true, true, true, true}
local waiting, served, arrivals, longest, busy = 0, 0, 0, 0, 0
local seed = 5
heap:push(Event.new(0, 0, -1))
while heap.size > 0 do
  local e = heap:pop()
  if e.kind == 0 then
    arrivals = arrivals + 1
    seed = (seed * 1103515245 + 12345) % 2147483648
    if arrivals < 150000 then heap:push(Event.new(e.time + seed % 7, 0, -1)) end
    local taken = -1
    for c = 0, 3 do if free[c] then taken = c; break end end
    if taken < 0 then waiting = waiting + 1; if waiting > longest then longest = waiting end
    else free[taken] = false; busy = busy + 1; heap:push(Event.new(e.time + 5 + seed % 13, 1, taken)) end
  else
    served = served + 1
    if waiting > 0 then
      waiting = waiting - 1
      seed = (seed * 1103515245 + 12345) % 2147483648
      heap:push(Event.new(e.time + 5 + seed % 13, 1, e.counter))
    else free[e.counter] = true end
  end
end
print(served .. ' ' .. arrivals .. ' ' .. longest .. ' ' .. busy)
