local width = 120
local wall, dist, queue = {}, {}, {}
local tail = 0
local function visit(cell, d)
  if wall[cell] == 0 and dist[cell] < 0 then
    dist[cell] = d
    queue[tail] = cell
    tail = tail + 1
  end
end
local function search(start)
  for i = 0, width * width - 1 do dist[i] = -1 end
  tail = 0
  local head = 0
  visit(start, 0)
  local total = 0
  while head < tail do
    local cell = queue[head]
    head = head + 1
    local d = dist[cell]
    total = total + d
    local x = cell % width
    if x > 0 then visit(cell - 1, d + 1) end
    if x < width - 1 then visit(cell + 1, d + 1) end
    if cell >= width then visit(cell - width, d + 1) end
    if cell < width * width - width then visit(cell + width, d + 1) end
  end
  return total * 100000 + tail
end
local seed = 3
for i = 0, width * width - 1 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  if seed % 10 < 3 then wall[i] = 1 else wall[i] = 0 end
end
local check = 0
for k = 0, 11 do
  local start = (k * 1447) % (width * width)
  if wall[start] == 0 then check = (check * 31 + search(start)) % 1000003 end
end
print(check)
