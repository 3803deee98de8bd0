local heap = {keys = {}, size = 0}
local function push(key)
  local keys = heap.keys
  local i = heap.size
  keys[i] = key
  heap.size = heap.size + 1
  while i > 0 do
    local parent = (i - 1) // 2
    if keys[parent] <= keys[i] then break end
    keys[parent], keys[i] = keys[i], keys[parent]
    i = parent
  end
end
local function pop()
  local keys = heap.keys
  local top = keys[0]
  heap.size = heap.size - 1
  keys[0] = keys[heap.size]
  local i = 0
  while true do
    local left = i * 2 + 1
    if left >= heap.size then break end
    local small = left
    if left + 1 < heap.size and keys[left + 1] < keys[left] then small = left + 1 end
    if keys[i] <= keys[small] then break end
    keys[small], keys[i] = keys[i], keys[small]
    i = small
  end
  return top
end
local seed, check, popped = 99, 0, 0
for round = 0, 3 do
  for i = 0, 49999 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    push(seed % 1000000)
  end
  while heap.size > 10000 do
    check = (check * 31 + pop()) % 1000000007
    popped = popped + 1
  end
end
return popped .. ":" .. heap.size .. ":" .. check
