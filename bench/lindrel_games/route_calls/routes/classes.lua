-- A warehouse robot counts the routes of at most 12 steps to each of 6 crates, for 40 floors.
local function distance(x, y, tx, ty)
  local dx = x - tx
  local dy = y - ty
  if dx < 0 then dx = -dx end
  if dy < 0 then dy = -dy end
  return dx + dy
end
local floor = { cells = {}, seen = {}, seed = 7, tried = 0 }
local function nextr(f)
  f.seed = (f.seed * 1103515245 + 12345) % 2147483648
  return f.seed >> 8
end
local function lay(f)
  for i = 0, 99 do
    f.cells[i] = 1
    if nextr(f) % 3 == 0 then f.cells[i] = 0 end
    f.seen[i] = 0
  end
  f.cells[0] = 1
end
local function open(f, x, y)
  if x < 0 or y < 0 or x >= 10 or y >= 10 then return 0 end
  f.tried = f.tried + 1
  if f.seen[y * 10 + x] == 1 then return 0 end
  return f.cells[y * 10 + x]
end
local function routes(f, x, y, left, tx, ty)
  if x == tx and y == ty then return 1 end
  local found = 0
  f.seen[y * 10 + x] = 1
  for way = 0, 3 do
    local nx, ny = x, y
    if way == 0 then nx = nx + 1
    elseif way == 1 then ny = ny + 1
    elseif way == 2 then nx = nx - 1
    else ny = ny - 1 end
    local far = distance(nx, ny, tx, ty)
    if far >= left then
      if way == 3 then
        f.seen[y * 10 + x] = 0
        return found
      end
    elseif open(f, nx, ny) == 1 then
      found = found + routes(f, nx, ny, left - 1, tx, ty)
    end
  end
  f.seen[y * 10 + x] = 0
  return found
end
local total, check = 0, 0
for round = 0, 39 do
  lay(floor)
  for crate = 0, 5 do
    local tx = nextr(floor) % 10
    local ty = nextr(floor) % 10
    local count = routes(floor, 0, 0, 12, tx, ty)
    total = total + count
    check = (check * 31 + count) % 1000003
  end
end
print(total .. " " .. floor.tried .. " " .. check)
