local Ring = {}
Ring.__index = Ring
function Ring.new(n)
  return setmetatable({items = {}, capacity = n, head = 0, count = 0}, Ring)
end
function Ring:push(v)
  if self.count == self.capacity then return false end
  self.items[(self.head + self.count) % self.capacity] = v
  self.count = self.count + 1
  return true
end
function Ring:pop()
  local v = self.items[self.head]
  self.head = (self.head + 1) % self.capacity
  self.count = self.count - 1
  return v
end
local ring = Ring.new(1000)
local seed, check, dropped = 3, 0, 0
for round = 0, 3999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local pushes = seed // 65536 % 200
  for i = 0, pushes - 1 do
    if not ring:push(round * 7 + i) then dropped = dropped + 1 end
  end
  seed = (seed * 1103515245 + 12345) % 2147483648
  local pops = seed // 65536 % 200
  while pops > 0 and ring.count > 0 do
    check = (check * 31 + ring:pop()) % 1000000007
    pops = pops - 1
  end
end
return check .. ":" .. dropped .. ":" .. ring.count
