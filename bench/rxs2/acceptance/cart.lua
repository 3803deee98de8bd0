-- Shopping carts: item objects read through small getter methods, each cart's total worked
-- out by a method that calls them, a coupon rule by a top-level function.
local Item = {}
Item.__index = Item
function Item.new(n, p, q) return setmetatable({name = n, price = p, quantity = q}, Item) end
function Item:getPrice() return self.price end
function Item:getQuantity() return self.quantity end
function Item:setPrice(p) self.price = p end
function Item:lineTotal() return self:getPrice() * self:getQuantity() end
local Cart = {}
Cart.__index = Cart
function Cart.new(o) return setmetatable({items = {}, owner = o}, Cart) end
function Cart:add(item) self.items[#self.items + 1] = item end
function Cart:total()
  local sum = 0
  local items = self.items
  for i = 1, #items do sum = sum + items[i]:lineTotal() end
  return sum
end
function Cart:dearest()
  local items = self.items
  local best = items[1]
  for i = 2, #items do if items[i]:getPrice() > best:getPrice() then best = items[i] end end
  return best
end
local function coupon(total, day)
  if total > 50000 then return total // 10 end
  if day % 7 == 0 then return total // 20 end
  return 0
end
local seed = 3
local function next_(n)
  seed = (seed * 1103515245 + 12345) % 2147483648
  return seed % n
end
local carts = {}
for c = 0, 399 do
  local cart = Cart.new('owner' .. c)
  for k = 0, 24 do cart:add(Item.new('item' .. k, 100 + next_(900), 1 + next_(5))) end
  carts[#carts + 1] = cart
end
local paid, dearSum = 0, 0
for day = 0, 119 do
  for c = 1, #carts do
    local cart = carts[c]
    local t = cart:total()
    paid = paid + t - coupon(t, day)
    local d = cart:dearest()
    dearSum = dearSum + d:getPrice()
    d:setPrice(d:getPrice() - d:getPrice() // 8)
  end
end
print(paid .. ' ' .. dearSum)
