-- A price list of 12,000 rows laid out in columns: each name made of syllables and padded with
-- spaces to 14 characters, the quantity right-aligned in 5, the price written as "123.45"; the
-- lines measured and summed by some of their characters, the names starting with "mo" counted.
local syllables = "mo,ka,ri,te,su,na,lo,pe,"
local seed = 99
local sum, widest, starting = 0, 0, 0
for i = 0, 11999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local name = ""
  local parts = 2 + (seed >> 10) % 3
  for k = 0, parts - 1 do
    local at = ((seed >> (3 * k)) % 8) * 3
    name = name .. string.sub(syllables, at + 1, at + 2)
  end
  local line = name
  while #line < 14 do
    line = line .. " "
  end
  local quantity = tostring((seed >> 16) % 500)
  while #quantity < 5 do
    quantity = " " .. quantity
  end
  line = line .. quantity
  local cents = (seed >> 6) % 100000
  local fraction = tostring(cents % 100)
  if #fraction < 2 then
    fraction = "0" .. fraction
  end
  line = line .. " " .. (cents // 100) .. "." .. fraction
  if #line > widest then widest = #line end
  if string.sub(name, 1, 2) == "mo" then starting = starting + 1 end
  sum = (sum * 7 + #line + string.byte(line, 15) + string.byte(line, #line)) % 1000003
end
print(sum .. " " .. widest .. " " .. starting)
