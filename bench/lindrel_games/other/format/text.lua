-- Numbers formatted into text lines of a score table, the lines compared and measured, the
-- numbers read back from their text.
local sum, longest, best = 0, 0, ""
for i = 0, 29999 do
  local score = (i * 7349) % 100000
  local line = "Player " .. (i % 500) .. ": " .. score .. " points"
  if #line > longest then longest = #line end
  if line > best then best = line end
  local colon = string.find(line, ": ", 1, true)
  local digits = string.sub(line, colon + 2, #line - 7)
  local back = tonumber(digits)
  sum = (sum + back) % 1000003
end
print(tostring(sum + longest + #best) .. best)
