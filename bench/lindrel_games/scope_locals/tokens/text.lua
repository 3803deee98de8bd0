-- Loop-body locals: 40,000 passes, each declaring two strings and three integers of its own.
local seed = 777
local sum = 0
for i = 0, 39999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local line = "k" .. tostring(seed % 1000000) .. "-" .. tostring((seed >> 7) % 1000)
  local size = #line
  local cut = string.find(line, "-", 1, true) - 1
  local head = string.sub(line, 1, cut)
  local code = string.byte(head, 2) - 48
  sum = (sum + size * 7 + cut + code) % 1000003
end
print(sum)
