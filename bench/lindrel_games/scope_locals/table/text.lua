-- A text table: 8,000 rows, each made as a row table of its own and formatted into columns.
local names = "bolt,nut,washer,gear,spring,cog,"
local function pad(s, width, right)
  while #s < width do
    if right then s = " " .. s else s = s .. " " end
  end
  return s
end
local function line_of(r)
  return pad(r.name, 8, false) .. "|" .. pad(tostring(r.qty), 5, true) .. "|" .. pad(tostring(r.qty * r.price), 9, true)
end
local seed = 5
local total, check = 0, 0
for i = 0, 7999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local r = { name = "", qty = 0, price = 0 }
  local pick = (seed >> 6) % 6
  local from = 0
  for j = 1, pick do from = string.find(names, ",", from + 1, true) end
  local comma = string.find(names, ",", from + 1, true)
  r.name = string.sub(names, from + 1, comma - 1)
  r.qty = (seed >> 11) % 200
  r.price = 5 + (seed >> 19) % 95
  local line = line_of(r)
  total = total + #line
  check = (check * 31 + string.byte(line, 13) + string.byte(line, 21)) % 1000003
end
print(total .. " " .. check)
