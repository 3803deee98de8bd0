-- Shipping labels: 15,000 labels of a number, a city and a weight in grams padded to five
-- columns; the labels' lengths summed, the ones for Rome counted, a check over one character
-- of each.
local cities = "Oslo,Lima,Kyiv,Bern,Rome,Riga,"
local seed, total, rome, check = 7, 0, 0, 0
for i = 0, 14999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local at = ((seed >> 9) % 6) * 5
  local city = cities:sub(at + 1, at + 4)
  local grams = tostring((seed >> 4) % 5000)
  while #grams < 5 do grams = " " .. grams end
  local label = "#" .. i .. " " .. city .. " " .. grams .. "g"
  total = total + #label
  if city == "Rome" then rome = rome + 1 end
  check = (check * 31 + label:byte(#label - 2)) % 1000003
end
print(total .. " " .. rome .. " " .. check)
