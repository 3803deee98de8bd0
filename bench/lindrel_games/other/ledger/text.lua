-- A ledger of 12,000 records "name,quantity,price;" built as one text, then read back record by
-- record: the fields cut at the commas, the numbers read from their text, a total per customer
-- kept in a table, and the totals of the customers whose names end in "7" summed.
local parts = {}
local seed = 7
for i = 0, 11999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  parts[#parts + 1] = "cust" .. ((seed >> 8) % 300) .. "," .. (1 + (seed >> 4) % 9) .. "," ..
                      (100 + (seed >> 16) % 900) .. ";"
end
local ledger = table.concat(parts)
local totals = {}
local customers = 0
local records = 0
local start = 1
local length = #ledger
while start <= length do
  local stop = string.find(ledger, ";", start, true)
  local record = string.sub(ledger, start, stop - 1)
  local first = string.find(record, ",", 1, true)
  local second = string.find(record, ",", first + 1, true)
  local name = string.sub(record, 1, first - 1)
  local quantity = tonumber(string.sub(record, first + 1, second - 1))
  local price = tonumber(string.sub(record, second + 1))
  local total = totals[name]
  if total == nil then
    customers = customers + 1
    totals[name] = quantity * price
  else
    totals[name] = total + quantity * price
  end
  records = records + 1
  start = stop + 1
end
local sevens = 0
for name, total in pairs(totals) do
  if string.sub(name, -1) == "7" then sevens = sevens + total end
end
print(records .. " " .. customers .. " " .. sevens)
