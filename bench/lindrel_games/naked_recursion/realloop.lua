local function tak(x, y, z)
  local lower = y - 1
  if y < x then
    return tak(tak(x - 1, y, z), tak(lower, z, x), tak(z - 1, x, y))
  end
  return z
end
print(tak(24, 16, 8))
