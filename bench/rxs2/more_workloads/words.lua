-- Word counting: 40,000 sentences built from a word list, split on spaces, counted in a table.
local words = {'alpha', 'beta', 'gamma', 'delta', 'epsilon', 'zeta', 'eta', 'theta', 'iota', 'kappa', 'lambda'}
local counts = {}
local seed = 3
for s = 0, 39999 do
  local line = ''
  for w = 0, 5 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    line = line .. (w > 0 and ' ' or '') .. words[seed % #words + 1]
  end
  local parts = {}
  for part in string.gmatch(line, '[^ ]+') do parts[#parts + 1] = part end
  for p = 1, #parts do
    local word = parts[p]
    if counts[word] == nil then counts[word] = 1
    else counts[word] = counts[word] + 1 end
  end
end
local total, most = 0, 0
for i = 1, #words do total = total + counts[words[i]]; if counts[words[i]] > most then most = counts[words[i]] end end
print(total .. ' ' .. most)
