-- A tokenizer (as tokenizer.cm).
local stems = {"river", "stone", "lamp", "gate", "owl", "moss"}
local parts = {}
local seed = 5
for t = 0, 39999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local pick = seed % 10
  if pick < 6 then parts[#parts + 1] = stems[pick + 1] .. ((seed // 10 % 4 == 0) and "s" or "")
  elseif pick < 8 then parts[#parts + 1] = tostring(seed // 100 % 1000)
  elseif pick == 8 then parts[#parts + 1] = ","
  else parts[#parts + 1] = "." end
  parts[#parts + 1] = " "
end
local text = table.concat(parts)
local counts = {}
local words, numbers, sum, marks = 0, 0, 0, 0
local i, n = 1, #text
while i <= n do
  local c = string.byte(text, i)
  if c >= 97 and c <= 122 then
    local start = i
    while i <= n and string.byte(text, i) >= 97 and string.byte(text, i) <= 122 do i = i + 1 end
    local word = string.sub(text, start, i - 1)
    counts[word] = (counts[word] or 0) + 1
    words = words + 1
  elseif c >= 48 and c <= 57 then
    local value = 0
    while i <= n and string.byte(text, i) >= 48 and string.byte(text, i) <= 57 do
      value = value * 10 + string.byte(text, i) - 48
      i = i + 1
    end
    sum = sum + value
    numbers = numbers + 1
  else
    if c ~= 32 then marks = marks + 1 end
    i = i + 1
  end
end
local distinct, most, common = 0, 0, ""
for s = 1, 6 do
  for plural = 0, 1 do
    local word = plural == 1 and stems[s] .. "s" or stems[s]
    local k = counts[word]
    if k ~= nil then
      distinct = distinct + 1
      if k > most then most = k; common = word end
    end
  end
end
return words .. ":" .. numbers .. ":" .. sum .. ":" .. marks .. ":" .. distinct .. ":" .. common .. ":" .. most
