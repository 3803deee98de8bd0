-- Shortest routes over a 48 x 48 grid of weighted cells: each cell put on the frontier is a new
-- step object with its cost and cell, the frontier a binary heap class ordered by cost; thirty
-- starts, the cost to the far corner and the cells settled summed.
local Step = {}
Step.__index = Step
function Step.new(c, n) return setmetatable({cost = c, cell = n}, Step) end
local Frontier = {}
Frontier.__index = Frontier
function Frontier.new() return setmetatable({items = {}, size = 0}, Frontier) end
function Frontier:push(s)
  local items = self.items
  local i = self.size
  self.size = i + 1
  items[i] = s
  while i > 0 do
    local up = (i - 1) // 2
    if items[up].cost <= s.cost then break end
    items[i] = items[up]
    i = up
  end
  items[i] = s
end
function Frontier:pop()
  local items = self.items
  local top = items[0]
  self.size = self.size - 1
  local size = self.size
  local last = items[size]
  items[size] = nil
  if size > 0 then
    local i = 0
    while true do
      local child = i * 2 + 1
      if child >= size then break end
      if child + 1 < size and items[child + 1].cost < items[child].cost then child = child + 1 end
      if items[child].cost >= last.cost then break end
      items[i] = items[child]
      i = child
    end
    items[i] = last
  end
  return top
end
local side = 48
local cells = side * side
local weight = {}
local seed = 11
for i = 0, cells - 1 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  weight[i] = 1 + seed % 9
end
local total, settledAll = 0, 0
for start = 0, 29 do
  local best = {}
  for i = 0, cells - 1 do best[i] = 1000000000 end
  local from = (start * 197) % cells
  best[from] = 0
  local frontier = Frontier.new()
  frontier:push(Step.new(0, from))
  local settled = 0
  while frontier.size > 0 do
    local s = frontier:pop()
    if s.cost <= best[s.cell] then
      settled = settled + 1
      local x, y = s.cell % side, s.cell // side
      for d = 0, 3 do
        local nx, ny = x, y
        if d == 0 then nx = nx + 1
        elseif d == 1 then nx = nx - 1
        elseif d == 2 then ny = ny + 1
        else ny = ny - 1 end
        if not (nx < 0 or ny < 0 or nx >= side or ny >= side) then
          local n = ny * side + nx
          local c = s.cost + weight[n]
          if c < best[n] then
            best[n] = c
            frontier:push(Step.new(c, n))
          end
        end
      end
    end
  end
  total = total + best[cells - 1]
  settledAll = settledAll + settled
end
print(total .. ' ' .. settledAll)
