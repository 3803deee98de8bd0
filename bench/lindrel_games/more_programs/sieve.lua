local v = {}
local seed = 12345
for i = 0, 2999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  v[i] = seed % 100000
end
for i = 1, 2999 do
  local key = v[i]
  local j = i - 1
  while j >= 0 and v[j] > key do
    v[j + 1] = v[j]
    j = j - 1
  end
  v[j + 1] = key
end
local check = 0
for i = 0, 2999 do check = (check * 31 + v[i]) % 1000000007 end
print(check)
