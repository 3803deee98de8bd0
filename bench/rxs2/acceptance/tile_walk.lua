-- Walkers on a 64 x 64 map of tile objects, each made by a constructor with its cost and gold:
-- 40 walker objects take 5,000 steps each, a method choosing the cheaper of the tiles to the
-- right and below, paying its cost, counting its visit and picking up its gold; every 500
-- steps some tiles get gold again.
local Tile = {}
Tile.__index = Tile
function Tile.new(c, g) return setmetatable({cost = c, gold = g, visits = 0}, Tile) end
local Walker = {}
Walker.__index = Walker
function Walker.new(a, b) return setmetatable({x = a, y = b, spent = 0, purse = 0}, Walker) end
function Walker:step(map, side)
  local right, down = map[self.y * side + (self.x + 1) % side], map[(self.y + 1) % side * side + self.x]
  if right.cost <= down.cost then self.x = (self.x + 1) % side
  else self.y = (self.y + 1) % side end
  local t = map[self.y * side + self.x]
  self.spent = self.spent + t.cost
  t.visits = t.visits + 1
  if t.gold > 0 then self.purse = self.purse + t.gold; t.gold = 0 end
end
local side, seed = 64, 9
local map = {}
for i = 0, side * side - 1 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  map[i] = Tile.new(1 + seed % 9, seed % 13 == 0 and 5 or 0)
end
local walkers = {}
for k = 0, 39 do walkers[k] = Walker.new(k * 7 % side, k * 13 % side) end
for s = 0, 4999 do
  for k = 0, 39 do walkers[k]:step(map, side) end
  if s % 500 == 0 then for i = 0, side * side - 1, 97 do map[i].gold = map[i].gold + 3 end end
end
local spent, purse, most = 0, 0, 0
for k = 0, 39 do spent = spent + walkers[k].spent; purse = purse + walkers[k].purse end
for i = 0, side * side - 1 do if map[i].visits > most then most = map[i].visits end end
print(spent .. ' ' .. purse .. ' ' .. most)
