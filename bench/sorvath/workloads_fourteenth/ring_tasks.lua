-- The same as ring_tasks.sv.
local Chore = {}
Chore.__index = Chore
function Chore.new(i, w) return setmetatable({id = i, left = w}, Chore) end
local Ring = {}
Ring.__index = Ring
function Ring.new(capacity)
  local slots = {}
  for i = 1, capacity do slots[i] = false end
  return setmetatable({slots = slots, head = 0, count = 0}, Ring)
end
function Ring:full() return self.count == #self.slots end
function Ring:size() return self.count end
function Ring:push(t) self.slots[(self.head + self.count) % #self.slots + 1] = t; self.count = self.count + 1 end
function Ring:pop()
  local t = self.slots[self.head + 1]
  self.slots[self.head + 1] = false
  self.head = (self.head + 1) % #self.slots
  self.count = self.count - 1
  return t
end
local ring = Ring.new(64)
local seed, nextId, finished, slices, refused, fullest = 3, 0, 0, 0, 0, 0
for step = 0, 299999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  if seed % 3 ~= 0 then
    if ring:full() then refused = refused + 1
    else ring:push(Chore.new(nextId, 1 + (seed // 3) % 9)); nextId = nextId + 1 end
  end
  if ring:size() > fullest then fullest = ring:size() end
  if ring:size() > 0 then
    local t = ring:pop()
    t.left = t.left - 2
    slices = slices + 1
    if t.left > 0 then ring:push(t) else finished = finished + 1 end
  end
end
print(finished .. ":" .. slices .. ":" .. refused .. ":" .. fullest .. ":" .. ring:size())
