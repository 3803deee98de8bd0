local best, bestStart = 0, 0
for n = 1, 299999 do
  local steps = 0
  local v = n
  while v ~= 1 do
    if v % 2 == 0 then v = v // 2 else v = 3 * v + 1 end
    steps = steps + 1
  end
  if steps > best then best = steps; bestStart = n end
end
print(bestStart .. " " .. best)
