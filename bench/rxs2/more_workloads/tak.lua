-- Takeuchi's function tak(18, 12, 6), four times: deep recursion with three arguments.
local function tak(x, y, z)
  if y >= x then return z end
  return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
end
local r = 0
for k = 0, 3 do r = r + tak(18, 12, 6) end
print(r)
