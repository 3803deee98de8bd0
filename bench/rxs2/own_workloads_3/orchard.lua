-- An orchard: a 40 x 40 grid of tree objects (an Array of row Arrays), each season every tree
-- grows its fruit by its own method from its age and the rain; 12 pickers walk their rows and
-- take what a tree gives from its pick method, emptying their baskets as they fill and at
-- the row's end. 200 seasons; the yield per kind of tree counted in an Array at the top level.
local Tree = {}
Tree.__index = Tree
function Tree.new(k, a) return setmetatable({kind = k, age = a, fruit = 0, picked = 0}, Tree) end
function Tree:grow(rain)
  self.age = self.age + 1
  local gain = (self.age < 8 and self.age or 8) * (rain + self.kind) // 4
  if self.fruit + gain > 60 then self.fruit = 60 else self.fruit = self.fruit + gain end
end
function Tree:pick(room)
  local taken = self.fruit < room and self.fruit or room
  self.fruit = self.fruit - taken
  self.picked = self.picked + taken
  return taken
end
local Picker = {}
Picker.__index = Picker
function Picker.new(r, c) return setmetatable({row = r, col = 0, basket = 0, capacity = c, emptied = 0}, Picker) end
function Picker:walk(grid, width)
  local line = grid[self.row]
  while self.col < width do
    local tree = line[self.col]
    self.basket = self.basket + tree:pick(self.capacity - self.basket)
    if self.basket == self.capacity then self.emptied = self.emptied + self.basket; self.basket = 0; return end
    self.col = self.col + 1
  end
  self.emptied = self.emptied + self.basket
  self.basket = 0
  self.col = 0
end
function Picker:unload() local b = self.basket; self.emptied = self.emptied + b; self.basket = 0; return b end
local size = 40
local grid = {}
for r = 0, size - 1 do
  local line = {}
  for c = 0, size - 1 do line[c] = Tree.new((r * 7 + c * 3) % 4, (r + c) % 10) end
  grid[r] = line
end
local pickers = {}
for i = 0, 11 do pickers[i] = Picker.new(i * 3, 30 + i * 5) end
local seed = 7
local byKind = {[0] = 0, 0, 0, 0}
for season = 0, 199 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local rain = seed % 5
  for r = 0, size - 1 do
    local line = grid[r]
    for c = 0, size - 1 do line[c]:grow(rain) end
  end
  for round = 0, 19 do
    for i = 0, 11 do pickers[i]:walk(grid, size) end
  end
  for i = 0, 11 do pickers[i].row = (pickers[i].row + 1) % size end
end
local total = 0
for i = 0, 11 do local e = pickers[i].emptied; total = total + e + pickers[i]:unload() end
for r = 0, size - 1 do
  for c = 0, size - 1 do
    local t = grid[r][c]
    byKind[t.kind] = byKind[t.kind] + t.picked
  end
end
print(total .. ' ' .. byKind[0] .. ' ' .. byKind[1] .. ' ' .. byKind[2] .. ' ' .. byKind[3])
