-- The same as bracket_scan.sv.
local opens = "([{<"
local closes = ")]}>"
local function kindOf(set, c)
  for j = 1, #set do if string.byte(set, j) == c then return j - 1 end end
  return -1
end
local seed = 11
local balanced, deepest, letters = 0, 0, 0
for n = 0, 3999 do
  local b = {}
  local len = 20 + n % 40
  for k = 0, len - 1 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    local pick = (seed // 64) % 10
    if pick < 4 then b[#b + 1] = string.sub(opens, pick + 1, pick + 1)
    elseif pick < 8 then b[#b + 1] = string.sub(closes, pick - 3, pick - 3)
    else b[#b + 1] = "x" end
  end
  local line = table.concat(b)
  local stack = {}
  local ok = true
  for i = 1, #line do
    local c = string.byte(line, i)
    local at = kindOf(opens, c)
    if at >= 0 then
      stack[#stack + 1] = at
      if #stack > deepest then deepest = #stack end
    elseif c == 120 then
      letters = letters + 1
    else
      local want = kindOf(closes, c)
      if #stack == 0 or table.remove(stack) ~= want then ok = false; break end
    end
  end
  if ok and #stack == 0 then balanced = balanced + 1 end
end
print(balanced .. ":" .. deepest .. ":" .. letters)
