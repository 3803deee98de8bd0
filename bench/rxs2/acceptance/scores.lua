-- Exam scores: pseudo-random scores of classes of 4,000 students counted into 101 buckets of
-- an array, the buckets' running sums, the class put in order from its counts, then the median
-- and the 90th percentile found by a binary search of the sums, for 60 classes.
local function makeScores(n, seed)
  local scores = {}
  for i = 0, n - 1 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    scores[i] = seed % 101
  end
  return scores, n
end
local function percentile(sums, n, p)
  local want = (n * p) // 100
  local lo, hi = 0, 100
  while lo < hi do
    local mid = (lo + hi) // 2
    if sums[mid] > want then hi = mid else lo = mid + 1 end
  end
  return lo
end
local function summarize(scores, n)
  local counts = {}
  for b = 0, 100 do counts[b] = 0 end
  for i = 0, n - 1 do local v = scores[i]; counts[v] = counts[v] + 1 end
  local sums, run = {}, 0
  for s = 0, 100 do run = run + counts[s]; sums[s] = run end
  local sorted, at = {}, 0
  for v = 0, 100 do
    for k = counts[v], 1, -1 do sorted[at] = v; at = at + 1 end
  end
  local check = 0
  for j = 0, n - 1, 7 do check = (check * 31 + sorted[j]) % 1000003 end
  return {percentile(sums, n, 50), percentile(sums, n, 90), check}
end
local total, line = 0, ''
for c = 0, 59 do
  local r = summarize(makeScores(4000, c + 1))
  total = (total + r[1] * 7 + r[2] * 3 + r[3]) % 1000000007
  if c % 20 == 0 then line = line .. r[1] .. '/' .. r[2] .. ' ' end
end
print(line .. total)
