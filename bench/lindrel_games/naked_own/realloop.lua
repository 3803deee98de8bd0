local function roots(n)
  local sum = 0.0
  for i = 1, n do
    local v = i + 0.0
    local x = v
    for k = 1, 8 do x = (x + v / x) * 0.5 end
    sum = sum + x
  end
  return sum
end
print(math.floor(roots(200000) * 1000.0 + 0.5))
