local function step(x)
  if x % 2 == 0 then return x // 2 end
  return 3 * x + 1
end
local function walk(limit)
  local total, longest = 0, 0
  for n = 1, limit do
    local x, length = n, 0
    while x ~= 1 do
      x = step(x)
      length = length + 1
    end
    total = total + length
    if length > longest then longest = length end
  end
  return total + longest
end
print(walk(30000))
