local Product = {}
Product.__index = Product
function Product.new(n, c, p, s) return setmetatable({name = n, category = c, price = p, stock = s, sold = 0}, Product) end
function Product:take(q) if q > self.stock then return false end self.stock = self.stock - q self.sold = self.sold + q return true end
function Product:cost(q) local c = self.price * q if q >= 5 then c = c * 0.9 end return c end
function Product:restock(q) self.stock = self.stock + q end
local categories = {[0] = "food", "tools", "toys", "books"}
local items = {}
for i = 0, 39 do items[i] = Product.new("item" .. i, categories[i % 4], 1.5 + (i % 7) * 2.25, 50 + i) end
local revenue = {}
for c = 0, 3 do revenue[categories[c]] = 0.0 end
local seed, refused, total = 99, 0, 0.0
for o = 0, 199999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local p = items[seed % 40]
  local q = 1 + (seed // 40) % 8
  if p:take(q) then
    local c = p:cost(q)
    total = total + c
    revenue[p.category] = revenue[p.category] + c
  else
    refused = refused + 1
    p:restock(100)
  end
end
local best = 0
for i = 1, 39 do if items[i].sold > items[best].sold then best = i end end
print(refused .. ":" .. items[best].name .. ":" .. math.floor(total * 100) .. ":" .. math.floor(revenue["toys"] * 100))
