-- Greeting lines made from a template by replacing its placeholders, 8,000 times, their
-- lengths summed and the lines naming a given town counted.
local form = "Dear {name}, your order {order} ships to {town} today."
local total, hits = 0, 0
for i = 0, 7999 do
  local line = string.gsub(form, "{name}", "Guest" .. (i % 37))
  line = string.gsub(line, "{order}", tostring(100000 + i))
  line = string.gsub(line, "{town}", "Town" .. (i % 11))
  if string.find(line, "Town7 ", 1, true) then hits = hits + 1 end
  total = total + #line
end
print(total * 100 + hits)
