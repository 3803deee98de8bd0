-- Loop-body locals: 30,000 passes, each making a point table and three integers of its own.
local function norm(p) return p.x * p.x + p.y * p.y end
local seed = 99
local sum = 0
for i = 0, 29999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local p = { x = 0, y = 0 }
  p.x = (seed >> 4) % 1000
  p.y = (seed >> 14) % 1000
  local n = norm(p)
  local q = n % 97
  local r = (n >> 3) % 13
  sum = (sum + n + q * r) % 1000003
end
print(sum)
