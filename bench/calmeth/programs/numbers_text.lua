-- 300,000 numbers written as text and read back: the digits are counted, each text is parsed
-- again and the values summed, and every thousandth text is kept in a line.
local digits, sum = 0, 0
local parts = {}
for i = 0, 299999 do
  local written = "" .. (i * 37 - 5000)
  digits = digits + #written
  sum = sum + math.tointeger(tonumber(written))
  if i % 1000 == 0 then parts[#parts + 1] = written .. ";" end
end
local line = table.concat(parts)
return digits .. ":" .. sum .. ":" .. #line
