-- Prices in cents for 20,000 items written as texts with a decimal point ("12.05"), joined
-- with ";" into lines of ten; the last digits and the lines' lengths summed, the lines counted.
local seed, sum, lines, line = 5, 0, 0, ""
for i = 0, 19999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local cents = (seed >> 6) % 100000
  local fraction = tostring(cents % 100)
  if #fraction < 2 then fraction = "0" .. fraction end
  local price = (cents // 100) .. "." .. fraction
  if #line > 0 then line = line .. ";" end
  line = line .. price
  sum = sum + price:byte(#price) - 48
  if i % 10 == 9 then
    sum = sum + #line
    lines = lines + 1
    line = ""
  end
end
print(sum .. " " .. lines)
