-- Spelling suggestions: every word of a made-up list of 120 measured against each of 60
-- dictionary words by the edit distance (a table of rows in a function), the nearest counted.
local function distance(a, b)
  local n, m = #a, #b
  local prev, cur = {}, {}
  for j = 0, m do prev[j] = j end
  for i = 1, n do
    cur[0] = i
    local ca = string.sub(a, i, i)
    for j = 1, m do
      local cost = ca == string.sub(b, j, j) and 0 or 1
      local best = prev[j] + 1
      if cur[j - 1] + 1 < best then best = cur[j - 1] + 1 end
      if prev[j - 1] + cost < best then best = prev[j - 1] + cost end
      cur[j] = best
    end
    prev, cur = cur, prev
  end
  return prev[m]
end
local letters = 'abcdefghijklmnopqrstuvwxyz'
local seed = 5
local function word(len)
  local w = ''
  for k = 0, len - 1 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    local at = (seed >> 4) % 26 + 1
    w = w .. string.sub(letters, at, at)
  end
  return w
end
local dictionary, asked = {}, {}
for i = 0, 59 do dictionary[#dictionary + 1] = word(5 + i % 5) end
for i = 0, 119 do asked[#asked + 1] = word(4 + i % 6) end
local total, exact = 0, 0
for i = 1, #asked do
  local best = 1000
  for d = 1, #dictionary do
    local e = distance(asked[i], dictionary[d])
    if e < best then best = e end
  end
  total = total + best
  if best == 0 then exact = exact + 1 end
end
print(total .. ' ' .. exact)
