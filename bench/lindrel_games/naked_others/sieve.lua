local function sortsum(n, seed)
  local a = {}
  local x = seed
  for i = 0, n - 1 do
    x = (x * 1103515245 + 12345) % 2147483648
    a[i] = x % 100000
  end
  for top = n - 1, 1, -1 do
    for j = 0, top - 1 do
      if a[j] > a[j + 1] then
        a[j], a[j + 1] = a[j + 1], a[j]
      end
    end
  end
  local s = 0
  for i = 0, n - 1 do
    s = (s * 31 + a[i]) % 1000000007
  end
  return s
end
print(sortsum(2500, 7))
