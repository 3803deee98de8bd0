local stack = {}
local total = 0
for i = 0, 49999 do
  local token = (i * 37) % 11
  if token < 8 or #stack < 2 then
    stack[#stack + 1] = token + 1
  else
    local b = table.remove(stack)
    local a = table.remove(stack)
    local r
    if token == 8 then r = (a + b) % 100003
    elseif token == 9 then r = (a * b) % 100003
    else r = (a - b + 100003) % 100003 end
    stack[#stack + 1] = r
  end
end
for i = 1, #stack do total = (total * 31 + stack[i]) % 1000003 end
print(total)
