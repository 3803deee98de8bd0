local t = {}
for i = 0, 199999 do t["key" .. i] = i end
local sum = 0
for i = 0, 199999 do sum = (sum + t["key" .. i]) % 1000003 end
print(sum)
