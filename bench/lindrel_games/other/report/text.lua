-- A sales report: 15,000 lines "name;quantity;price" built, each split at its semicolons,
-- the numbers read back and totalled, the longest name kept.
local total, quantities, longest = 0, 0, ""
for i = 0, 14999 do
  local line = "item-" .. (i % 700) .. ";" .. ((i * 13) % 40) .. ";" .. ((i * 7919) % 5000)
  local first = string.find(line, ";", 1, true)
  local second = string.find(line, ";", first + 1, true)
  local name = string.sub(line, 1, first - 1)
  local quantity = tonumber(string.sub(line, first + 1, second - 1))
  local price = tonumber(string.sub(line, second + 1))
  quantities = quantities + quantity
  total = (total + quantity * price) % 1000000007
  if #name > #longest then longest = name end
end
print((total + quantities) .. " " .. longest)
