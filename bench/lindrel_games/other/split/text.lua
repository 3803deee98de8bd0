-- Records of comma-separated fields built, split field by field, the fields joined again
-- with another separator; fields equal to a given text counted.
local matches, total = 0, 0
for r = 0, 2999 do
  local record = ""
  for f = 0, 11 do
    if f > 0 then record = record .. "," end
    record = record .. ("f" .. ((r * 31 + f * 17) % 50))
  end
  local joined = ""
  local start = 1
  local comma = string.find(record, ",", 1, true)
  while comma do
    local field = string.sub(record, start, comma - 1)
    if field == "f17" then matches = matches + 1 end
    joined = joined .. (field .. "|")
    start = comma + 1
    comma = string.find(record, ",", start, true)
  end
  joined = joined .. string.sub(record, start)
  total = total + #joined
end
print(total * 10 + matches)
