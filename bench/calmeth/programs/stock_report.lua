local function sortNames(a, n)
  for i = 2, n do
    local key = a[i]
    local j = i - 1
    while j >= 1 and a[j] > key do
      a[j + 1] = a[j]
      j = j - 1
    end
    a[j + 1] = key
  end
end
local parts = 300
local names = {}
local stock = {}
for i = 0, parts - 1 do
  local name = "part-" .. (i * 37 % parts)
  names[i + 1] = name
  stock[name] = 50
end
local seed = 7
local refused = 0
local moved = 0
for n = 0, 399999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local name = names[seed % parts + 1]
  local qty = seed // 300 % 20 + 1
  local have = stock[name]
  if seed // 7 % 3 == 0 then
    stock[name] = have + qty
    moved = moved + qty
  elseif have >= qty then
    stock[name] = have - qty
    moved = moved + qty
  else
    refused = refused + 1
  end
end
sortNames(names, parts)
local report = ""
local total = 0
local check = 0
for i = 1, parts do
  local line = names[i]
  while #line < 12 do line = line .. " " end
  local q = stock[names[i]]
  line = line .. q
  check = (check * 31 + #line * 7 + q) % 1000000007
  total = total + q
  report = report .. line .. "\n"
end
return names[1] .. ":" .. names[parts] .. ":" .. total .. ":" .. refused .. ":" .. moved .. ":" .. check .. ":" .. #report
