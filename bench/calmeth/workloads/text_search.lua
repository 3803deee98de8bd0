-- A text of 100,000 words built by appends, then searched for every place of one word and
-- cut into pieces.
local parts = {}
for i = 0, 99999 do
  if i % 10 == 3 then
    parts[#parts + 1] = "needle "
  else
    parts[#parts + 1] = "word" .. (i % 97) .. " "
  end
end
local text = table.concat(parts)
local found = 0
local at = string.find(text, "needle", 1, true)
while at do
  found = found + 1
  at = string.find(text, "needle", at + 1, true)
end
local letters = 0
for i = 0, 19999 do letters = letters + #string.sub(text, i * 7 + 1, i * 7 + 5) end
return string.format("%d:%d:%d", #text, found, letters)
