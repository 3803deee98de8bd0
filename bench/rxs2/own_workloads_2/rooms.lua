-- A text adventure's map: 400 rooms made by a constructor, each with up to four exits to other
-- rooms (a table of Room references) and a few items, walked by a player object through 400,000
-- generated commands (go, take, drop, look).
local Room = {}
Room.__index = Room
function Room.new(n) return setmetatable({id = n, exits = {}, items = 0, visits = 0}, Room) end
function Room:link(dir, other) self.exits[dir] = other end
local Player = {}
Player.__index = Player
function Player.new(start) return setmetatable({at = start, carried = 0, moves = 0, blocked = 0}, Player) end
function Player:go(dir)
  local next = self.at.exits[dir]
  if next == nil then self.blocked = self.blocked + 1; return false end
  self.at = next
  next.visits = next.visits + 1
  self.moves = self.moves + 1
  return true
end
function Player:take()
  local at = self.at
  if at.items > 0 then at.items = at.items - 1; self.carried = self.carried + 1 end
end
function Player:drop()
  if self.carried > 0 then self.carried = self.carried - 1; self.at.items = self.at.items + 1 end
end
local rooms = {}
for i = 0, 399 do rooms[i] = Room.new(i) end
local seed = 11
for i = 0, 399 do
  local r = rooms[i]
  r.items = i % 3
  for d = 0, 3 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    if seed % 5 ~= 0 then r:link(d, rooms[(seed >> 8) % 400]) end
  end
end
local player = Player.new(rooms[0])
local looks = 0
for step = 0, 399999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local command = seed % 10
  if command < 6 then player:go((seed >> 8) % 4)
  elseif command < 8 then player:take()
  elseif command < 9 then player:drop()
  else looks = looks + player.at.id end
end
local busiest = 0
for i = 1, 399 do if rooms[i].visits > rooms[busiest].visits then busiest = i end end
print(player.moves .. ' ' .. player.blocked .. ' ' .. player.carried .. ' ' .. looks .. ' ' .. busiest)
