-- N queens by backtracking: a recursive function placing one queen a row, the columns and both
-- diagonals taken kept in top-level tables of booleans, every solution of 11 queens counted
-- three times over, with a checksum of the first column each solution uses.
local n = 11
local cols, up, down = {}, {}, {}
local solutions, checksum = 0, 0
local firstColumn = 0
local function place(row)
  if row == n then solutions = solutions + 1; checksum = (checksum * 7 + firstColumn) % 1000003; return end
  for c = 0, n - 1 do
    if not (cols[c] or up[row + c] or down[row - c + n - 1]) then
      if row == 0 then firstColumn = c end
      cols[c] = true; up[row + c] = true; down[row - c + n - 1] = true
      place(row + 1)
      cols[c] = false; up[row + c] = false; down[row - c + n - 1] = false
    end
  end
end
for round = 0, 2 do
  for i = 0, n - 1 do cols[i] = false end
  for i = 0, 2 * n - 2 do up[i] = false; down[i] = false end
  place(0)
end
print(solutions .. ' ' .. checksum)
