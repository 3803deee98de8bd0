-- 20,000 small arithmetic expressions scanned character by character (as tokens.cm).
local function digitsValue(text) return tonumber(text) end
local function scan(expr)
  local tokens, sum, i, n = 0, 0, 1, #expr
  while i <= n do
    local c = string.byte(expr, i)
    if c >= 48 and c <= 57 then
      local start = i
      while i <= n and string.byte(expr, i) >= 48 and string.byte(expr, i) <= 57 do i = i + 1 end
      sum = sum + digitsValue(string.sub(expr, start, i - 1))
      tokens = tokens + 1
    else
      if c ~= 32 then tokens = tokens + 1 end
      i = i + 1
    end
  end
  return tokens * 1000000 + sum
end
local tokens, sum = 0, 0
for i = 0, 19999 do
  local expr = "(" .. i .. " + " .. (i % 97) .. ") * " .. (i % 13 + 1) .. " - " .. i * 3
  local r = scan(expr)
  tokens = tokens + r // 1000000
  sum = sum + r % 1000000
end
return tokens .. ":" .. sum
