-- Weekdays of every 13th from 1601 to 2400 and the days between 100,000 pairs of dates.
local function leap(y) return (y % 4 == 0 and y % 100 ~= 0) or y % 400 == 0 end
local function monthDays(y, m)
  if m == 2 then
    if leap(y) then return 29 end
    return 28
  elseif m == 4 or m == 6 or m == 9 or m == 11 then
    return 30
  end
  return 31
end
local function dayNumber(y, m, d)
  local yy = y - 1601
  local n = yy * 365 + yy // 4 - yy // 100 + yy // 400
  for i = 1, m - 1 do n = n + monthDays(y, i) end
  return n + d - 1
end
local fridays = {}
for m = 0, 12 do fridays[m] = 0 end
local count = 0
for y = 1601, 2400 do
  for m = 1, 12 do
    if dayNumber(y, m, 13) % 7 == 4 then
      fridays[m] = fridays[m] + 1
      count = count + 1
    end
  end
end
local seed, span = 77, 0
for i = 0, 99999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local y1 = 1601 + seed % 800
  seed = (seed * 1103515245 + 12345) % 2147483648
  local m1 = 1 + seed % 12
  seed = (seed * 1103515245 + 12345) % 2147483648
  local d1 = 1 + seed % 28
  seed = (seed * 1103515245 + 12345) % 2147483648
  local y2 = 1601 + seed % 800
  seed = (seed * 1103515245 + 12345) % 2147483648
  local m2 = 1 + seed % 12
  local a = dayNumber(y1, m1, d1)
  local b = dayNumber(y2, m2, d1)
  if a > b then span = span + a - b else span = span + b - a end
end
local check = 0
for m = 1, 12 do check = (check * 131 + fridays[m]) % 1000000007 end
return count .. ":" .. span .. ":" .. check
