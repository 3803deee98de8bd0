-- An inventory of 3,000 items (objects with methods) kept in a table by their code; 150,000
-- stock movements looked up by code, refused when the stock would go below zero; then the value
-- and the units per category summed in tables, and the most valuable category.
local Item = {}
Item.__index = Item
function Item.new(c, k, u, p) return setmetatable({code = c, category = k, units = u, cost = p, moves = 0}, Item) end
function Item:move(delta)
  if self.units + delta < 0 then return false end
  self.units = self.units + delta
  self.moves = self.moves + 1
  return true
end
function Item:value() return self.units * self.cost end
local categories = {[0] = "tools", "paint", "garden", "lighting", "plumbing", "timber"}
local stock, order = {}, {}
local seed = 13
for i = 0, 2999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local code = "SKU" .. (10000 + i * 7)
  stock[code] = Item.new(code, categories[seed % 6], 20 + seed % 80, 0.5 + (seed // 6) % 400 / 4.0)
  order[#order + 1] = code
end
local refused = 0
for m = 0, 149999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local it = stock["SKU" .. (10000 + (seed % 3000) * 7)]
  local delta = (seed // 3000) % 31 - 16
  if not it:move(delta) then refused = refused + 1 end
end
local value, units, keys = {}, {}, {}
for i = 1, #order do
  local it = stock[order[i]]
  local v = value[it.category]
  if v == nil then keys[#keys + 1] = it.category end
  local sum = it:value()
  if v ~= nil then sum = sum + v end
  value[it.category] = sum
  units[it.category] = (units[it.category] or 0) + it.units
end
local best, bestValue = "", 0
for k = 1, #keys do
  local v = value[keys[k]]
  if v > bestValue then bestValue = v; best = keys[k] end
end
print(best .. ":" .. math.floor(bestValue * 100 + 0.5) .. ":" .. refused .. ":" .. units["paint"] .. ":" .. stock["SKU10007"].moves)
