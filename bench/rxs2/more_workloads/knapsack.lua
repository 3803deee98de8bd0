-- 0/1 knapsack by dynamic programming at the top level: 150 items of pseudo-random weight and
-- value, a best-value row for capacities 0 to 4,000 in a table, then the items taken traced
-- back through a table of choices kept as one flat table.
local items, capacity = 150, 4000
local weight, value = {}, {}
local seed = 3
for i = 0, items - 1 do
  seed = (seed * 69069 + 1) % 4294967296
  weight[i] = 5 + seed % 60
  seed = (seed * 69069 + 1) % 4294967296
  value[i] = 1 + seed % 100
end
local best = {}
for c = 0, capacity do best[c] = 0 end
local took = {}
for i = 0, items - 1 do
  local w, v = weight[i], value[i]
  local row = i * (capacity + 1)
  for c = capacity, 0, -1 do
    local chosen = 0
    if c >= w then
      local gain = best[c - w] + v
      if gain > best[c] then best[c] = gain; chosen = 1 end
    end
    took[row + c] = chosen
  end
end
local left, count, spent = capacity, 0, 0
for i = items - 1, 0, -1 do
  if took[i * (capacity + 1) + left] == 1 then count = count + 1; spent = spent + weight[i]; left = left - weight[i] end
end
print(best[capacity] .. ' ' .. count .. ' ' .. spent)
