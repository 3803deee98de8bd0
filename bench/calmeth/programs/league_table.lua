local Club = {}
Club.__index = Club
function Club.new(name)
  return setmetatable({name = name, points = 0, scored = 0, conceded = 0, played = 0}, Club)
end
function Club:record(mine, theirs)
  self.played = self.played + 1
  self.scored = self.scored + mine
  self.conceded = self.conceded + theirs
  if mine > theirs then
    self.points = self.points + 3
  elseif mine == theirs then
    self.points = self.points + 1
  end
end
function Club:difference() return self.scored - self.conceded end
function Club:ranksBefore(other)
  if self.points ~= other.points then return self.points > other.points end
  local mine = self:difference()
  local theirs = other:difference()
  if mine ~= theirs then return mine > theirs end
  return self.name < other.name
end
local function sortTable(t, n)
  for i = 2, n do
    local c = t[i]
    local j = i - 1
    while j >= 1 and c:ranksBefore(t[j]) do
      t[j + 1] = t[j]
      j = j - 1
    end
    t[j + 1] = c
  end
end
local count = 40
local clubs = {}
for i = 0, count - 1 do clubs[i + 1] = Club.new("club" .. (i * 13 % count)) end
local seed = 5
local leaders = 0
for m = 1, 200000 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local home = seed % count
  local away = (home + 1 + seed // 40 % (count - 1)) % count
  local homeGoals = seed // 1600 % 5
  local awayGoals = seed // 8000 % 4
  clubs[home + 1]:record(homeGoals, awayGoals)
  clubs[away + 1]:record(awayGoals, homeGoals)
  if m % 10000 == 0 then
    sortTable(clubs, count)
    leaders = leaders + clubs[1].points
  end
end
local table_ = ""
local check = 0
for i = 1, count do
  local c = clubs[i]
  table_ = table_ .. i .. ". " .. c.name .. " " .. c.points .. " " .. c:difference() .. " " .. c.played .. "\n"
  check = (check * 31 + c.points * 101 + c.scored) % 1000000007
end
return clubs[1].name .. ":" .. clubs[1].points .. ":" .. clubs[count].name .. ":" .. leaders .. ":" .. check .. ":" .. #table_
