-- Regions of a 300 x 300 grid of walls and floor, each filled from its first cell with a table
-- used as a stack (push and pop) inside a function; the regions and the largest counted.
local function makeGrid(w, h)
  local cells = {}
  local seed = 13
  for i = 0, w * h - 1 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    cells[i] = seed % 100 < 38 and 1 or 0
  end
  return cells
end
local function fill(cells, w, h, start, mark)
  local stack = {start}
  local top = 1
  cells[start] = mark
  local size = 0
  while top > 0 do
    local c = stack[top]
    stack[top] = nil
    top = top - 1
    size = size + 1
    local x = c % w
    if x > 0 and cells[c - 1] == 0 then cells[c - 1] = mark; top = top + 1; stack[top] = c - 1 end
    if x < w - 1 and cells[c + 1] == 0 then cells[c + 1] = mark; top = top + 1; stack[top] = c + 1 end
    if c >= w and cells[c - w] == 0 then cells[c - w] = mark; top = top + 1; stack[top] = c - w end
    if c < w * (h - 1) and cells[c + w] == 0 then cells[c + w] = mark; top = top + 1; stack[top] = c + w end
  end
  return size
end
local function run()
  local w, h, regions, largest, total = 300, 300, 0, 0, 0
  for round = 0, 9 do
    local cells = makeGrid(w, h)
    local mark = 2
    for i = 0, w * h - 1 do
      if cells[i] == 0 then
        local size = fill(cells, w, h, i, mark)
        mark = mark + 1
        regions = regions + 1
        total = total + size
        if size > largest then largest = size end
      end
    end
  end
  return regions .. ' ' .. largest .. ' ' .. total
end
print(run())
