-- The longest Collatz chain below 300,000, each chain's length kept for the chains that reach it.
local function longestStart(limit)
  local lengths = {}
  for i = 0, limit - 1 do lengths[i] = 0 end
  lengths[1] = 1
  local best, bestLength = 1, 1
  for start = 2, limit - 1 do
    local n = start
    local steps = 0
    while n >= limit or lengths[n] == 0 do
      if n % 2 == 0 then
        n = n // 2
      else
        n = 3 * n + 1
      end
      steps = steps + 1
    end
    local total = steps + lengths[n]
    lengths[start] = total
    if total > bestLength then
      bestLength = total
      best = start
    end
  end
  return best * 1000 + bestLength
end
return "" .. longestStart(300000)
