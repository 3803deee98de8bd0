local function steps(n)
  local v, s = 1.0, 0.0
  for i = 0, n - 1 do
    v = v * 0.999 + 0.5
    s = s + v / 3.0
  end
  return s
end
print(math.floor(steps(... or 500000)))
