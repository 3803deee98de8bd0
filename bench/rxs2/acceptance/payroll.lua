-- A payroll: 2,000 worker objects made by a constructor, each of five departments; for 100
-- weeks every worker works hours drawn from a generator, its method adding them to its own
-- fields and giving the week's pay, which a table sums by the department's name; each week's
-- best earner (ties to the odd hours worked) is found by walking the staff and counted.
local Worker = {}
Worker.__index = Worker
function Worker.new(d, r)
  return setmetatable({dept = d, rate = r, hours = 0, overtime = 0, pay = 0, best = 0}, Worker)
end
function Worker:work(h)
  self.hours = self.hours + h
  local extra = h > 40 and h - 40 or 0
  self.overtime = self.overtime + extra
  local earned = h * self.rate + extra * self.rate // 2
  self.pay = self.pay + earned
  return earned
end
local names = {[0] = 'stores', 'kitchen', 'floor', 'office', 'yard'}
local seed = 3
local function next(n) seed = (seed * 1103515245 + 12345) % 2147483648; return (seed >> 8) % n end
local staff = {}
for i = 0, 1999 do staff[i] = Worker.new(names[i % 5], 12 + next(9)) end
local byDept = {}
for d = 0, 4 do byDept[names[d]] = 0 end
local topPay = 0
for week = 0, 99 do
  local bestScore, bestPay, best = -1, 0, nil
  for i = 0, 1999 do
    local w = staff[i]
    local earned = w:work(30 + next(16))
    byDept[w.dept] = byDept[w.dept] + earned
    local score = earned * 8 + w.hours % 8
    if score > bestScore then bestScore = score; bestPay = earned; best = w end
  end
  best.best = best.best + 1
  topPay = topPay + bestPay
end
local winners, overtime = 0, 0
for i = 0, 1999 do
  if staff[i].best > 0 then winners = winners + 1 end
  overtime = overtime + staff[i].overtime
end
local line = ''
for d = 0, 4 do line = line .. names[d] .. '=' .. byDept[names[d]] .. ' ' end
print(line .. topPay .. ' ' .. winners .. ' ' .. overtime)
