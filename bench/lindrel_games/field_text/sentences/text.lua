-- Sentences: 9,000 sentences of four to seven words drawn from twelve, each walked word by word:
-- the words that repeat the one before counted, the longest word's length summed, the initials
-- gathered and the sentences whose initials start with "s" counted, the initials' codes hashed.
local vocabulary = "sun moon star river stone cloud rain wind snow leaf tree seed "
local seed, repeats, longest, kept, sum = 99, 0, 0, 0, 0
for i = 0, 8999 do
  local sentence = ""
  seed = (seed * 1103515245 + 12345) % 2147483648
  local words = 4 + (seed >> 10) % 4
  for w = 1, words do
    seed = (seed * 1103515245 + 12345) % 2147483648
    local pick = (seed >> 7) % 12
    local from = 1
    for j = 1, pick do from = vocabulary:find(" ", from, true) + 1 end
    sentence = sentence .. vocabulary:sub(from, vocabulary:find(" ", from, true))
  end
  local initials, before, best = "", "", 0
  local at, size = 1, #sentence
  while at <= size do
    local space = sentence:find(" ", at, true)
    local word = sentence:sub(at, space - 1)
    if word == before then repeats = repeats + 1 end
    if space - at > best then best = space - at end
    initials = initials .. word:sub(1, 1)
    before = word
    at = space + 1
  end
  longest = longest + best
  if initials:sub(1, 1) == "s" then kept = kept + 1 end
  for k = 1, #initials do sum = (sum * 31 + initials:byte(k)) % 1000003 end
end
print(repeats .. " " .. longest .. " " .. kept .. " " .. sum)
