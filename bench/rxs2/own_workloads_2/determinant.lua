-- Determinants of 60 x 60 real matrices held as Arrays of rows, by elimination with partial
-- pivoting (rows swapped by reference), 50 matrices; their logarithmic sizes summed.
local function makeMatrix(n, seed)
  local m = {}
  for i = 0, n - 1 do
    local row = {}
    for j = 0, n - 1 do
      seed = (seed * 1103515245 + 12345) % 2147483648
      row[j] = (seed % 2001 - 1000) / 100.0
    end
    m[i] = row
  end
  return m
end
local function determinant(m, n)
  local det = 1.0
  for c = 0, n - 1 do
    local pivot = c
    local best = math.abs(m[c][c])
    for r = c + 1, n - 1 do
      local v = math.abs(m[r][c])
      if v > best then best = v; pivot = r end
    end
    if best == 0 then return 0.0 end
    if pivot ~= c then local t = m[c]; m[c] = m[pivot]; m[pivot] = t; det = -det end
    local top = m[c]
    local p = top[c]
    det = det * p
    for r = c + 1, n - 1 do
      local row = m[r]
      local f = row[c] / p
      for k = c + 1, n - 1 do row[k] = row[k] - f * top[k] end
    end
  end
  return det
end
local sum, negative = 0.0, 0
for round = 0, 49 do
  local d = determinant(makeMatrix(60, round * 7 + 1), 60)
  if d < 0 then negative = negative + 1 end
  sum = sum + math.log(math.abs(d))
end
print(math.floor(sum * 1000) .. ' ' .. negative)
