-- Records: 12,000 records written as "id:N|qty:N|tag:T" (a tag drawn from five), each read back
-- field by field: the quantities summed from their digits per tag in a table, the ids' digits
-- counted, the first four characters of every record measured.
local tags = "red;green;blue;amber;violet;"
local totals = {}
local seed, digits, checks = 4242, 0, 0
for i = 0, 11999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local pick = (seed >> 9) % 5
  local from = 1
  for j = 1, pick do from = tags:find(";", from, true) + 1 end
  local tag = tags:sub(from, tags:find(";", from, true) - 1)
  local record = "id:" .. (seed % 100000) .. "|qty:" .. ((seed >> 5) % 500) .. "|tag:" .. tag
  local at, size = 1, #record
  local qty, kind = 0, ""
  while at <= size do
    local bar = record:find("|", at, true) or (size + 1)
    local colon = record:find(":", at, true)
    local name = record:sub(at, colon - 1)
    if name == "qty" then
      for k = colon + 1, bar - 1 do qty = qty * 10 + record:byte(k) - 48 end
    elseif name == "tag" then
      kind = record:sub(colon + 1, bar - 1)
    else
      digits = digits + bar - colon - 1
    end
    at = bar + 1
  end
  totals[kind] = (totals[kind] or 0) + qty
  checks = checks + #record:sub(1, 4)
end
print(totals.red .. " " .. totals.green .. " " .. totals.blue .. " " .. totals.amber .. " " .. totals.violet .. " " .. digits .. " " .. checks)
