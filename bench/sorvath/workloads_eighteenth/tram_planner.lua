-- A tram network's journey planner (the same program as tram_planner.sv): links in a table keyed
-- by the stops' names, a breadth-first search per journey over the names with a queue read from
-- a moving head and the hops in a table keyed by the names.
local lines = {"red", "blue", "green", "amber", "violet", "grey", "teal", "rose", "sand", "jade"}
local links = {}
for l = 1, #lines do
  local line = lines[l]
  for s = 0, 23 do
    local nxt = {}
    if s > 0 then nxt[#nxt + 1] = line .. "-" .. (s - 1) end
    if s < 23 then nxt[#nxt + 1] = line .. "-" .. (s + 1) end
    links[line .. "-" .. s] = nxt
  end
end
for l = 1, #lines - 1 do
  for s = 3, 23, 6 do
    local here = lines[l] .. "-" .. s
    local there = lines[l + 1] .. "-" .. (23 - s)
    local a = links[here]; a[#a + 1] = there
    local b = links[there]; b[#b + 1] = here
  end
end
local seed = 5
local found, hopsSum, longest = 0, 0, -1
local longestFrom, longestTo = "", ""
for j = 0, 399 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local from = lines[(seed // 3) % 10 + 1] .. "-" .. (seed // 31) % 24
  seed = (seed * 1103515245 + 12345) % 2147483648
  local to = lines[(seed // 3) % 10 + 1] .. "-" .. (seed // 31) % 24
  local hops = {}
  local queue = {from}
  hops[from] = 0
  local head = 1
  local result = -1
  while head <= #queue do
    local stop = queue[head]
    head = head + 1
    local h = hops[stop]
    if stop == to then result = h; break end
    local nxt = links[stop]
    for k = 1, #nxt do
      local n = nxt[k]
      if hops[n] == nil then
        hops[n] = h + 1
        queue[#queue + 1] = n
      end
    end
  end
  if result >= 0 then
    found = found + 1
    hopsSum = hopsSum + result
    if result > longest then longest = result; longestFrom = from; longestTo = to end
  end
end
print(found .. ":" .. hopsSum .. ":" .. longest .. ":" .. longestFrom .. ">" .. longestTo)
