-- A census of made-up words: 60,000 words of one to three syllables drawn by a generator, each
-- counted by its text in a table, its length in another and its first syllable in a third;
-- then the commonest word, the distinct words and a line of the lengths.
local syllables = {[0] = 'ka', 'ri', 'to', 'mu', 'sen', 'no', 'ha', 'lei'}
local counts, firsts, lengths, seen = {}, {}, {}, {}
for i = 0, 11 do lengths[i] = 0 end
for i = 0, 7 do firsts[syllables[i]] = 0 end
local seed = 21
for n = 0, 59999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local parts = 1 + (seed >> 4) % 3
  local first = syllables[(seed >> 8) % 8]
  local word = first
  for p = 1, parts - 1 do word = word .. syllables[(seed >> (8 + p * 3)) % 8] end
  if counts[word] == nil then counts[word] = 0; seen[#seen + 1] = word end
  counts[word] = counts[word] + 1
  lengths[#word] = lengths[#word] + 1
  firsts[first] = firsts[first] + 1
end
local best, most = '', 0
for i = 1, #seen do
  local c = counts[seen[i]]
  if c > most or (c == most and seen[i] < best) then most = c; best = seen[i] end
end
local line = ''
for i = 2, 11 do line = line .. lengths[i] .. ' ' end
print(best .. ' ' .. most .. ' ' .. #seen .. ' ' .. firsts['ka'] .. ' ' .. line)
