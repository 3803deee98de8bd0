-- A shop's inventory: 2,000 items made by a constructor, 200,000 orders restocking and selling
-- through methods, then the stock's value and the dearest item.
local Item = {}
Item.__index = Item
function Item.new(c, p)
  local self = setmetatable({}, Item)
  self.code = c; self.price = p; self.stock = 10; self.sold = 0
  return self
end
function Item:sell(n)
  if n > self.stock then return 0 end
  self.stock = self.stock - n; self.sold = self.sold + n
  return n * self.price
end
function Item:restock(n) self.stock = self.stock + n end
function Item:value() return self.stock * self.price end
local items = {}
local seed = 99
for i = 0, 1999 do
  seed = (seed * 214013 + 2531011) % 4294967296
  items[i] = Item.new('i' .. i, 1 + seed % 500)
end
local revenue, refused = 0, 0
for k = 0, 199999 do
  seed = (seed * 214013 + 2531011) % 4294967296
  local item = items[seed % 2000]
  if seed % 7 == 0 then item:restock(5)
  else
    local got = item:sell(1 + seed % 4)
    if got == 0 then refused = refused + 1 end
    revenue = revenue + got
  end
end
local value, best = 0, items[0]
for i = 0, 1999 do
  value = value + items[i]:value()
  if items[i].sold * items[i].price > best.sold * best.price then best = items[i] end
end
print(revenue .. ' ' .. refused .. ' ' .. value .. ' ' .. best.code)
