-- Keywords: 10,000 sentences of four to seven words drawn from ten, each searched for three
-- keywords (the first place of each, -1 when absent, summed), then walked word by word by its
-- spaces, each word compared with the one before it (the ones that sort after it counted).
local vocabulary = "ember,river,cloud,stone,maple,night,apple,brook,frost,amber,"
local seed, places, after, words = 4242, 0, 0, 0
-- The first place of `what` at or after `from`, counted from 0; -1 when absent.
local function place(s, what, from)
  local at = s:find(what, (from or 0) + 1, true)
  return at and at - 1 or -1
end
for i = 0, 9999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local count = 4 + (seed >> 9) % 4
  local sentence = ""
  for k = 0, count - 1 do
    local pick = (seed >> (2 * k + 3)) % 10
    if k > 0 then sentence = sentence .. " " end
    sentence = sentence .. vocabulary:sub(pick * 6 + 1, pick * 6 + 5)
  end
  places = places + place(sentence, "river") + place(sentence, "night") + place(sentence, "frost")
  local previous = ""
  local at, length = 0, #sentence
  while at < length do
    local space = place(sentence, " ", at)
    if space < 0 then space = length end
    local word = sentence:sub(at + 1, space)
    if word > previous then after = after + 1 end
    previous = word
    words = words + 1
    at = space + 1
  end
end
print(places .. " " .. after .. " " .. words)
