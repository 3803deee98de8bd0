-- 10,000 generated arithmetic expressions (nested brackets, + - * /, precedence) written out
-- as text and evaluated by a recursive-descent parser over the string: the sum of the
-- results, the longest expression and the deepest nesting.
local seed = 5
local function gen(depth)
  seed = (seed * 1103515245 + 12345) % 2147483648
  local r = seed
  if depth == 0 or r % 3 == 0 then return tostring(1 + (r // 7) % 90) end
  local left = gen(depth - 1)
  local op = (r // 11) % 4
  local right
  if op == 2 then right = tostring(1 + (r // 17) % 9)
  elseif op == 3 then right = tostring(1 + (r // 19) % 9)
  else right = gen(depth - 1) end
  local sign = "+"
  if op == 1 then sign = "-" elseif op == 2 then sign = "*" elseif op == 3 then sign = "/" end
  if (r // 13) % 2 == 0 then return "(" .. left .. sign .. right .. ")" end
  return left .. sign .. right
end
local src, pos, len = "", 1, 0
local deepest, depthNow = 0, 0
local byte = string.byte
-- Division truncates toward zero, as the other side's does.
local function tdiv(a, b)
  local q = a // b
  if q < 0 and q * b ~= a then q = q + 1 end
  return q
end
local expr
local function number()
  local v = 0
  while pos <= len do
    local c = byte(src, pos)
    if c < 48 or c > 57 then break end
    v = v * 10 + (c - 48)
    pos = pos + 1
  end
  return v
end
local function factor()
  if byte(src, pos) == 40 then
    pos = pos + 1
    depthNow = depthNow + 1
    if depthNow > deepest then deepest = depthNow end
    local v = expr()
    depthNow = depthNow - 1
    pos = pos + 1
    return v
  end
  return number()
end
local function term()
  local v = factor()
  while pos <= len do
    local c = byte(src, pos)
    if c == 42 then pos = pos + 1; v = v * factor()
    elseif c == 47 then pos = pos + 1; v = tdiv(v, factor())
    else break end
  end
  return v
end
expr = function()
  local v = term()
  while pos <= len do
    local c = byte(src, pos)
    if c == 43 then pos = pos + 1; v = v + term()
    elseif c == 45 then pos = pos + 1; v = v - term()
    else break end
  end
  return v
end
local total, longest = 0, 0
for i = 0, 9999 do
  src = gen(5)
  len = #src
  if len > longest then longest = len end
  pos = 1
  total = total + expr()
end
print(total .. ":" .. longest .. ":" .. deepest)
