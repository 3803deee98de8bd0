-- A print queue: 300,000 jobs of three priorities pushed and popped through a ring of objects.
local Job = {}
Job.__index = Job
function Job.new(id, pages, priority) return setmetatable({id = id, pages = pages, priority = priority}, Job) end
function Job:cost() return self.pages * (4 - self.priority) end
local Ring = {}
Ring.__index = Ring
function Ring.new(size) return setmetatable({slots = {}, size = size, head = 0, count = 0}, Ring) end
function Ring:push(job)
  self.slots[(self.head + self.count) % self.size] = job
  self.count = self.count + 1
end
function Ring:pop()
  local job = self.slots[self.head]
  self.head = (self.head + 1) % self.size
  self.count = self.count - 1
  return job
end
local ring = Ring.new(64)
local printed = 0
local total = 0
for i = 0, 299999 do
  ring:push(Job.new(i, i % 17 + 1, i % 3 + 1))
  if ring.count > 40 then
    local job = ring:pop()
    total = (total + job:cost() * (job.id % 7)) % 1000000007
    printed = printed + 1
  end
end
return tostring(total) .. ":" .. printed
