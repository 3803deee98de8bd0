-- A board of 40 x 40 tiles: 24,000 moves, each drawn from a seed, makes the tile it lands on and
-- the one to its right as tables of their own, scores the pair and tallies it per row.
local function weight(t) return t.height * 3 + (t.row + t.column) % 7 end
local function step(t, other)
  local rise = other.height - t.height
  if rise < 0 then rise = -rise end
  return rise * 2 + weight(t)
end
local function heightAt(row, column) return (row * 31 + column * 17 + row * column) % 23 end
local tally = {}
for r = 0, 39 do tally[r] = 0 end
local seed = 12345
local best = 0
for moves = 0, 23999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local here = { row = 0, column = 0, height = 0 }
  here.row = (seed >> 8) % 40
  here.column = (seed >> 16) % 39
  here.height = heightAt(here.row, here.column)
  local right = { row = 0, column = 0, height = 0 }
  right.row = here.row
  right.column = here.column + 1
  right.height = heightAt(right.row, right.column)
  local score = step(here, right)
  tally[here.row] = (tally[here.row] + score) % 100003
  if score > best then best = score end
end
local check = 0
for r = 0, 39 do check = (check * 31 + tally[r]) % 1000003 end
print(check .. " " .. best)
