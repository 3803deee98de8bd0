local function sieve(n)
  local flags = {}
  for i = 0, n do flags[i] = 0 end
  local count = 0
  for i = 2, n do
    if flags[i] == 0 then
      count = count + 1
      for j = i + i, n, i do flags[j] = 1 end
    end
  end
  return count
end
-- Rounds of the sieve: 2, or the chunk's argument.
local total = 0
for round = 1, (... or 2) do total = total + sieve(200000) end
print(total)
