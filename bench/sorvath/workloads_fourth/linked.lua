-- 20,000 nodes linked into a list by a function, then reversed in place and walked, twenty times
-- (the twin of linked.sv).
local function Node(v, n) return {value = v, next = n} end
local function build(n)
  local head = nil
  for i = 0, n - 1 do head = Node(i * 7 % 1000, head) end
  return head
end
local function walk(p)
  local s, k = 0, 0
  while p ~= nil do s = (s * 31 + p.value) % 1000003; k = k + 1; p = p.next end
  return s + k
end
local function reverse(p)
  local done = nil
  while p ~= nil do local rest = p.next; p.next = done; done = p; p = rest end
  return done
end
local list = build(20000)
local check = walk(list)
for r = 0, 19 do
  list = reverse(list)
  check = (check * 7 + walk(list)) % 1000003
end
print(check)
