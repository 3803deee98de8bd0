-- The multiples of 7 up to 1,400,000 written as text, each checked by a function that reads
-- its digits from both ends; the result counts the palindromes and the digits written.
local function isPalindrome(s)
  local i = 1
  local j = #s
  while i < j do
    if string.byte(s, i) ~= string.byte(s, j) then return 0 end
    i = i + 1
    j = j - 1
  end
  return 1
end
local count = 0
local digits = 0
local largest = ""
for n = 1, 200000 do
  local s = "" .. n * 7
  digits = digits + #s
  if isPalindrome(s) == 1 then
    count = count + 1
    largest = s
  end
end
return count .. ":" .. digits .. ":" .. largest
