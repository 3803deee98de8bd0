-- Insertion sort of 3,000 pseudo-random integers in an array at the top level.
local a = {}
local seed = 99
for i = 0, 2999 do seed = (seed * 1103515245 + 12345) % 2147483648; a[i] = seed % 100000 end
for i = 1, 2999 do
  local v = a[i]
  local j = i - 1
  while j >= 0 and a[j] > v do a[j + 1] = a[j]; j = j - 1 end
  a[j + 1] = v
end
print(a[0] .. ' ' .. a[1500] .. ' ' .. a[2999])
