local count = 0
for n = 2, 59999 do
  local d = 2
  local prime = 1
  while d * d <= n do
    if n % d == 0 then prime = 0 break end
    d = d + 1
  end
  count = count + prime
end
print(count)
