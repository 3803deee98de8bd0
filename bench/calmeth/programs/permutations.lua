local used = {}
for i = 0, 9 do used[i] = false end
local function count(depth, n)
  if depth == n then return 1 end
  local total = 0
  for i = 0, n - 1 do
    if not used[i] then used[i] = true total = total + count(depth + 1, n) used[i] = false end
  end
  return total
end
local cols = {}
for i = 0, 7 do cols[i] = 0 end
local function safe(row, col)
  for r = 0, row - 1 do
    local c = cols[r]
    if c == col or c - col == r - row or c - col == row - r then return false end
  end
  return true
end
local function queens(row)
  if row == 8 then return 1 end
  local s = 0
  for c = 0, 7 do if safe(row, c) then cols[row] = c s = s + queens(row + 1) end end
  return s
end
local q = 0
for k = 0, 9 do q = q + queens(0) end
return count(0, 9) .. ":" .. q
