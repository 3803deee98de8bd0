-- Routes between 400 named towns: each town's roads kept in a table by its name (roads[name] a
-- list of the towns it reaches), then a breadth-first walk from 150 towns that marks each town's
-- distance and the town it was reached from by name (dist[other] = d, via[other] = town), and
-- the longest route to a last town reached spelt out.
local count = 400
local names = {}
for i = 0, count - 1 do names[i] = 'town' .. i end
local roads = {}
for i = 0, count - 1 do roads[names[i]] = {} end
local seed = 99
for i = 0, count - 1 do
  for k = 0, 2 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    local j = (seed >> 8) % count
    if j ~= i then
      local a, b = roads[names[i]], roads[names[j]]
      a[#a + 1] = names[j]
      b[#b + 1] = names[i]
    end
  end
end
local total, reached, longest = 0, 0, ''
for s = 0, 149 do
  local start = names[(s * 7) % count]
  local dist, via = {}, {}
  dist[start] = 0
  local queue = {start}
  local head, last = 1, start
  while head <= #queue do
    local town = queue[head]
    head = head + 1
    local d = dist[town] + 1
    local links = roads[town]
    for k = 1, #links do
      local other = links[k]
      if dist[other] == nil then
        dist[other] = d
        via[other] = town
        queue[#queue + 1] = other
        total = total + d
        last = other
      end
    end
  end
  reached = reached + #queue
  local route = last
  local t = last
  while t ~= start do route = via[t] .. '>' .. route; t = via[t] end
  if #route > #longest then longest = route end
end
print(total .. ' ' .. reached .. ' ' .. longest)
