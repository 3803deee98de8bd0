-- A warehouse's 90,000 orders, the same as warehouse.sv.
local Item = {}
Item.__index = Item
function Item.new(n, r) return setmetatable({name = n, stock = 20, row = r, picked = 0}, Item) end
function Item:enough(q) return self.stock >= q end
function Item:take(q) self.stock = self.stock - q; self.picked = self.picked + q end
local items = {}
for k = 0, 59 do items["item" .. k] = Item.new("item" .. k, k % 8) end
local backOrders = {}
local perRow = {0, 0, 0, 0, 0, 0, 0, 0}
local seed = 29
local shipped, shortOrders = 0, 0
for order = 0, 89999 do
  if order % 500 == 499 then
    for b = 1, #backOrders do
      local back = items[backOrders[b]]
      back.stock = back.stock + 3
    end
    backOrders = {}
  end
  seed = (seed * 1103515245 + 12345) % 2147483648
  local it = items["item" .. (seed % 60)]
  local q = 1 + (seed // 60) % 4
  if not it:enough(q) then
    shortOrders = shortOrders + 1
    backOrders[#backOrders + 1] = it.name
  else
    it:take(q)
    perRow[it.row + 1] = perRow[it.row + 1] + q
    shipped = shipped + q
  end
end
local best = 0
for r = 1, 7 do if perRow[r + 1] > perRow[best + 1] then best = r end end
local first = items["item0"]
print(shipped .. ":" .. shortOrders .. ":" .. #backOrders .. ":" .. best .. ":" .. perRow[best + 1] .. ":" ..
         first.picked)
