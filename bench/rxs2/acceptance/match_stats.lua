-- A match's statistics: 40 fighter objects whose methods record what happens to them (hits
-- taken and dealt, heals, moves to a new square, knock-outs), each event also counted by a
-- top-level function; 400,000 events drawn from a seeded generator, then a table of the
-- fighters ordered by their points.
local Fighter = {}
Fighter.__index = Fighter
function Fighter.new(n)
  return setmetatable({name = n, hp = 100, dealt = 0, taken = 0, heals = 0, kos = 0, x = 0, y = 0, moves = 0}, Fighter)
end
function Fighter:hit(damage) self.dealt = self.dealt + damage end
function Fighter:hurt(damage) self.hp = self.hp - damage; self.taken = self.taken + damage end
function Fighter:heal(amount) self.hp = self.hp + amount; self.heals = self.heals + 1 end
function Fighter:moveTo(nx, ny) self.x = nx; self.y = ny; self.moves = self.moves + 1 end
function Fighter:knockOut() self.kos = self.kos + 1; self.hp = 100 end
function Fighter:points() return self.dealt * 3 + self.kos * 50 - self.taken + self.heals end
local events = {[0] = 0, 0, 0, 0, 0}
local function count(kind) events[kind] = events[kind] + 1 end
local fighters = {}
for i = 0, 39 do fighters[i] = Fighter.new('f' .. i) end
local seed = 5
for e = 0, 399999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local a, kind = fighters[seed % 40], (seed >> 8) % 4
  if kind == 0 then
    local b, damage = fighters[(seed >> 12) % 40], 1 + (seed >> 16) % 20
    a:hit(damage)
    b:hurt(damage)
    if b.hp <= 0 then b:knockOut(); count(4) end
  elseif kind == 1 then
    a:heal(1 + (seed >> 12) % 10)
  else
    a:moveTo((seed >> 12) % 32, (seed >> 17) % 32)
  end
  count(kind)
end
local order = {}
for i = 0, 39 do order[i] = fighters[i] end
for i = 1, 39 do
  local f = order[i]
  local p, j = f:points(), i - 1
  while j >= 0 and order[j]:points() < p do order[j + 1] = order[j]; j = j - 1 end
  order[j + 1] = f
end
local parts = {}
for i = 0, 4 do parts[#parts + 1] = order[i].name .. ':' .. order[i]:points() .. ' ' end
local table_text = table.concat(parts)
local spots = 0
for i = 0, 39 do spots = spots + fighters[i].x * 32 + fighters[i].y + fighters[i].moves end
print(table_text .. events[0] .. ',' .. events[1] .. ',' .. events[2] .. ',' .. events[3] .. ',' .. events[4] .. ' ' .. spots)
