-- A long text of sentences searched for several words, each occurrence counted.
local parts = {}
for i = 0, 3999 do parts[#parts + 1] = "The quick brown fox " .. (i % 53) .. " jumps over the lazy dog. " end
local text = table.concat(parts)
local found = 0
for round = 0, 4 do
  local at = string.find(text, "lazy dog. The quick brown fox 7 ", 1, true)
  while at do found = found + 1; at = string.find(text, "lazy dog. The quick brown fox 7 ", at + 1, true) end
  at = string.find(text, "fox 4", 1, true)
  while at do found = found + 1; at = string.find(text, "fox 4", at + 1, true) end
end
print(found + #text)
