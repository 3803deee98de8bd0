-- A warehouse of shelves of named items (as warehouse.cm).
local Item = {}
Item.__index = Item
function Item.new(name, weight) return setmetatable({name = name, weight = weight, picks = 0}, Item) end
local Shelf = {}
Shelf.__index = Shelf
function Shelf.new() return setmetatable({items = {}, load = 0}, Shelf) end
function Shelf:put(k, it) self.items[k] = it; self.load = self.load + it.weight end
local Log = {}
Log.__index = Log
function Log.new() return setmetatable({lines = 0, letters = 0, remarks = 0}, Log) end
function Log:note(name, remark)
  self.lines = self.lines + 1
  self.letters = self.letters + #name
  if remark ~= nil then self.remarks = self.remarks + #remark end
end
local function labelOf(dock, id)
  if dock == nil then return id % 97 end
  return #dock * 1000 + id % 97
end
local syllables = {[0] = "ka", "lo", "mi", "ren", "su", "ta", "vo", "zen"}
local shelves = {}
for s = 0, 11 do
  local shelf = Shelf.new()
  for k = 0, 15 do
    shelf:put(k, Item.new(syllables[(s + k) % 8] .. syllables[(s * k) % 8] .. "-" .. k, (s * 7 + k * 3) % 50 + 1))
  end
  shelves[s] = shelf
end
local log = Log.new()
local front = shelves[0]
local seed = 7
local labels = 0
for m = 0, 199999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local shelf = shelves[seed % 12]
  local it = shelf.items[(seed // 12) % 16]
  it.picks = it.picks + 1
  if it.weight > 40 then log:note(it.name, "heavy") else log:note(it.name, nil) end
  if it.weight < 5 then
    it.weight = it.weight + 10
    shelf.load = shelf.load + 10
  end
  front.items[m % 16].weight = front.items[m % 16].weight % 50 + 1
  if m % 3 == 0 then labels = labels + labelOf("dock" .. m % 4, m) else labels = labels + labelOf(nil, m) end
end
local load, picks = 0, 0
for s = 0, 11 do
  load = load + shelves[s].load
  for k = 0, 15 do picks = picks + shelves[s].items[k].picks * (k + 1) end
end
return log.lines .. ":" .. log.letters .. ":" .. log.remarks .. ":" .. labels .. ":" .. load .. ":" .. picks .. ":" .. front.items[5].weight
