-- Shop invoices: a catalog of 200 products in a table keyed by code strings ('K-104') and a
-- discount for each category in another; 3,000 orders of 12 lines each, every line priced by a
-- function handed both tables, the line's code (a string made apart from the catalog's own)
-- and its quantity, and written out by a function that builds the line's string.
local function Product(c, k, p) return {code = c, category = k, price = p, sold = 0} end
local function lineTotal(catalog, discounts, code, qty)
  local p = catalog[code]
  p.sold = p.sold + qty
  local d = discounts[p.category]
  return (p.price * qty * (100 - d)) // 100
end
local function lineText(code, qty, total)
  return code .. ' x' .. qty .. ' = ' .. total
end
local catalog, discounts, categories = {}, {}, {'food', 'tools', 'toys', 'books', 'garden'}
for c = 0, #categories - 1 do discounts[categories[c + 1]] = c * 3 end
local seed = 17
for i = 0, 199 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local code = 'K-' .. (100 + i)
  catalog[code] = Product(code, categories[seed % 5 + 1], 50 + seed % 950)
end
local grand, chars = 0, 0
for o = 0, 2999 do
  local sum, text = 0, ''
  for l = 0, 11 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    local code = 'K-' .. (100 + seed % 200)
    local qty = 1 + (seed >> 9) % 5
    local t = lineTotal(catalog, discounts, code, qty)
    sum = sum + t
    text = text .. lineText(code, qty, t) .. ';'
  end
  grand = (grand + sum) % 1000000007
  chars = chars + #text
end
local sold = 0
for i = 0, 199 do sold = sold + catalog['K-' .. (100 + i)].sold * (i + 1) end
print(grand .. ' ' .. chars .. ' ' .. sold)
