-- The primes below 200,000 counted by trial division in a function, with their sum (the twin of
-- primes.sv).
local function isPrime(n)
  if n < 2 then return false end
  if n % 2 == 0 then return n == 2 end
  local d = 3
  while d * d <= n do
    if n % d == 0 then return false end
    d = d + 2
  end
  return true
end
local count, sum = 0, 0
for n = 0, 199999 do
  if isPrime(n) then count = count + 1; sum = sum + n end
end
print(count .. " " .. sum)
