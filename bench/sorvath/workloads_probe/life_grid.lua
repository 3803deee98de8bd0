local size = 48
local grid, nxt = {}, {}
local function neighbours(x, y)
  local n = 0
  for dy = -1, 1 do
    for dx = -1, 1 do
      if dx ~= 0 or dy ~= 0 then n = n + grid[((y + dy + size) % size) * size + (x + dx + size) % size] end
    end
  end
  return n
end
local function step()
  for y = 0, size - 1 do
    for x = 0, size - 1 do
      local n = neighbours(x, y)
      local alive = grid[y * size + x]
      if alive == 1 and (n == 2 or n == 3) then nxt[y * size + x] = 1
      elseif alive == 0 and n == 3 then nxt[y * size + x] = 1
      else nxt[y * size + x] = 0 end
    end
  end
  for i = 0, size * size - 1 do grid[i] = nxt[i] end
end
local seed = 42
for i = 0, size * size - 1 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  grid[i] = (seed % 3 == 0) and 1 or 0
  nxt[i] = 0
end
for g = 1, 80 do step() end
local alive = 0
for i = 0, size * size - 1 do alive = alive + grid[i] end
print(alive)
