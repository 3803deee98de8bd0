-- A 160 x 160 grid of walls and open cells; a breadth-first search from each of 12 starts
-- through a queue in a table, with the distances in another; the cells reached and the
-- farthest distance summed.
local W, H = 160, 160
local wall, dist, queue = {}, {}, {}
local seed = 5
for c = 0, W * H - 1 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  wall[c] = (seed // 64) % 100 < 28
  dist[c] = -1
  queue[c] = 0
end
local function search(start)
  for c = 0, W * H - 1 do dist[c] = -1 end
  local head, tail, far = 0, 0, 0
  dist[start] = 0
  queue[tail] = start
  tail = tail + 1
  while head < tail do
    local at = queue[head]
    head = head + 1
    local d = dist[at] + 1
    local x = at % W
    local y = at // W
    if x > 0 and not wall[at - 1] and dist[at - 1] < 0 then dist[at - 1] = d; queue[tail] = at - 1; tail = tail + 1 end
    if x < W - 1 and not wall[at + 1] and dist[at + 1] < 0 then dist[at + 1] = d; queue[tail] = at + 1; tail = tail + 1 end
    if y > 0 and not wall[at - W] and dist[at - W] < 0 then dist[at - W] = d; queue[tail] = at - W; tail = tail + 1 end
    if y < H - 1 and not wall[at + W] and dist[at + W] < 0 then dist[at + W] = d; queue[tail] = at + W; tail = tail + 1 end
    if d - 1 > far then far = d - 1 end
  end
  return tail * 1000 + far
end
local reached, farthest = 0, 0
for s = 0, 11 do
  local start = (s * 2719 + 37) % (W * H)
  wall[start] = false
  local r = search(start)
  reached = reached + r // 1000
  farthest = farthest + r % 1000
end
print(reached .. ":" .. farthest)
