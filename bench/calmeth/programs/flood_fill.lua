-- A flood fill (as flood_fill.cm).
local width, height = 150, 150
local cells, stack = {}, {}
for i = 0, width * height - 1 do cells[i] = 0; stack[i] = 0 end
local seed = 11
local function makeGrid()
  for i = 0, width * height - 1 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    cells[i] = (seed % 100 < 38) and 1 or 0
  end
end
local function fill(start, mark)
  local top = 0
  stack[top] = start
  top = top + 1
  cells[start] = mark
  local size = 0
  while top > 0 do
    top = top - 1
    local at = stack[top]
    size = size + 1
    local x = at % width
    local y = at // width
    if x > 0 and cells[at - 1] == 0 then cells[at - 1] = mark; stack[top] = at - 1; top = top + 1 end
    if x < width - 1 and cells[at + 1] == 0 then cells[at + 1] = mark; stack[top] = at + 1; top = top + 1 end
    if y > 0 and cells[at - width] == 0 then cells[at - width] = mark; stack[top] = at - width; top = top + 1 end
    if y < height - 1 and cells[at + width] == 0 then cells[at + width] = mark; stack[top] = at + width; top = top + 1 end
  end
  return size
end
local regions, largest, filled = 0, 0, 0
for round = 0, 2 do
  makeGrid()
  local mark = 2
  for i = 0, width * height - 1 do
    if cells[i] == 0 then
      local size = fill(i, mark)
      mark = mark + 1
      regions = regions + 1
      filled = filled + size
      if size > largest then largest = size end
    end
  end
end
return regions .. ":" .. largest .. ":" .. filled
