-- Shortest routes on a 120 x 120 grid by breadth-first searches through a linked queue of steps.
local size = 120
local wall = {}
local seed = 2024
for i = 0, size * size - 1 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  wall[i] = seed % 100 < 28
end
local seen = {}
for i = 0, size * size - 1 do seen[i] = 0 end
local total, reached, found = 0, 0, 0
for search = 1, 30 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local sx = seed % size
  seed = (seed * 1103515245 + 12345) % 2147483648
  local sy = seed % size
  seed = (seed * 1103515245 + 12345) % 2147483648
  local gx = seed % size
  seed = (seed * 1103515245 + 12345) % 2147483648
  local gy = seed % size
  wall[sy * size + sx] = false
  wall[gy * size + gx] = false
  local head = {x = sx, y = sy, dist = 0, next = nil}
  local tail = head
  seen[sy * size + sx] = search
  local dist = -1
  while head ~= nil do
    local s = head
    head = head.next
    reached = reached + 1
    if s.x == gx and s.y == gy then
      dist = s.dist
      break
    end
    for d = 0, 3 do
      local nx, ny = s.x, s.y
      if d == 0 then nx = nx + 1 elseif d == 1 then nx = nx - 1 elseif d == 2 then ny = ny + 1 else ny = ny - 1 end
      if nx >= 0 and nx < size and ny >= 0 and ny < size then
        local at = ny * size + nx
        if not wall[at] and seen[at] ~= search then
          seen[at] = search
          local t = {x = nx, y = ny, dist = s.dist + 1, next = nil}
          if head == nil then head = t else tail.next = t end
          tail = t
        end
      end
    end
  end
  if dist >= 0 then
    found = found + 1
    total = total + dist
  end
end
return found .. ":" .. total .. ":" .. reached
