-- A binary search tree of 20,000 pseudo-random keys built by insertion, each key and the one
-- after it searched for five times, and the tree's depth (the twin of bst.sv).
local function Tree(k) return {key = k, left = nil, right = nil} end
local function insert(root, k)
  if root == nil then return Tree(k) end
  local p = root
  while true do
    if k < p.key then
      if p.left == nil then p.left = Tree(k); return root end
      p = p.left
    elseif k > p.key then
      if p.right == nil then p.right = Tree(k); return root end
      p = p.right
    else
      return root
    end
  end
end
local function contains(p, k)
  while p ~= nil do
    if k == p.key then return true end
    if k < p.key then p = p.left else p = p.right end
  end
  return false
end
local function depth(p)
  if p == nil then return 0 end
  local a = depth(p.left)
  local b = depth(p.right)
  return 1 + (a > b and a or b)
end
local root = nil
local seed = 12345
for i = 0, 19999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  root = insert(root, seed % 1000000)
end
local found = 0
for r = 0, 4 do
  seed = 12345
  for i = 0, 19999 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    if contains(root, seed % 1000000) then found = found + 1 end
    if contains(root, seed % 1000000 + 1) then found = found + 1 end
  end
end
print(found .. " " .. depth(root))
