local cells, after = {}, {}
local size = 48
for i = 0, 2303 do
  cells[i] = ((i * 7919) % 11 < 4) and 1 or 0
  after[i] = 0
end
for generation = 1, 40 do
  for y = 0, size - 1 do
    local up = ((y + size - 1) % size) * size
    local row = y * size
    local down = ((y + 1) % size) * size
    for x = 0, size - 1 do
      local left = (x + size - 1) % size
      local right = (x + 1) % size
      local n = cells[up + left] + cells[up + x] + cells[up + right] + cells[row + left]
      n = n + cells[row + right] + cells[down + left] + cells[down + x] + cells[down + right]
      local alive = 0
      if n == 3 or (n == 2 and cells[row + x] == 1) then alive = 1 end
      after[row + x] = alive
    end
  end
  for i = 0, 2303 do cells[i] = after[i] end
end
local sum = 0
for i = 0, 2303 do sum = (sum * 3 + cells[i] * (i + 1)) % 1000003 end
print(sum)
