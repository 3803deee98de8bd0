-- A round-robin scheduler: 300 tasks made by a constructor, each with a share of work and a
-- priority, stepped in turn from a queue table by their methods until all are done; the
-- finished order is folded into a checksum.
local Task = {}
Task.__index = Task
function Task.new(n, work, p)
  return setmetatable({id = n, left = work, priority = p, steps = 0, waited = 0}, Task)
end
function Task:slice() return self.priority > 2 and 3 or self.priority end
function Task:step()
  local s = self:slice()
  if s > self.left then s = self.left end
  self.left = self.left - s
  self.steps = self.steps + 1
  return self.left == 0
end
function Task:wait() self.waited = self.waited + 1 end
local queue = {}
local seed = 17
for i = 0, 299 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  queue[#queue + 1] = Task.new(i, 200 + seed % 1800, 1 + (seed >> 7) % 4)
end
local head, done, check, rounds = 1, 0, 0, 0
while head <= #queue do
  local t = queue[head]
  head = head + 1
  rounds = rounds + 1
  if t:step() then
    done = done + 1
    check = (check * 31 + t.id + t.steps) % 1000000007
  else
    t:wait()
    queue[#queue + 1] = t
  end
end
print(done .. ' ' .. rounds .. ' ' .. check)
