local data = {}
local function siftDown(start, e)
  local root = start
  while root * 2 + 1 <= e do
    local child = root * 2 + 1
    if child + 1 <= e and data[child] < data[child + 1] then child = child + 1 end
    if data[root] < data[child] then
      data[root], data[child] = data[child], data[root]
      root = child
    else
      return
    end
  end
end
local seed = 5
for i = 0, 199999 do seed = (seed * 1103515245 + 12345) % 2147483648 data[i] = seed % 1000000 end
local count = 200000
for start = (count - 2) // 2, 0, -1 do siftDown(start, count - 1) end
for e = count - 1, 1, -1 do
  data[e], data[0] = data[0], data[e]
  siftDown(0, e - 1)
end
local check, ordered = 0, true
for i = 0, count - 1 do check = (check * 31 + data[i]) % 1000003 if i > 0 and data[i - 1] > data[i] then ordered = false end end
print(check .. ":" .. tostring(ordered))
