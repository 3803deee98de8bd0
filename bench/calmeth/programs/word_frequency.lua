-- A word-frequency report (as word_frequency.cm).
local syllables = {"an", "bo", "cel", "di", "er", "fu", "go", "hal", "in", "jo"}
local parts = {}
local seed = 19
for w = 0, 59999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local a = seed // 65536 % 10
  local b = seed // 1024 % 10
  if b > a then b = b - a end
  parts[#parts + 1] = syllables[a + 1] .. syllables[b + 1] .. " "
end
local text = table.concat(parts)
local counts = {}
local seen = {}
local distinct, words = 0, 0
local from = 1
local space = string.find(text, " ", from, true)
while space ~= nil do
  local word = string.sub(text, from, space - 1)
  local c = counts[word]
  if c == nil then
    counts[word] = 1
    seen[distinct] = word
    distinct = distinct + 1
  else
    counts[word] = c + 1
  end
  words = words + 1
  from = space + 1
  space = string.find(text, " ", from, true)
end
local function before(list, counts, i, j)
  local ci, cj = counts[list[i]], counts[list[j]]
  if ci ~= cj then return ci > cj end
  return list[i] < list[j]
end
for i = 1, distinct - 1 do
  local j = i
  while j > 0 and before(seen, counts, j, j - 1) do
    seen[j], seen[j - 1] = seen[j - 1], seen[j]
    j = j - 1
  end
end
local report = words .. ":" .. distinct
for k = 0, 9 do report = report .. ":" .. seen[k] .. "=" .. counts[seen[k]] end
return report
