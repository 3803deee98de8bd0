-- A print shop's day, the same as print_jobs.sv: jobs in a linked waiting list of the program's
-- own, taken by three printers in turn, a job that waits too long split in two.
local Job = {}
Job.__index = Job
function Job.new(i, p, c, t) return setmetatable({id = i, pages = p, copies = c, since = t}, Job) end
function Job:work() return self.pages * self.copies end
local Waiting = {}
Waiting.__index = Waiting
function Waiting.new() return setmetatable({head = nil, tail = nil, count = 0}, Waiting) end
function Waiting:add(j)
  local n = {job = j, next = nil}
  if self.tail == nil then self.head = n else self.tail.next = n end
  self.tail = n
  self.count = self.count + 1
end
function Waiting:empty() return self.count == 0 end
function Waiting:length() return self.count end
function Waiting:take()
  local n = self.head
  self.head = n.next
  if self.head == nil then self.tail = nil end
  self.count = self.count - 1
  return n.job
end
local Printer = {}
Printer.__index = Printer
function Printer.new() return setmetatable({pages = 0, ["until"] = 0, jobs = 0}, Printer) end
function Printer:idle(t) return self["until"] <= t end
function Printer:print(j, t)
  self.pages = self.pages + j:work()
  self["until"] = t + 1 + j:work() // 12
  self.jobs = self.jobs + 1
end
local queue = Waiting.new()
local printers = {}
for i = 1, 3 do printers[i] = Printer.new() end
local seed = 7
local split = 0
local longest = 0
local nextId = 0
for t = 0, 119999 do
  seed = (seed * 69069 + 1) % 4294967296
  if seed % 10 < 7 then
    queue:add(Job.new(nextId, 1 + (seed // 10) % 30, 1 + (seed // 300) % 4, t))
    nextId = nextId + 1
  end
  for p = 1, 3 do
    local printer = printers[p]
    if not queue:empty() and printer:idle(t) then
      local job = queue:take()
      local waited = t - job.since
      if waited > longest then longest = waited end
      if waited > 20 and job.copies > 1 then
        local half = job.copies // 2
        queue:add(Job.new(nextId, job.pages, job.copies - half, t))
        nextId = nextId + 1
        job.copies = half
        split = split + 1
      end
      printer:print(job, t)
    end
  end
end
local line = ""
for p = 1, 3 do line = line .. printers[p].pages .. "/" .. printers[p].jobs .. " " end
print(line .. split .. " " .. longest .. " " .. queue:length())
