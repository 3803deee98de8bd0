-- A linked list of 200,000 nodes made by a constructor, walked to sum it, reversed in place
-- and walked again, three times over.
local Node = {}
Node.__index = Node
function Node.new(v, n) return setmetatable({value = v, next = n}, Node) end
local function build(count)
  local head = nil
  for i = 0, count - 1 do head = Node.new(i % 1000, head) end
  return head
end
local function total(list)
  local t = 0
  local p = list
  while p ~= nil do t = t + p.value; p = p.next end
  return t
end
local function reverse(list)
  local done = nil
  while list ~= nil do local rest = list.next; list.next = done; done = list; list = rest end
  return done
end
local result = 0
for round = 0, 2 do
  local list = build(200000)
  result = result + total(list)
  list = reverse(list)
  result = result + list.value + total(list)
end
print(result)
