-- Dates: 20,000 dates written as year-month-day with two-digit months and days, each turned
-- into day/month/year; the ones in March counted, the lengths summed, a check over the
-- rewritten dates' digits.
local function two_digits(n)
  if n < 10 then return "0" .. n end
  return tostring(n)
end
local seed, march, total, check = 99, 0, 0, 0
for i = 0, 19999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local year = 1990 + (seed >> 8) % 40
  local month = 1 + (seed >> 14) % 12
  local day = 1 + (seed >> 4) % 28
  local written = year .. "-" .. two_digits(month) .. "-" .. two_digits(day)
  local turned = written:sub(9, 10) .. "/" .. written:sub(6, 7) .. "/" .. written:sub(1, 4)
  if turned:sub(4, 5) == "03" then march = march + 1 end
  total = total + #turned
  check = (check * 7 + turned:byte(1) + turned:byte(5) + turned:byte(10)) % 1000003
end
print(march .. " " .. total .. " " .. check)
