-- Pythagorean triples with a hypotenuse up to 600, counted by two nested loops and a search.
local function isqrt(n)
  local low, high = 0, n + 1
  while high - low > 1 do
    local middle = (low + high) // 2
    if middle * middle <= n then low = middle else high = middle end
  end
  return low
end
local function countTriples(limit)
  local count = 0
  for a = 1, limit do
    for b = a, limit do
      local square = a * a + b * b
      local c = isqrt(square)
      if c <= limit and c * c == square then count = count + 1 end
    end
  end
  return count
end
return "" .. countTriples(600)
