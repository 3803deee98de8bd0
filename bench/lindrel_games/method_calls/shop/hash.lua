-- A shop: twelve item tables on a shelf, 40,000 orders drawn from a seed, each sold by the
-- item's method when it has the quantity, else the item restocked; the takings kept per item
-- name in a table and summed at the end.
local Item = {}
Item.__index = Item
function Item:Sell(qty)
  if qty > self.stock then return 0 end
  self.stock = self.stock - qty
  self.sold = self.sold + qty
  return qty * self.price
end
function Item:Restock(qty) self.stock = self.stock + qty end
function Item:Worth() return self.stock * self.price end
local names = "tea,rice,soap,salt,milk,eggs,nori,miso,oil,jam,flour,beans,"
local shelf = {}
local at = 1
for k = 0, 11 do
  local comma = names:find(",", at, true)
  shelf[k] = setmetatable({name = names:sub(at, comma - 1), stock = 20 + k, price = 90 + k * 15, sold = 0}, Item)
  at = comma + 1
end
local takings = {}
local seed, refused = 17, 0
for i = 0, 39999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local pick = (seed >> 4) % 12
  local qty = 1 + (seed >> 10) % 6
  local paid = shelf[pick]:Sell(qty)
  if paid == 0 then
    refused = refused + 1
    shelf[pick]:Restock(25)
  else
    local key = shelf[pick].name
    takings[key] = (takings[key] or 0) + paid
  end
end
local total, worth, units = 0, 0, 0
for k = 0, 11 do
  total = total + (takings[shelf[k].name] or 0)
  worth = worth + shelf[k]:Worth()
  units = units + shelf[k].sold
end
print(total .. " " .. worth .. " " .. units .. " " .. refused)
