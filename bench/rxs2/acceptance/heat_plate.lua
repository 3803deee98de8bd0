-- Heat spreading over a plate: a grid held as an array of row arrays of whole numbers; each
-- step every inner cell becomes a weighted mean of itself and its four neighbours, written into
-- a second grid, two hot spots held fixed, and the grids swap. 150 steps of a 96 by 64 plate.
local function makeGrid(w, h)
  local g = {}
  for y = 0, h - 1 do
    local row = {}
    for x = 0, w - 1 do row[x] = 0 end
    g[y] = row
  end
  return g
end
local function step(src, dst, w, h)
  for y = 1, h - 2 do
    local up, mid, down, out = src[y - 1], src[y], src[y + 1], dst[y]
    for x = 1, w - 2 do
      out[x] = (mid[x] * 4 + up[x] + down[x] + mid[x - 1] + mid[x + 1]) // 8
    end
  end
  dst[h // 3][w // 3] = 10000
  dst[(h * 2) // 3][(w * 3) // 4] = 8000
end
local w, h = 96, 64
local a, b = makeGrid(w, h), makeGrid(w, h)
for s = 0, 149 do
  step(a, b, w, h)
  a, b = b, a
end
local sum, hottest = 0, 0
for y = 0, h - 1 do
  local row = a[y]
  for x = 0, w - 1 do
    sum = sum + row[x]
    if row[x] > hottest then hottest = row[x] end
  end
end
print(sum .. ' ' .. hottest .. ' ' .. a[h // 2][w // 2])
