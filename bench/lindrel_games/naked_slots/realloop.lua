local function distance(a, ai, i, b, bi, j)
  if i == 0 then
    return j
  end
  if j == 0 then
    return i
  end
  local cost = 1
  if a[ai + i - 1] == b[bi + j - 1] then
    cost = 0
  end
  local best = distance(a, ai, i - 1, b, bi, j) + 1
  if best > distance(a, ai, i, b, bi, j - 1) + 1 then
    best = distance(a, ai, i, b, bi, j - 1) + 1
  end
  if best > cost + distance(a, ai, i - 1, b, bi, j - 1) then
    best = cost + distance(a, ai, i - 1, b, bi, j - 1)
  end
  return best
end
local words = {}
local seed = 7
for k = 0, 39 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  words[k] = 97 + (seed >> 16) % 4
end
local sum = 0
for p = 0, 3 do
  sum = sum * 10 + distance(words, p * 8, 8, words, p * 8 + 8, 7)
end
print(sum)
