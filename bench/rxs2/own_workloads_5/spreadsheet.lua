-- A sheet of 40 x 30 cells named by column letter and row ('C17'): each cell a constant or the
-- sum of two cells above it, found by name in a table and worked out by a recursive method
-- that keeps its result until the round's edits clear the sheet; 600 rounds of 50 edits each.
local Cell = {}
Cell.__index = Cell
function Cell.new(n, c, a, b)
  return setmetatable({name = n, constant = c, left = a, right = b, cached = 0, known = false}, Cell)
end
function Cell:value(sheet)
  if self.known then return self.cached end
  local v = self.constant
  if self.left ~= nil then v = v + sheet[self.left]:value(sheet) + sheet[self.right]:value(sheet) end
  self.cached = v % 1000003
  self.known = true
  return self.cached
end
local letters = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn'
local sheet, names = {}, {}
local seed = 3
for row = 0, 29 do
  for col = 0, 39 do
    local name = letters:sub(col + 1, col + 1) .. row
    seed = (seed * 1103515245 + 12345) % 2147483648
    if row == 0 then sheet[name] = Cell.new(name, seed % 100, nil, nil)
    else
      local ac = (col + seed % 3) % 40
      local a = letters:sub(ac + 1, ac + 1) .. (row - 1)
      local bc = (col + 39 + (seed >> 4) % 3) % 40
      local b = letters:sub(bc + 1, bc + 1) .. (row - 1 - (seed >> 8) % (row > 1 and 2 or 1))
      sheet[name] = Cell.new(name, seed % 10, a, b)
    end
    names[#names + 1] = name
  end
end
local total = 0
for round = 0, 599 do
  for e = 0, 49 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    sheet[names[seed % #names + 1]].constant = (seed >> 5) % 100
  end
  for i = 1, #names do sheet[names[i]].known = false end
  for col = 0, 39 do total = (total + sheet[letters:sub(col + 1, col + 1) .. 29]:value(sheet)) % 1000000007 end
end
print(total)
