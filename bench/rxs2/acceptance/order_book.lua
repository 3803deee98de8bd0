-- An order book: 300,000 orders, each an object made by a constructor from its arguments and
-- constants, kept in a ring of 96 open orders; a new order fills against the one it replaces
-- when their prices cross, and each filled pair makes a trade object of its own.
local Order = {}
Order.__index = Order
function Order.new(i, s, p, q)
  return setmetatable({id = i, side = s, price = p, qty = q, filled = 0, state = 'open'}, Order)
end
function Order:left() return self.qty - self.filled end
local Trade = {}
Trade.__index = Trade
function Trade.new(b, s, p, q) return setmetatable({buy = b, sell = s, price = p, qty = q}, Trade) end
local ring = {}
for k = 0, 95 do ring[k] = Order.new(-k - 1, k % 2, 1000, 1) end
local seed, volume, value, trades, last = 11, 0, 0, 0, nil
for i = 0, 299999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local r = seed // 65536
  local o = Order.new(i, r % 2, 950 + (r // 2) % 101, 1 + (r // 7) % 17)
  local slot = (r // 3) % 96
  local old = ring[slot]
  if old.side ~= o.side and ((o.side == 0 and o.price >= old.price) or (o.side == 1 and o.price <= old.price)) then
    local q = o:left() < old:left() and o:left() or old:left()
    local t
    if o.side == 0 then t = Trade.new(o.id, old.id, old.price, q) else t = Trade.new(old.id, o.id, old.price, q) end
    o.filled = o.filled + q
    volume = volume + t.qty
    value = value + t.qty * t.price
    trades = trades + 1
    last = t
  end
  ring[slot] = o
end
print(trades .. ' ' .. volume .. ' ' .. value .. ' ' .. last.buy .. ' ' .. last.sell)
