-- 30,000 sentences of words with single and double blanks between them, each read by a
-- function that cuts it at the blanks and joins the first letter of every word in capitals.
local function initials(sentence)
  local letters = ""
  local from = 1
  local blank = string.find(sentence, " ", 1, true)
  while blank do
    if blank > from then letters = letters .. string.upper(string.sub(sentence, from, from)) end
    from = blank + 1
    blank = string.find(sentence, " ", from, true)
  end
  if from <= #sentence then letters = letters .. string.upper(string.sub(sentence, from, from)) end
  return letters
end
local words = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf"}
local total = 0
local last = ""
for i = 0, 29999 do
  local sentence = words[i % 7 + 1] .. " " .. words[i * 3 % 7 + 1] .. "  " .. words[i * 5 % 7 + 1] .. " " .. i ..
                   " " .. words[i % 5 + 1]
  local made = initials(sentence)
  total = total + #made
  last = made
end
return total .. ":" .. last
