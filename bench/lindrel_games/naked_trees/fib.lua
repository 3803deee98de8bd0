local function height(left, right, node)
  if node < 0 then return 0 end
  local a = height(left, right, left[node])
  local b = height(left, right, right[node])
  if a > b then return a + 1 end
  return b + 1
end
local function keysum(left, right, key, node)
  if node < 0 then return 0 end
  return key[node] + keysum(left, right, key, left[node]) + keysum(left, right, key, right[node])
end
local left, right, key = {}, {}, {}
local x = 12345
for count = 0, 3999 do
  x = (x * 1103515245 + 12345) % 2147483648
  key[count] = x % 1000000
  left[count] = -1
  right[count] = -1
  if count > 0 then
    local at = 0
    while true do
      if key[count] < key[at] then
        if left[at] < 0 then left[at] = count break end
        at = left[at]
      else
        if right[at] < 0 then right[at] = count break end
        at = right[at]
      end
    end
  end
end
local total = 0
for r = 1, 150 do
  total = (total * 31 + height(left, right, 0) * 1000003 + keysum(left, right, key, 0)) % 1000000007
end
print(total)
