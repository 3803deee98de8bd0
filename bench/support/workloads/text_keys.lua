-- 200,000 text keys put into a map, then each read back.
local map = {}
for i = 1, 200000 do map["key" .. i] = i end
local sum = 0
for i = 1, 200000 do sum = sum + map["key" .. i] end
print(sum)
