-- Acronyms: 12,000 phrases of three to five words, each word capitalised in a copy of the
-- phrase and its first letters joined into an acronym; the acronyms starting with "S"
-- counted, the capitalised phrases' lengths summed, a check over the acronyms' letters.
local words = "sun,river,stone,apple,night,cloud,maple,ember,"
local seed, starting, total, check = 5, 0, 0, 0
for i = 0, 11999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local count = 3 + (seed >> 20) % 3
  local phrase, acronym = "", ""
  for k = 0, count - 1 do
    local pick = (seed >> (3 * k + 2)) % 8
    local from = 1
    for _ = 1, pick do from = words:find(",", from, true) + 1 end
    local word = words:sub(from, words:find(",", from, true) - 1)
    local head = word:sub(1, 1):upper()
    if k > 0 then phrase = phrase .. " " end
    phrase = phrase .. head .. word:sub(2)
    acronym = acronym .. head
  end
  if acronym:sub(1, 1) == "S" then starting = starting + 1 end
  total = total + #phrase
  check = (check * 3 + acronym:byte(#acronym)) % 1000003
end
print(starting .. " " .. total .. " " .. check)
