-- A sorted table of 20,000 keys built in a function, then 400,000 look-ups by a binary search
-- helper that takes the array as an argument; hits and the positions' sum counted.
local function lowerBound(keys, n, want)
  local lo, hi = 0, n
  while lo < hi do
    local mid = (lo + hi) >> 1
    if keys[mid] < want then lo = mid + 1
    else hi = mid end
  end
  return lo
end
local function buildKeys(n)
  local keys = {}
  local v, seed = 0, 5
  for i = 0, n - 1 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    v = v + 1 + seed % 7
    keys[i] = v
  end
  return keys
end
local function run()
  local n = 20000
  local keys = buildKeys(n)
  local top = keys[n - 1]
  local hits, sum, seed = 0, 0, 9
  for q = 0, 399999 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    local want = seed % (top + 1)
    local at = lowerBound(keys, n, want)
    if at < n and keys[at] == want then hits = hits + 1 end
    sum = (sum + at) % 1000000007
  end
  return hits .. ' ' .. sum
end
print(run())
