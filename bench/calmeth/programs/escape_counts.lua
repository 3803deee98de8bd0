local size, limit = 160, 60
local tally = {}
for k = 0, limit do tally[k] = 0 end
local inside = 0
for py = 0, size - 1 do
  local ci = py * 2.4 / size - 1.2
  for px = 0, size - 1 do
    local cr = px * 3.0 / size - 2.1
    local zr, zi = 0.0, 0.0
    local k = 0
    while k < limit and zr * zr + zi * zi <= 4.0 do
      local t = zr * zr - zi * zi + cr
      zi = 2.0 * zr * zi + ci
      zr = t
      k = k + 1
    end
    tally[k] = tally[k] + 1
    if k == limit then inside = inside + 1 end
  end
end
local check = 0
for k = 0, limit do check = (check * 31 + tally[k]) % 1000000007 end
return inside .. ":" .. check
