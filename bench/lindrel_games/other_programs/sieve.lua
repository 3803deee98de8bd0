local function bubble(n)
  local a = {}
  local seed = 12345
  for i = 0, n - 1 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    a[i] = seed % 100000
  end
  for i = 0, n - 2 do
    for j = 0, n - 2 - i do
      if a[j] > a[j + 1] then a[j], a[j + 1] = a[j + 1], a[j] end
    end
  end
  local check = 0
  for i = 0, n - 1 do check = (check * 31 + a[i]) % 1000003 end
  return check
end
print(bubble(1200))
