local exits = {}
local rooms = {"hall", "kitchen", "cellar", "garden", "tower", "library"}
local dirs = {"north", "east", "south", "west"}
for r = 0, 5 do
  for d = 0, 3 do
    if (r + d) % 3 ~= 0 then exits[rooms[r + 1] .. ":" .. dirs[d + 1]] = (r * 5 + d * 3 + 1) % 6 end
  end
end
local visits = {}
local here = "hall"
local seed, items, tired, blocked = 42, 0, 0, 0
for step = 0, 199999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local roll = seed // 65536 % 10
  if roll < 7 then
    local key = here .. ":" .. dirs[roll % 4 + 1]
    local to = exits[key]
    if to == nil then
      blocked = blocked + 1
    else
      here = rooms[to + 1]
      visits[here] = (visits[here] or 0) + 1
    end
  elseif roll < 9 then
    if here == "cellar" or here == "tower" then items = items + 1 end
    tired = tired + 1
  else
    tired = tired // 2
  end
end
local report = here .. ":" .. items .. ":" .. tired .. ":" .. blocked
for r = 1, 6 do
  if visits[rooms[r]] ~= nil then report = report .. ":" .. visits[rooms[r]] end
end
return report
