local Stack = {}
Stack.__index = Stack
function Stack.new(capacity)
  return setmetatable({items = {}, top = 0}, Stack)
end
function Stack:push(v) self.items[self.top] = v self.top = self.top + 1 end
function Stack:pop() self.top = self.top - 1 return self.items[self.top] end
local stack = Stack.new(64)
local seed, check = 3, 0
for e = 0, 59999 do
  stack:push(1 + e % 10)
  for t = 0, 7 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    stack:push(seed % 100)
    local b = stack:pop()
    local a = stack:pop()
    if seed % 3 == 0 then stack:push((a * b) % 1000003) else stack:push(a + b) end
  end
  check = (check * 31 + stack:pop()) % 1000000007
end
return check .. ":" .. stack.top
