local function nextSeed(s)
  return (s * 1103515245 + 12345) % 2147483648
end
local function damage(attack, defence, roll)
  local d = attack * 2 - defence + roll % 7
  if d < 1 then
    return 1
  end
  return d
end
local seed = 42
local total = 0
for i = 0, 149999 do
  seed = nextSeed(seed)
  total = (total + damage(3 + i % 9, seed % 29, seed)) % 1000000007
end
print(total)
