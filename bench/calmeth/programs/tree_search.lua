-- A binary search tree of 100,000 pseudo-random keys, inserted by a function, then searched.
local function newNode(key) return {key = key, left = nil, right = nil} end
local function insert(root, key)
  local node = root
  while true do
    if key < node.key then
      if node.left == nil then node.left = newNode(key) return root end
      node = node.left
    else
      if node.right == nil then node.right = newNode(key) return root end
      node = node.right
    end
  end
end
local function depthOf(root, key)
  local depth = 0
  local node = root
  while node ~= nil and node.key ~= key do
    if key < node.key then node = node.left else node = node.right end
    depth = depth + 1
  end
  return depth
end
local seed = 12345
local root = newNode(500000)
for i = 0, 99999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  insert(root, seed % 1000000)
end
local total = 0
seed = 12345
for i = 0, 99999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  total = total + depthOf(root, seed % 1000000)
end
return tostring(total)
