-- Word counting: a text of 200,000 words from a small vocabulary, cut at the blanks and counted
-- in a map; the result is the number of distinct words, the commonest word and its count.
local vocabulary = {}
for v = 0, 49 do vocabulary[v] = "w" .. (v * 7 % 50) .. "x" end
local parts = {}
local seed = 1
for i = 0, 199999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  parts[#parts + 1] = vocabulary[seed % 50]
  parts[#parts + 1] = " "
end
local text = table.concat(parts)
local counts = {}
local distinct = 0
local start = 1
local blank = string.find(text, " ", 1, true)
while blank do
  local word = string.sub(text, start, blank - 1)
  local seen = counts[word]
  if seen == nil then
    counts[word] = 1
    distinct = distinct + 1
  else
    counts[word] = seen + 1
  end
  start = blank + 1
  blank = string.find(text, " ", start, true)
end
local best, bestCount = "", 0
for v = 0, 49 do
  local c = counts[vocabulary[v]]
  if c > bestCount or (c == bestCount and vocabulary[v] < best) then
    best = vocabulary[v]
    bestCount = c
  end
end
return distinct .. ":" .. best .. ":" .. bestCount
