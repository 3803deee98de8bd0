-- A text of 2,000 lines shifted through the alphabet by a function, letter by letter, then
-- shifted back; the result counts the lines that came back unchanged and the letters shifted.
local function shift(text, k)
  local alphabet = "abcdefghijklmnopqrstuvwxyz"
  local out = ""
  for i = 1, #text do
    local c = string.sub(text, i, i)
    local at = string.find(alphabet, c, 1, true)
    if at == nil then
      out = out .. c
    else
      local to = (at - 1 + k) % 26 + 1
      out = out .. string.sub(alphabet, to, to)
    end
  end
  return out
end
local same = 0
local letters = 0
local sample = ""
for i = 0, 1999 do
  local line = "line " .. i .. ": the quick brown fox jumps over the lazy dog"
  local coded = shift(line, i % 25 + 1)
  local back = shift(coded, 26 - (i % 25 + 1))
  if back == line then same = same + 1 end
  letters = letters + #coded
  if i == 1999 then sample = string.sub(coded, 1, 4) end
end
return same .. ":" .. letters .. ":" .. sample
