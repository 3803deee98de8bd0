-- Inventory: 15,000 stock lines parsed into item tables, valued with a Real markup, summed per shelf.
local shelves = "north,south,east,west,attic,"
local value = {}
local seed = 2024
local labels, longest = 0, 0
local function round(x) if x >= 0 then return math.floor(x + 0.5) else return math.ceil(x - 0.5) end end
local function item_value(it, markup) return round(it.qty * it.price * markup) end
for i = 0, 14999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local line = "sku-" .. (seed % 9973) .. ":" .. ((seed >> 8) % 40) .. "@" .. (10 + (seed >> 14) % 190)
  local it = { sku = "", qty = 0, price = 0 }
  local colon = string.find(line, ":", 1, true)
  local at = string.find(line, "@", colon, true)
  it.sku = string.sub(line, 1, colon - 1)
  local q = 0
  for k = colon + 1, at - 1 do q = q * 10 + string.byte(line, k) - 48 end
  it.qty = q
  it.price = tonumber(string.sub(line, at + 1))
  local pick = (seed >> 20) % 5
  local from = 1
  for j = 1, pick do from = string.find(shelves, ",", from, true) + 1 end
  local shelf = string.sub(shelves, from, string.find(shelves, ",", from, true) - 1)
  labels = labels + #shelf
  if #it.sku > longest then longest = #it.sku end
  local v = item_value(it, 1.25)
  value[shelf] = (value[shelf] or 0) + v
end
local report = ""
local start = 1
for t = 0, 4 do
  local stop = string.find(shelves, ",", start, true)
  report = report .. value[string.sub(shelves, start, stop - 1)] .. " "
  start = stop + 1
end
print(report .. labels .. " " .. longest)
