-- 30,000 words given keys of their sorted letters, counted in a table (as anagrams.cm).
local letters = "abcdefgh"
local function keyOf(word)
  local counts = {}
  for c = 1, 26 do counts[c] = 0 end
  for i = 1, #word do local c = string.byte(word, i) - 96; counts[c] = counts[c] + 1 end
  local key = ""
  for c = 1, 26 do
    for k = 1, counts[c] do key = key .. string.sub(letters, c, c) end
  end
  return key
end
local classes = {}
local distinct, biggest, seed = 0, 0, 7
for i = 0, 29999 do
  local word = ""
  for k = 0, 4 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    local at = seed % 6 + 1
    word = word .. string.sub(letters, at, at)
  end
  local key = keyOf(word)
  if classes[key] == nil then
    classes[key] = 1
    distinct = distinct + 1
  else
    local n = classes[key] + 1
    classes[key] = n
    if n > biggest then biggest = n end
  end
end
return distinct .. ":" .. biggest .. ":" .. classes["abcde"]
