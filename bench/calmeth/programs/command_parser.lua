-- A text adventure's command parser: 60,000 typed commands made from verbs, directions and
-- items, each split at its first space by small functions, the verbs counted in a table and
-- the player's walk and the items held kept in a Player with a table of counts.
local function newPlayer()
  local held = {}
  for k = 0, 7 do held[k] = 0 end
  return {x = 0, y = 0, moves = 0, held = held}
end
local function verbOf(line)
  local at = string.find(line, " ", 1, true)
  if at == nil then return line end
  return string.sub(line, 1, at - 1)
end
local function nounOf(line)
  local at = string.find(line, " ", 1, true)
  if at == nil then return "" end
  return string.sub(line, at + 1)
end
local function indexIn(names, n, name)
  for i = 0, n - 1 do
    if names[i] == name then return i end
  end
  return -1
end
local verbs = {[0] = "go", "take", "drop", "look"}
local dirs = {[0] = "north", "south", "east", "west"}
local items = {[0] = "lamp", "key", "rope", "coin", "bread", "map", "sword", "shell"}
local counts = {}
for v = 0, 3 do counts[verbs[v]] = 0 end
local p = newPlayer()
local seed = 3
local refused, looks = 0, 0
for c = 0, 59999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local verb = verbs[(seed // 65536) % 4]
  local line = verb
  if verb == "go" then
    line = verb .. " " .. dirs[(seed // 1024) % 4]
  elseif verb ~= "look" then
    line = verb .. " " .. items[(seed // 4096) % 8]
  end
  local v = verbOf(line)
  local noun = nounOf(line)
  counts[v] = counts[v] + 1
  if v == "go" then
    local d = indexIn(dirs, 4, noun)
    if d == 0 then p.y = p.y + 1
    elseif d == 1 then p.y = p.y - 1
    elseif d == 2 then p.x = p.x + 1
    else p.x = p.x - 1 end
    p.moves = p.moves + 1
  elseif v == "take" then
    local k = indexIn(items, 8, noun)
    p.held[k] = p.held[k] + 1
  elseif v == "drop" then
    local k = indexIn(items, 8, noun)
    if p.held[k] > 0 then p.held[k] = p.held[k] - 1
    else refused = refused + 1 end
  else
    looks = looks + 1
  end
end
local kept = 0
for k = 0, 7 do kept = kept * 7 + p.held[k] end
return p.x .. ":" .. p.y .. ":" .. p.moves .. ":" .. counts["take"] .. ":" .. refused .. ":" .. looks .. ":" .. kept
