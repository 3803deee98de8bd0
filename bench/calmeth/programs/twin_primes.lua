-- Twin prime pairs below 2,000,000, marked in a sieve the function makes for itself.
local function twinPairs(limit)
  local crossed = {}
  for i = 0, limit do crossed[i] = false end
  local p = 2
  while p * p <= limit do
    if not crossed[p] then
      local q = p * p
      while q <= limit do
        crossed[q] = true
        q = q + p
      end
    end
    p = p + 1
  end
  local pairs = 0
  local k = 3
  while k + 2 <= limit do
    if not crossed[k] and not crossed[k + 2] then pairs = pairs + 1 end
    k = k + 2
  end
  return pairs
end
return "" .. twinPairs(2000000)
