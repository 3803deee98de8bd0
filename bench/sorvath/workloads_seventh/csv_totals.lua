-- Generated CSV rows (region, product, quantity, price) split into lines and fields; the
-- amount summed per region and product in a table, the largest total and the rows per region.
local regions = {[0] = "north", "south", "east", "west", "centre"}
local products = {[0] = "apples", "pears", "plums", "figs", "limes", "dates", "kiwis"}
local parts = {}
local seed = 3
for i = 0, 29999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local q = 1 + (seed // 8) % 20
  local cents = 50 + (seed // 256) % 450
  local pad = ""
  if cents % 100 < 10 then pad = "0" end
  parts[#parts + 1] = regions[seed % 5] .. "," .. products[(seed // 5) % 7] .. "," .. q .. "," .. (cents // 100) .. "." .. pad .. (cents % 100) .. "\n"
end
local all = table.concat(parts)
local totals, order = {}, {}
local rows = {}
for line in string.gmatch(all, "[^\n]+") do
  local f = {}
  for field in string.gmatch(line, "[^,]+") do f[#f + 1] = field end
  local key = f[1] .. "/" .. f[2]
  local amount = math.tointeger(tonumber(f[3])) * tonumber(f[4])
  local had = totals[key]
  local sum = amount
  if had ~= nil then sum = sum + had else order[#order + 1] = key end
  totals[key] = sum
  rows[f[1]] = (rows[f[1]] or 0) + 1
end
local best, bestSum = "", 0
for _, key in ipairs(order) do
  local s = totals[key]
  if s > bestSum then bestSum = s; best = key end
end
print(best .. ":" .. math.floor(bestSum * 100 + 0.5) .. ":" .. #order .. ":" .. rows["east"])
