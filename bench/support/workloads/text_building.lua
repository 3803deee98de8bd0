-- A text built of 100,000 pieces, then every place of "77" in it found.
local parts = {}
for i = 1, 100000 do parts[#parts + 1] = "item" .. i .. ";" end
local text = table.concat(parts)
local count, at = 0, 1
while true do
  local found = string.find(text, "77", at, true)
  if not found then break end
  count = count + 1
  at = found + 1
end
print(#text .. " " .. count)
