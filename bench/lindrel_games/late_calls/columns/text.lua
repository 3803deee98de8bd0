-- Columns: 6,000 report rows, each cell aligned by a function and joined by a sheet's method.
local function align(text, width, fill, right)
  while #text < width do
    if right then text = fill .. text else text = text .. fill end
  end
  return text
end
local sheet = { rule = "|", cells = 0 }
local function cell(s, text, width)
  s.cells = s.cells + 1
  return align(text, width, " ", false) .. s.rule
end
local cities = "Oslo,Lima,Quito,Hanoi,Perth,Cairo,Bern,"
local seed = 314
local total, check = 0, 0
for i = 0, 5999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local pick = (seed >> 5) % 7
  local from = 1
  for j = 1, pick do from = string.find(cities, ",", from, true) + 1 end
  local city = string.sub(cities, from, string.find(cities, ",", from, true) - 1)
  local count = align(tostring((seed >> 9) % 5000), 6, "0", true)
  local line = cell(sheet, city, 8) .. cell(sheet, count, 7) .. align(tostring(seed % 97), 4, ".", true)
  total = total + #line
  check = (check * 17 + string.byte(line, 4) + string.byte(line, 12) + string.byte(line, 20)) % 1000003
end
print(total .. " " .. check .. " " .. sheet.cells)
