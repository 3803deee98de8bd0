-- Dialogue: 15,000 lines of a script "speaker|mood|words", each split at its bars, the speaker's
-- name padded to eight places and the line written for the backlog as "[name    ] words (mood)",
-- a quote mark around the words when the mood is "shout"; the backlog's length summed, the
-- lines of one speaker counted, the last line kept.
local speakers = "Aoi,Ren,Haruka,Sensei,Mika,"
local moods = "calm,shout,sad,calm,"
local syllables = "ka,to,ri,mu,se,no,ha,yo,"
local seed = 5
local total, haruka, last = 0, 0, ""
for i = 0, 14999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local s = (seed >> 6) % 5
  local from = 1
  for k = 1, s do
    from = string.find(speakers, ",", from, true) + 1
  end
  local who = string.sub(speakers, from, string.find(speakers, ",", from, true) - 1)
  local m = (seed >> 10) % 4
  local mood = string.sub(moods, m * 5 + 1, string.find(moods, ",", m * 5 + 1, true) - 1)
  local words = ""
  local w = 0
  while w < 3 + (seed >> 14) % 4 do
    if w > 0 then words = words .. " " end
    local a = ((seed >> (w * 3)) % 8) * 3
    local b = ((seed >> (w * 3 + 1)) % 8) * 3
    words = words .. string.sub(syllables, a + 1, a + 2) .. string.sub(syllables, b + 1, b + 2)
    w = w + 1
  end
  local line = who .. "|" .. mood .. "|" .. words
  local bar = string.find(line, "|", 1, true)
  local second = string.find(line, "|", bar + 1, true)
  local name = string.sub(line, 1, bar - 1)
  local feeling = string.sub(line, bar + 1, second - 1)
  local said = string.sub(line, second + 1)
  while #name < 8 do name = name .. " " end
  if feeling == "shout" then said = "\"" .. said .. "!\"" end
  local entry = "[" .. name .. "] " .. said .. " (" .. feeling .. ")"
  total = total + #entry
  if string.sub(name, 1, 6) == "Haruka" then haruka = haruka + 1 end
  last = entry
end
print(total .. " " .. haruka .. " " .. last)
