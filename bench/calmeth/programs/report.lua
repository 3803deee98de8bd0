-- 20,000 sales records written as report lines (the same program as report.cm).
local items = {"tea", "coffee beans", "rice", "olive oil", "bread", "chocolate bar"}
local categories = {"drinks", "pantry", "sweets"}
local totals = {}
local widest = 0
local checksum = 0
local report = ""
for i = 0, 19999 do
  local item = items[i % 6 + 1]
  local cents = (i * 7919) % 10000 + 99
  local line = item
  while #line < 16 do line = line .. " " end
  local fraction = tostring(cents % 100)
  if #fraction < 2 then fraction = "0" .. fraction end
  line = line .. (cents // 100) .. "." .. fraction
  local category = categories[i % 3 + 1]
  if totals[category] == nil then
    totals[category] = cents
  else
    local sum = totals[category]
    totals[category] = sum + cents
  end
  if #line > widest then widest = #line end
  checksum = (checksum * 31 + string.byte(line, #line) + #line) % 1000000007
  if i % 2000 == 0 then report = report .. line .. ";" end
end
return widest .. ":" .. totals["drinks"] .. ":" .. totals["sweets"] .. ":" .. checksum .. ":" .. #report
