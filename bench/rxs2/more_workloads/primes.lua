-- Primes below 60,000 by trial division in a function over the primes found so far (a heap
-- Array grown by appending), then the gaps between them counted in a second Array.
local function isPrime(n, primes)
  for i = 0, #primes do
    local p = primes[i]
    if p * p > n then return true end
    if n % p == 0 then return false end
  end
  return true
end
local primes = {[0] = 2}
for n = 3, 59999, 2 do if isPrime(n, primes) then primes[#primes + 1] = n end end
local gaps = {}
for g = 0, 99 do gaps[g] = 0 end
local widest = 0
for i = 1, #primes do
  local gap = primes[i] - primes[i - 1]
  gaps[gap // 2] = gaps[gap // 2] + 1
  if gap > widest then widest = gap end
end
print((#primes + 1) .. ' ' .. widest .. ' ' .. gaps[1] .. ' ' .. gaps[3])
