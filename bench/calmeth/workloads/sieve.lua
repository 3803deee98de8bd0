-- The primes below 1,000,000 by the sieve of Eratosthenes, twice.
local function countPrimes(n)
  local composite = {}
  for i = 1, n do composite[i] = false end
  local count = 0
  for i = 2, n do
    if not composite[i] then
      count = count + 1
      for j = i * i, n, i do composite[j] = true end
    end
  end
  return count
end
local total = 0
for round = 1, 2 do total = total + countPrimes(1000000) end
return string.format("%d", total)
