-- Orders: 25,000 passes, each filling an order table of its own, checked against the stock.
local function total(o) return o.qty * o.price end
local stock = {}
for k = 0, 7 do stock[k] = 50 end
local seed = 31
local revenue, refused = 0, 0
for i = 0, 24999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local o = { item = 0, qty = 0, price = 0 }
  o.item = (seed >> 3) % 8
  o.qty = (seed >> 9) % 12 + 1
  o.price = 100 + (seed >> 15) % 900
  if stock[o.item] >= o.qty then
    stock[o.item] = stock[o.item] - o.qty
    revenue = (revenue + total(o)) % 1000000007
  else
    refused = refused + 1
    stock[o.item] = stock[o.item] + 40
  end
end
local left = 0
for k = 0, 7 do left = left + stock[k] end
print(revenue .. " " .. refused .. " " .. left)
