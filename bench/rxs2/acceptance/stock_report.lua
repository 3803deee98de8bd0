-- A stock report: 80,000 generated movements of 50 parts through 6 depots, the stock of each
-- depot and part kept in a table by a made text key and the moves of each part in another,
-- then a line per depot listing every part's stock, built and measured four times.
local parts, depots = {}, {'arden', 'bexley', 'carlow', 'dunmore', 'elgin', 'fenwick'}
for i = 0, 49 do parts[#parts + 1] = 'p-' .. (500 + i * 7) end
local stock, moves = {}, {}
local state = 7
for m = 0, 79999 do
  state = (state * 1103515245 + 12345) % 2147483648
  local part = parts[state % 50 + 1]
  local depot = depots[(state >> 8) % 6 + 1]
  local change = (state >> 12) % 40 - 20
  local key = depot .. ':' .. part
  if stock[key] == nil then stock[key] = change
  else stock[key] = stock[key] + change end
  if moves[part] == nil then moves[part] = 1
  else moves[part] = moves[part] + 1 end
end
local size, count, lowest = 0, 0, 0
for round = 0, 3 do
  for d = 1, #depots do
    local text = {depots[d] .. ' |'}
    for i = 1, #parts do
      local s = stock[depots[d] .. ':' .. parts[i]]
      if s == nil then s = 0 end
      text[#text + 1] = ' ' .. parts[i] .. ':' .. s
      if s < lowest then lowest = s end
    end
    local line = table.concat(text)
    size = size + #line
    count = count + 1
  end
end
local all = 0
for i = 1, #parts do all = all + moves[parts[i]] end
print(count .. ' ' .. size .. ' ' .. lowest .. ' ' .. all)
