-- Paths across grids of blocked cells, counted by a recursive function that keeps what it has
-- worked out in a table by the cell's text key (memo[r .. ',' .. c] = n): 40 grids of 45 x 45,
-- each with its own blocks and a memo of its own; then the sum of the counts and the cells kept.
local size = 45
local blocked = {}
local memo = {}
local kept = 0
local function paths(r, c)
  if r == size - 1 and c == size - 1 then return 1 end
  if r >= size or c >= size or blocked[r * size + c] then return 0 end
  local key = r .. ',' .. c
  local known = memo[key]
  if known ~= nil then return known end
  local n = (paths(r + 1, c) + paths(r, c + 1)) % 1000000007
  memo[key] = n
  kept = kept + 1
  return n
end
local seed, total = 7, 0
for g = 0, 39 do
  for i = 0, size * size - 1 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    blocked[i] = (seed >> 16) % 7 == 0
  end
  blocked[0] = false
  memo = {}
  total = (total + paths(0, 0)) % 1000000007
end
print(total .. ' ' .. kept)
