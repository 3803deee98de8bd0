-- Products of two 70 x 70 matrices of integers held as Arrays of rows, five times, in functions.
local function makeMatrix(n, k)
  local m = {}
  for i = 0, n - 1 do
    local row = {}
    for j = 0, n - 1 do row[j] = (i * k + j * 7) % 19 - 9 end
    m[i] = row
  end
  return m
end
local function multiply(a, b, n)
  local c = {}
  for i = 0, n - 1 do
    local ai, ci = a[i], {}
    for j = 0, n - 1 do
      local sum = 0
      for k = 0, n - 1 do sum = sum + ai[k] * b[k][j] end
      ci[j] = sum
    end
    c[i] = ci
  end
  return c
end
local n, check = 70, 0
for r = 0, 4 do
  local c = multiply(makeMatrix(n, r + 3), makeMatrix(n, r + 5), n)
  check = check + c[r][n - 1 - r] + c[n - 1][0]
end
print(check)
