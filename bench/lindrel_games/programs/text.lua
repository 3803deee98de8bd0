local parts = ""
for i = 0, 19999 do parts = parts .. ("w" .. (i % 97) .. ",") end
local found = 0
local at = string.find(parts, "w42,", 1, true)
while at do found = found + 1; at = string.find(parts, "w42,", at + 1, true) end
print(#parts + found)
