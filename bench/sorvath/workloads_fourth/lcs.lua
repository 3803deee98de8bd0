-- The longest common subsequence of two pseudo-random texts of 1,200 letters from four, by the
-- rows of its table that a function swaps after each row (the twin of lcs.sv).
local function lcs(x, y, n)
  local prev, cur = {}, {}
  for j = 0, n do prev[j] = 0 end
  for i = 1, n do
    cur[0] = 0
    for j = 1, n do
      if x[i - 1] == y[j - 1] then
        cur[j] = prev[j - 1] + 1
      elseif prev[j] >= cur[j - 1] then
        cur[j] = prev[j]
      else
        cur[j] = cur[j - 1]
      end
    end
    prev, cur = cur, prev
  end
  return prev[n]
end
local n = 1200
local a, b = {}, {}
local seed = 42
for i = 0, n - 1 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  a[i] = seed // 65536 % 4
  seed = (seed * 1103515245 + 12345) % 2147483648
  b[i] = seed // 65536 % 4
end
print(lcs(a, b, n))
