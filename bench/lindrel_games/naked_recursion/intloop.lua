local function fill(g, x, y, w, h)
  if x < 0 or y < 0 or x >= w or y >= h then return 0 end
  local at = y * w + x + 1
  if g[at] ~= 0 then return 0 end
  g[at] = 2
  return 1 + fill(g, x + 1, y, w, h) + fill(g, x - 1, y, w, h) + fill(g, x, y + 1, w, h) + fill(g, x, y - 1, w, h)
end
local function regions(w, h, rounds)
  local g = {}
  local check = 0
  for round = 0, rounds - 1 do
    local seed = round * 13 + 7
    for i = 1, w * h do
      seed = (seed * 1103 + 12345) % 1000003
      if seed % 100 < 50 then g[i] = 1 else g[i] = 0 end
    end
    for y = 0, h - 1 do
      for x = 0, w - 1 do
        local size = fill(g, x, y, w, h)
        check = (check + size * size) % 1000000007
      end
    end
  end
  return check
end
print(regions(160, 160, 12))
