-- Digit sums of the numbers below 400,000 counted in a histogram Array at the top level, then
-- the most common sum and a checksum of the counts.
local hist = {}
for s = 0, 63 do hist[s] = 0 end
for n = 1, 399999 do
  local m, sum = n, 0
  while m > 0 do sum = sum + m % 10; m = m // 10 end
  hist[sum] = hist[sum] + 1
end
local best, check = 0, 0
for s = 0, 63 do
  if hist[s] > hist[best] then best = s end
  check = (check * 31 + hist[s]) % 1000000007
end
print(best .. ' ' .. hist[best] .. ' ' .. check)
