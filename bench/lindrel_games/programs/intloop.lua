local function steps(n)
  local x, s = 1, 0
  for i = 0, n - 1 do
    x = (x * 1103 + i) % 1000003
    s = (s + (x >> 3)) % 1000000007
  end
  return s
end
print(steps(... or 600000))
