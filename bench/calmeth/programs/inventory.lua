-- A shop of 500 items, a quarter of them on sale at a price of their own: 400,000 orders taken
-- from stock, an item restocked when an order cannot be met.
local Item = {}
Item.__index = Item
function Item.new(id, stock) return setmetatable({id = id, stock = stock, sold = 0}, Item) end
function Item:price() return 10 + self.id % 7 end
function Item:take(n)
  if n > self.stock then return false end
  self.stock = self.stock - n
  self.sold = self.sold + n
  return true
end
function Item:restock(n) self.stock = self.stock + n end
local SaleItem = setmetatable({}, {__index = Item})
SaleItem.__index = SaleItem
function SaleItem.new(id, stock) return setmetatable({id = id, stock = stock, sold = 0}, SaleItem) end
function SaleItem:price() return (10 + self.id % 7) // 2 + 1 end
local count = 500
local items = {}
for i = 0, count - 1 do
  if i % 4 == 0 then
    items[i] = SaleItem.new(i, 20)
  else
    items[i] = Item.new(i, 20)
  end
end
local seed = 42
local revenue, missed = 0, 0
for order = 0, 399999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local item = items[seed % count]
  local n = seed // 1000 % 5 + 1
  if item:take(n) then
    revenue = revenue + n * item:price()
  else
    missed = missed + 1
    item:restock(30)
  end
end
local sold = 0
for i = 0, count - 1 do sold = sold + items[i].sold end
return revenue .. ":" .. missed .. ":" .. sold
