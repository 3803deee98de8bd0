local function collatz(limit)
  local total = 0
  for n = 1, limit do
    local x = n
    while x ~= 1 do
      if x % 2 == 0 then
        x = x // 2
      else
        x = 3 * x + 1
      end
      total = total + 1
    end
  end
  return total
end
print(collatz(40000))
