local function hanoi(n, source, target, spare, sum)
  if n == 0 then return sum end
  sum = hanoi(n - 1, source, spare, target, sum)
  sum = (sum * 7 + source * 3 + target) % 1000003
  return hanoi(n - 1, spare, target, source, sum)
end
print(hanoi(18, 1, 3, 2, 0))
