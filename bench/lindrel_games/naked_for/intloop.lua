local function primes(limit)
  local count, digits = 0, 0
  for n = 2, limit - 1 do
    local prime = 1
    local d = 2
    while d * d <= n do
      if n % d == 0 then
        prime = 0
        break
      end
      d = d + 1
    end
    if prime == 1 then
      count = count + 1
      local m = n
      while m > 0 do
        digits = digits + m % 10
        m = m // 10
      end
    end
  end
  return count * 1000000 + digits
end
print(primes(120000))
