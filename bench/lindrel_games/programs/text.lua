-- Lines of "name:value" built, split at the colon, compared and measured; then one long text
-- built by appending and searched.
local total, found = 0, 0
for i = 0, 19999 do
  local line = "item" .. i .. ":" .. ((i * 7) % 1000)
  local colon = string.find(line, ":", 1, true)
  local name = string.sub(line, 1, colon - 1)
  local value = string.sub(line, colon + 1)
  if name == "item4242" then found = found + 1 end
  total = total + #name + #value
end
local text = ""
for i = 0, 4999 do text = text .. ("w" .. (i % 97) .. ",") end
local at = string.find(text, "w42,", 1, true)
while at do found = found + 1; at = string.find(text, "w42,", at + 1, true) end
print(total + #text + found)
