local function palindromes(limit)
  local count = 0
  for n = 1, limit do
    local x, r = n, 0
    while x > 0 do
      r = r * 10 + x % 10
      x = x // 10
    end
    if r == n then count = count + 1 end
  end
  return count
end
print(palindromes(1500000))
