-- 20,000 letters filled from three templates whose `{name}` fields are looked up in a table of
-- the record's values (a field missing from the table is left as it is written); the letters'
-- total length, the fields replaced and missed, and a checksum over every 7th character.
local templates = {[0] = "Dear {name}, your order {order} ships to {city} on {day}.\n",
                   "{name}: {count} items for {city}, total {total} ({note}).\n",
                   "Hello {name}! Order {order} of {count} items, {total} due by {day}.\n"}
local names = {[0] = "Ada", "Brook", "Cyril", "Dana", "Esko", "Fumiko", "Gert", "Hana"}
local cities = {[0] = "Oslo", "Lima", "Kyoto", "Quito", "Perth", "Turku"}
local days = {[0] = "Monday", "Tuesday", "Wednesday", "Thursday", "Friday"}
local out = {}
local seed = 17
local replaced, missed = 0, 0
local find, sub = string.find, string.sub
for r = 0, 19999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local fields = {}
  fields["name"] = names[seed % 8]
  fields["city"] = cities[(seed // 8) % 6]
  fields["day"] = days[(seed // 48) % 5]
  fields["order"] = "A" .. (100000 + r)
  local count = 1 + (seed // 240) % 9
  fields["count"] = "" .. count
  fields["total"] = "" .. count * 7 .. "." .. (seed % 100)
  local t = templates[r % 3]
  local at = 1
  local n = #t
  while at <= n do
    local open = find(t, "{", at, true)
    if not open then out[#out + 1] = sub(t, at, n); break end
    local close = find(t, "}", open, true)
    out[#out + 1] = sub(t, at, open - 1)
    local key = sub(t, open + 1, close - 1)
    local value = fields[key]
    if value == nil then out[#out + 1] = sub(t, open, close); missed = missed + 1
    else out[#out + 1] = value; replaced = replaced + 1 end
    at = close + 1
  end
end
local all = table.concat(out)
local len = #all
local sum = 0
local byte = string.byte
for i = 1, len, 7 do sum = (sum * 31 + byte(all, i)) % 1000000007 end
print(len .. ":" .. replaced .. ":" .. missed .. ":" .. sum)
