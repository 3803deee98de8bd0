-- A text of 400,000 characters with runs of one letter (1 to 12 long) encoded as count and
-- letter ("3a12b1c..."), decoded again by reading the counts back, and checked against the
-- original; the encoded length, the runs and the longest run.
local letters = {[0] = "a", "b", "c", "d", "e", "f"}
local made = {}
local seed = 23
local total = 0
local last = -1
while total < 400000 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local k = seed % 6
  if k == last then k = (k + 1) % 6 end
  last = k
  local len = 1 + (seed // 6) % 12
  local letter = letters[k]
  for j = 1, len do made[#made + 1] = letter end
  total = total + len
end
local text = table.concat(made)
local n = #text
local byte, sub = string.byte, string.sub
local enc = {}
local runs, longest = 0, 0
local i = 1
while i <= n do
  local c = byte(text, i)
  local j = i + 1
  while j <= n and byte(text, j) == c do j = j + 1 end
  local run = j - i
  if run > longest then longest = run end
  enc[#enc + 1] = "" .. run .. sub(text, i, i)
  runs = runs + 1
  i = j
end
local code = table.concat(enc)
local m = #code
local dec = {}
local count = 0
for p = 1, m do
  local c = byte(code, p)
  if c >= 48 and c <= 57 then
    count = count * 10 + (c - 48)
  else
    local letter = sub(code, p, p)
    for j = 1, count do dec[#dec + 1] = letter end
    count = 0
  end
end
local back = table.concat(dec)
print(m .. ":" .. runs .. ":" .. longest .. ":" .. (back == text and 1 or 0))
