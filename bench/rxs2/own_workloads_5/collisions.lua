-- Collision checks among 160 discs in a box: each step every pair is tested by a function that
-- reads both discs' members, touching pairs trade their speeds through a method, and every disc
-- then moves by its own method; 80 steps.
local Disc = {}
Disc.__index = Disc
function Disc.new(a, b, c, d, e) return setmetatable({x = a, y = b, vx = c, vy = d, r = e, hits = 0}, Disc) end
function Disc:move(w, h)
  self.x = self.x + self.vx; self.y = self.y + self.vy
  if self.x < self.r or self.x > w - self.r then self.vx = -self.vx end
  if self.y < self.r or self.y > h - self.r then self.vy = -self.vy end
end
function Disc:trade(o)
  local t = self.vx; self.vx = o.vx; o.vx = t; t = self.vy; self.vy = o.vy; o.vy = t
  self.hits = self.hits + 1; o.hits = o.hits + 1
end
local function touching(a, b)
  local dx, dy, s = a.x - b.x, a.y - b.y, a.r + b.r
  return dx * dx + dy * dy < s * s
end
local seed = 11
local function rand(n) seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n end
local discs = {}
for i = 0, 159 do
  discs[#discs + 1] = Disc.new(10 + rand(380), 10 + rand(380), rand(7) - 3, rand(7) - 3, 3 + rand(4))
end
local contacts = 0
for step = 0, 79 do
  for i = 1, #discs do
    local a = discs[i]
    for j = i + 1, #discs do
      local b = discs[j]
      if touching(a, b) then a:trade(b); contacts = contacts + 1 end
    end
  end
  for i = 1, #discs do discs[i]:move(400, 400) end
end
local most = 0
for i = 1, #discs do if discs[i].hits > most then most = discs[i].hits end end
print(contacts .. ' ' .. most)
