-- Rows of comma-separated values "name,quantity,price,discount" made one by one and parsed at
-- their commas: the numbers read from their text, the rows' amounts summed, the rows of the
-- customers whose names start with "c1" counted and the longest name kept.
local seed, total, marked, longest = 99, 0, 0, ""
for i = 0, 19999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local row = "c" .. ((seed >> 8) % 1500) .. "," .. (1 + (seed >> 3) % 20) .. "," ..
              (50 + (seed >> 12) % 950) .. "," .. ((seed >> 20) % 30)
  local a = string.find(row, ",", 1, true)
  local b = string.find(row, ",", a + 1, true)
  local c = string.find(row, ",", b + 1, true)
  local name = string.sub(row, 1, a - 1)
  local quantity = tonumber(string.sub(row, a + 1, b - 1))
  local price = tonumber(string.sub(row, b + 1, c - 1))
  local discount = tonumber(string.sub(row, c + 1))
  total = (total + quantity * price * (100 - discount) // 100) % 1000000007
  if string.sub(name, 1, 2) == "c1" then marked = marked + 1 end
  if #name > #longest then longest = name end
end
print(total .. " " .. marked .. " " .. longest)
