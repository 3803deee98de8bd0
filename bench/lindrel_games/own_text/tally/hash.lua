-- Word frequencies: 4,000 sentences of eight words, each sentence split at its spaces and every
-- word counted in a table; then the most frequent word (the first in key order among equals),
-- the number of distinct words and the letters of the words seen more than 12 times.
local counts = {}
local seed = 2024
local consonants, vowels = "bcdfghkl", "aeiou"
for s = 0, 3999 do
  local sentence = ""
  for w = 0, 7 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    if w > 0 then sentence = sentence .. " " end
    local c = (seed >> 5) % 8 + 1
    local v = (seed >> 9) % 5 + 1
    sentence = sentence .. (string.sub(consonants, c, c) .. string.sub(vowels, v, v) .. ((seed >> 13) % 150))
  end
  local start = 1
  local space = string.find(sentence, " ", 1, true)
  while space do
    local word = string.sub(sentence, start, space - 1)
    counts[word] = (counts[word] or 0) + 1
    start = space + 1
    space = string.find(sentence, " ", start, true)
  end
  local last = string.sub(sentence, start)
  counts[last] = (counts[last] or 0) + 1
end
local n, best, bestWord, letters = 0, 0, "", 0
for word, c in pairs(counts) do
  n = n + 1
  if c > best or (c == best and word < bestWord) then
    best = c
    bestWord = word
  end
  if c > 12 then letters = letters + #word end
end
print(n .. " " .. bestWord .. " " .. best .. " " .. letters)
