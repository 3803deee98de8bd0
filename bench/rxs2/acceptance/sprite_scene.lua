-- A game scene's sprites: each frame every sprite moves by its velocity and bounces off the
-- edges, one past its life is let go of and a new one (now and then two, while the scene holds
-- fewer than 400) takes its place, and sprites near the moving player are counted by kind in a
-- table; 600 frames.
local Sprite = {}
Sprite.__index = Sprite
function Sprite.new(px, py, vx, vy, l, k)
  return setmetatable({x = px, y = py, dx = vx, dy = vy, life = l, kind = k}, Sprite)
end
function Sprite:step(w, h)
  self.x = self.x + self.dx
  self.y = self.y + self.dy
  if self.x < 0 or self.x >= w then self.dx = -self.dx; self.x = self.x + self.dx * 2 end
  if self.y < 0 or self.y >= h then self.dy = -self.dy; self.y = self.y + self.dy * 2 end
  self.life = self.life - 1
  return self.life > 0
end
function Sprite:near(px, py)
  local ex, ey = self.x - px, self.y - py
  return ex * ex + ey * ey < 400
end
local kinds = {'coin', 'gem', 'bat', 'key'}
local seed = 21
local function rnd(n)
  seed = (seed * 1103515245 + 12345) % 2147483648
  return seed % n
end
local function spawn()
  local px, py = rnd(640), rnd(480)
  local vx, vy = rnd(9) - 4, rnd(9) - 4
  local l = 20 + rnd(80)
  local k = kinds[rnd(4) + 1]
  return Sprite.new(px, py, vx, vy, l, k)
end
local sprites = {}
for i = 1, 300 do sprites[#sprites + 1] = spawn() end
local hits = {}
for k = 1, #kinds do hits[kinds[k]] = 0 end
local made, px, py = 300, 320, 240
for frame = 0, 599 do
  px = (px + 3) % 640
  py = (py + 2) % 480
  local alive = {}
  for i = 1, #sprites do
    local s = sprites[i]
    if s:step(640, 480) then
      alive[#alive + 1] = s
      if s:near(px, py) then hits[s.kind] = hits[s.kind] + 1 end
    else
      alive[#alive + 1] = spawn()
      made = made + 1
      if rnd(3) == 0 and #sprites < 400 then
        alive[#alive + 1] = spawn()
        made = made + 1
      end
    end
  end
  sprites = alive
end
local line = ''
for k = 1, #kinds do line = line .. kinds[k] .. '=' .. hits[kinds[k]] .. ' ' end
print(line .. made .. ' ' .. #sprites)
