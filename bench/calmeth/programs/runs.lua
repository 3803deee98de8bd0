-- 20,000 texts of letter runs encoded and decoded (as runs.cm).
local function encode(s)
  local out, i = "", 1
  while i <= #s do
    local j = i
    while j <= #s and string.byte(s, j) == string.byte(s, i) do j = j + 1 end
    out = out .. (j - i) .. string.sub(s, i, i)
    i = j
  end
  return out
end
local function decode(s)
  local out, i = "", 1
  while i <= #s do
    local j = i
    while string.byte(s, j) >= 48 and string.byte(s, j) <= 57 do j = j + 1 end
    local count = tonumber(string.sub(s, i, j - 1))
    local c = string.sub(s, j, j)
    for k = 1, count do out = out .. c end
    i = j + 1
  end
  return out
end
local same, written = 0, 0
for i = 0, 19999 do
  local text, n = "", i
  for k = 0, 5 do
    local at = n % 3 + 1
    local letter = string.sub("xyz", at, at)
    for r = 0, n % 4 do text = text .. letter end
    n = n // 5 + k
  end
  local coded = encode(text)
  written = written + #coded
  if decode(coded) == text then same = same + 1 end
end
return same .. ":" .. written
