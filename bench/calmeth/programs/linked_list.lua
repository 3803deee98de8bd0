-- A linked list of 200,000 nodes built at its head, walked, summed and reversed twice.
local function Node(value, nxt) return {value = value, next = nxt} end
local function length(head)
  local n = 0
  local node = head
  while node ~= nil do
    n = n + 1
    node = node.next
  end
  return n
end
local function reverse(head)
  local previous = nil
  local node = head
  while node ~= nil do
    local nxt = node.next
    node.next = previous
    previous = node
    node = nxt
  end
  return previous
end
local head = nil
for i = 0, 199999 do head = Node(i % 1000, head) end
local sum = 0
local node = head
while node ~= nil do
  sum = sum + node.value
  node = node.next
end
head = reverse(reverse(head))
return sum .. ":" .. length(head) .. ":" .. head.value
