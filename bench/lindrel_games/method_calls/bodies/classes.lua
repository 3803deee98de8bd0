-- Bodies in a box: 48 body tables with a position and a velocity, 500 frames, each body stepped
-- by its method and bounced off the walls by another; every tenth frame the bodies' energies
-- summed into a checksum.
local Body = {}
Body.__index = Body
function Body:Place(seed)
  self.x = seed % 1000
  self.y = (seed >> 10) % 1000
  self.vx = (seed >> 3) % 13 - 6
  self.vy = (seed >> 7) % 11 - 5
end
function Body:Step(dt)
  self.x = self.x + self.vx * dt
  self.y = self.y + self.vy * dt
end
function Body:Bounce(width, height)
  local hits = 0
  if self.x < 0 or self.x >= width then
    self.vx = 0 - self.vx
    self.x = self.x + self.vx * 2
    hits = hits + 1
  end
  if self.y < 0 or self.y >= height then
    self.vy = 0 - self.vy
    self.y = self.y + self.vy * 2
    hits = hits + 1
  end
  return hits
end
function Body:Energy() return self.vx * self.vx + self.vy * self.vy end
local bodies = {}
local seed = 7
for n = 0, 47 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  bodies[n] = setmetatable({x = 0, y = 0, vx = 0, vy = 0}, Body)
  bodies[n]:Place(seed)
end
local hits, check = 0, 0
for frame = 0, 499 do
  for n = 0, 47 do
    bodies[n]:Step(3)
    hits = hits + bodies[n]:Bounce(1000, 1000)
  end
  if frame % 10 == 0 then
    for n = 0, 47 do
      check = (check * 7 + bodies[n]:Energy() + bodies[n].x) % 1000003
    end
  end
end
print(hits .. " " .. check)
