local function mandel(width, height, limit)
  local total = 0
  for py = 0, height - 1 do
    local ci = py * 2.0 / height - 1.0
    for px = 0, width - 1 do
      local cr = px * 3.0 / width - 2.0
      local zr, zi = 0.0, 0.0
      local k = 0
      while k < limit do
        local zr2 = zr * zr
        local zi2 = zi * zi
        if zr2 + zi2 > 4.0 then
          break
        end
        zi = 2.0 * zr * zi + ci
        zr = zr2 - zi2 + cr
        k = k + 1
      end
      total = total + k
    end
  end
  return total
end
print(mandel(160, 100, 200))
