local function ack(m, n)
  if m == 0 then return n + 1 end
  if n == 0 then return ack(m - 1, 1) end
  return ack(m - 1, ack(m, n - 1))
end
local function acksum()
  local total = 0
  for m = 0, 3 do
    for n = 0, 7 do
      total = total * 3 + ack(m, n)
    end
  end
  return total + ack(3, 8)
end
print(acksum())
