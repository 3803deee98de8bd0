-- Commands: 30,000 command lines of a small cells machine ("push N", "add", "mul", "dup",
-- "drop", "swap"), each drawn from a seed, split at its space, its number read from its digits
-- and dispatched by comparing its word, on a table used as the stack.
local words = "push,add,mul,dup,drop,swap,"
local cells = {}
local top, seed, checksum = 0, 7, 0
for i = 0, 29999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local pick = (seed >> 7) % 6
  local from = 1
  for j = 1, pick do from = words:find(",", from, true) + 1 end
  local line = words:sub(from, words:find(",", from, true) - 1)
  if line == "push" then line = line .. " " .. ((seed >> 12) % 100) end
  local space = line:find(" ", 1, true)
  local op, arg = line, 0
  if space then
    op = line:sub(1, space - 1)
    for k = space + 1, #line do arg = arg * 10 + line:byte(k) - 48 end
  end
  if op == "push" then
    if top < 64 then cells[top] = arg; top = top + 1 end
  elseif op == "add" then
    if top >= 2 then top = top - 1; cells[top - 1] = (cells[top - 1] + cells[top]) % 1000003 end
  elseif op == "mul" then
    if top >= 2 then top = top - 1; cells[top - 1] = (cells[top - 1] * cells[top]) % 1000003 end
  elseif op == "dup" then
    if top >= 1 and top < 64 then cells[top] = cells[top - 1]; top = top + 1 end
  elseif op == "drop" then
    if top >= 1 then top = top - 1 end
  elseif top >= 2 then
    cells[top - 1], cells[top - 2] = cells[top - 2], cells[top - 1]
  end
  checksum = (checksum * 31 + top * 7 + arg) % 1000003
end
local sum = 0
for s = 0, top - 1 do sum = (sum + cells[s]) % 1000003 end
print(checksum .. " " .. top .. " " .. sum)
