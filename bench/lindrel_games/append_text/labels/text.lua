-- Labels: 6,000 titles of two to four words made of syllables, each turned into a slug
-- character by character (a space becomes "-", a letter the same as the one before is left
-- out); the labels' lengths summed, those holding "-ka" counted, the last one shown.
local syllables = "ka,to,ri,mu,se,no,ha,aa,"
local seed = 31
local total, holding, last = 0, 0, ""
for i = 0, 5999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local title = ""
  local words = 2 + (seed >> 9) % 3
  for w = 0, words - 1 do
    if w > 0 then title = title .. " " end
    local a = ((seed >> (2 * w)) % 8) * 3
    title = title .. string.sub(syllables, a + 1, a + 2)
    local b = ((seed >> (2 * w + 5)) % 8) * 3
    title = title .. string.sub(syllables, b + 1, b + 2)
  end
  local slug = ""
  local before = ""
  for k = 1, #title do
    local c = string.sub(title, k, k)
    if c == " " then
      slug = slug .. "-"
    elseif c ~= before then
      slug = slug .. c
    end
    before = c
  end
  total = total + #slug
  if string.find(slug, "-ka", 1, true) then holding = holding + 1 end
  last = slug
end
print(total .. " " .. holding .. " " .. last)
