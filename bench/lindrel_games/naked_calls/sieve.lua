local function count(w, i, n, left)
  if left == 0 then return 1 end
  if i == n or left < 0 then return 0 end
  return count(w, i + 1, n, left - w[i]) + count(w, i + 1, n, left)
end
local function subsets(n)
  local w = {}
  local x = 11
  for i = 0, n - 1 do
    x = (x * 75 + 74) % 65537
    w[i] = x % 29 + 3
  end
  local total = 0
  for target = 150, 151 do
    total = (total * 7 + count(w, 0, n, target)) % 1000000007
  end
  return total
end
print(subsets(20))
