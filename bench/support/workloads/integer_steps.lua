-- 3,000,000 steps of integer arithmetic at the top level: multiply, divide, remainder, shift, add.
local s = 0
for i = 1, 3000000 do
  s = (s * 7 + i) % 1000003 + (i >> 2) + i // 13
end
print(s)
