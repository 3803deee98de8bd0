local primes = {}
local found = 0
local function isPrime(n)
  for i = 0, found - 1 do
    local p = primes[i]
    if p * p > n then return true end
    if n % p == 0 then return false end
  end
  return true
end
local candidate = 2
while found < 20000 do
  if isPrime(candidate) then primes[found] = candidate found = found + 1 end
  candidate = candidate + 1
end
local check = 0
for i = 0, found - 1, 100 do check = (check * 31 + primes[i]) % 1000000007 end
return primes[found - 1] .. ":" .. check
