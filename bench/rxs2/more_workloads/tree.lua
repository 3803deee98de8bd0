-- A binary search tree of 60,000 pseudo-random keys: nodes made by a constructor, inserted by a
-- loop in a function, 100,000 look-ups, then a weighted sum of the nodes by recursion.
local TreeNode = {}
TreeNode.__index = TreeNode
function TreeNode.new(k)
  return setmetatable({key = k, left = nil, right = nil, count = 1}, TreeNode)
end
local function insert(root, k)
  if root == nil then return TreeNode.new(k) end
  local p = root
  while true do
    if k < p.key then
      if p.left == nil then p.left = TreeNode.new(k); break end
      p = p.left
    elseif k > p.key then
      if p.right == nil then p.right = TreeNode.new(k); break end
      p = p.right
    else
      p.count = p.count + 1
      break
    end
  end
  return root
end
local function contains(root, k)
  local p = root
  while p ~= nil do
    if k < p.key then p = p.left
    elseif k > p.key then p = p.right
    else return true end
  end
  return false
end
local function weigh(p, depth)
  if p == nil then return 0 end
  return p.key % 7 * depth + p.count + weigh(p.left, depth + 1) + weigh(p.right, depth + 1)
end
local root = nil
local seed = 7
for i = 0, 59999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  root = insert(root, seed % 100000)
end
local found = 0
for i = 0, 99999 do if contains(root, i) then found = found + 1 end end
print(found .. ' ' .. weigh(root, 1))
