local function powmod(b, e, m)
  if e == 0 then
    return 1
  end
  local h = powmod(b, e // 2, m)
  h = h * h % m
  if e % 2 == 1 then
    h = h * b % m
  end
  return h
end
local total = 0
for b = 2, 601 do
  for e = 1, 400 do
    total = (total * 31 + powmod(b, e, 1000003)) % 1000000007
  end
end
print(total)
