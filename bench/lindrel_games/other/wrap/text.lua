-- A paragraph of 20,000 words made of syllables, wrapped greedily into lines of at most 48
-- characters: the lines counted, their slack squared and summed, the words that start with
-- "ka" counted.
local syllables = "ka,to,ri,mu,se,no,ha,li,"
local words = {}
local seed = 2024
for i = 0, 19999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local parts = 1 + (seed >> 12) % 3
  local made = ""
  for k = 0, parts - 1 do
    local at = ((seed >> (4 * k)) % 8) * 3
    made = made .. string.sub(syllables, at + 1, at + 2)
  end
  words[#words + 1] = made
end
local text = table.concat(words, " ")
local lines, slack, starting = 0, 0, 0
local line = ""
local start = 1
local length = #text
while start <= length do
  local space = string.find(text, " ", start, true) or (length + 1)
  local word = string.sub(text, start, space - 1)
  if string.sub(word, 1, 2) == "ka" then starting = starting + 1 end
  if #line == 0 then
    line = word
  elseif #line + 1 + #word <= 48 then
    line = line .. (" " .. word)
  else
    lines = lines + 1
    slack = slack + (48 - #line) * (48 - #line)
    line = word
  end
  start = space + 1
end
lines = lines + 1
print(lines .. " " .. slack .. " " .. starting)
