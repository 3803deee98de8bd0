-- A shop's item table: 4,000 items named "item/K/N" priced in a table, entered in a catalogue's
-- scrambled order; 150,000 basket lines read their price by the item's name kept in an array,
-- then every tenth item repriced by name and the table walked in key order.
local prices = {}
local names = {}
for i = 0, 3999 do
  local n = (i * 2749) % 4000
  local name = "item/" .. (n % 16) .. "/" .. n
  names[i] = name
  prices[name] = 10 + n % 90
end
local total = 0
local seed = 7
for i = 0, 149999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  total = (total + prices[names[(seed >> 8) % 4000]]) % 1000003
end
for i = 0, 3999, 10 do
  prices[names[i]] = prices[names[i]] + 5
end
local keys = {}
for k in pairs(prices) do keys[#keys + 1] = k end
table.sort(keys)
local walk = 0
for i, key in ipairs(keys) do
  walk = (walk + prices[key] * ((i - 1) % 11)) % 1000003
end
print(total .. " " .. walk .. " " .. #keys)
