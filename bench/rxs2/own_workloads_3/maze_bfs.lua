-- Shortest paths through a generated maze: a 160 x 160 grid, about a quarter of its cells walls,
-- searched breadth first from 24 starts with a table as the queue; the distances summed.
local W, H = 160, 160
local wall = {}
local seed = 29
for i = 0, W * H - 1 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  wall[i] = (seed >> 8) % 4 == 0
end
local dist = {}
local queue = {}
local function bfs(start)
  for i = 0, W * H - 1 do dist[i] = -1 end
  if wall[start] then return 0 end
  local head, tail, reached, total = 0, 0, 0, 0
  dist[start] = 0
  queue[tail] = start; tail = tail + 1
  while head < tail do
    local cell = queue[head]; head = head + 1
    local d = dist[cell] + 1
    local x = cell % W
    reached = reached + 1
    total = total + d - 1
    if x > 0 and not wall[cell - 1] and dist[cell - 1] < 0 then dist[cell - 1] = d; queue[tail] = cell - 1; tail = tail + 1 end
    if x < W - 1 and not wall[cell + 1] and dist[cell + 1] < 0 then dist[cell + 1] = d; queue[tail] = cell + 1; tail = tail + 1 end
    if cell >= W and not wall[cell - W] and dist[cell - W] < 0 then dist[cell - W] = d; queue[tail] = cell - W; tail = tail + 1 end
    if cell < W * H - W and not wall[cell + W] and dist[cell + W] < 0 then dist[cell + W] = d; queue[tail] = cell + W; tail = tail + 1 end
  end
  return reached * 100000 + total % 100000
end
local sum = 0
for s = 0, 23 do sum = sum + bfs(s * 3217 % (W * H)) end
print(sum)
