-- The number of ways to set n queens on an n x n board so that none attacks another, by
-- recursion over the rows with the columns and both diagonals in use kept as bit masks.
local function queens(all, columns, left, right)
  if columns == all then return 1 end
  local count = 0
  local free = all & ~(columns | left | right)
  while free ~= 0 do
    local bit = free & -free
    free = free - bit
    count = count + queens(all, columns | bit, ((left | bit) << 1) & all, (right | bit) >> 1)
  end
  return count
end
local total = 0
for round = 1, 3 do
  for n = 4, 11 do total = (total * 31 + queens((1 << n) - 1, 0, 0, 0)) % 1000000007 end
end
print(total)
