local values = {}
for i = 0, 99999 do values[#values + 1] = (i * 7) % 1000 end
local n = #values
local low, high = 1, n
while low < high do
  values[low], values[high] = values[high], values[low]
  low = low + 1
  high = high - 1
end
local sum = 0
for i = 0, n - 1 do sum = (sum + values[i + 1] * (i % 13)) % 1000003 end
print(sum)
