-- A stock report: 80,000 generated movements of 50 items through 6 depots, the stock of each
-- depot and item kept in a table by a made text key and the moves of each item in another,
-- then a line per depot listing every item's stock, built and measured four times.
local items, depots = {}, {'arden', 'bexley', 'carlow', 'dunmore', 'elgin', 'fenwick'}
for i = 0, 49 do items[#items + 1] = 'p-' .. (500 + i * 7) end
local stock, moves = {}, {}
local state = 7
for m = 0, 79999 do
  state = (state * 1103515245 + 12345) % 2147483648
  local item = items[state % 50 + 1]
  local depot = depots[(state >> 8) % 6 + 1]
  local change = (state >> 12) % 40 - 20
  local key = depot .. ':' .. item
  if stock[key] == nil then stock[key] = change
  else stock[key] = stock[key] + change end
  if moves[item] == nil then moves[item] = 1
  else moves[item] = moves[item] + 1 end
end
local size, count, lowest = 0, 0, 0
for round = 0, 3 do
  for d = 1, #depots do
    local text = {depots[d] .. ' |'}
    for i = 1, #items do
      local s = stock[depots[d] .. ':' .. items[i]]
      if s == nil then s = 0 end
      text[#text + 1] = ' ' .. items[i] .. ':' .. s
      if s < lowest then lowest = s end
    end
    local line = table.concat(text)
    size = size + #line
    count = count + 1
  end
end
local all = 0
for i = 1, #items do all = all + moves[items[i]] end
print(count .. ' ' .. size .. ' ' .. lowest .. ' ' .. all)
