-- A sales report: 60,000 generated sales of 40 products in 8 regions totalled in tables keyed
-- by text, then a report of a line per region and product built and measured.
local products, regions = {}, {'north', 'south', 'east', 'west', 'coast', 'hills', 'plain', 'city'}
for i = 0, 39 do products[#products + 1] = 'item' .. (100 + i) end
local byRegion, byProduct = {}, {}
local seed = 11
for s = 0, 59999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local p = products[seed % 40 + 1]
  local r = regions[(seed >> 6) % 8 + 1]
  local amount = (seed >> 10) % 500
  local key = r .. '/' .. p
  if byRegion[key] == nil then byRegion[key] = amount
  else byRegion[key] = byRegion[key] + amount end
  if byProduct[p] == nil then byProduct[p] = amount
  else byProduct[p] = byProduct[p] + amount end
end
local length, lines, best = 0, 0, 0
for round = 0, 4 do
  for r = 1, #regions do
    local parts = {regions[r] .. ':'}
    for i = 1, #products do
      local v = byRegion[regions[r] .. '/' .. products[i]]
      if v == nil then v = 0 end
      parts[#parts + 1] = ' ' .. products[i] .. '=' .. v
      if v > best then best = v end
    end
    local line = table.concat(parts)
    length = length + #line
    lines = lines + 1
  end
end
local total = 0
for i = 1, #products do total = total + byProduct[products[i]] end
print(lines .. ' ' .. length .. ' ' .. best .. ' ' .. total)
