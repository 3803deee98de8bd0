local function isprime(n)
  if n < 2 then return false end
  local d = 3
  while d * d <= n do
    if n % d == 0 then return false end
    d = d + 2
  end
  return true
end
local function primes(top)
  local count, sum = 1, 2
  local n = 3
  while n < top do
    if isprime(n) then
      count = count + 1
      sum = (sum + n) % 1000000007
    end
    n = n + 2
  end
  return count * 1000000000 + sum
end
print(primes(150000))
