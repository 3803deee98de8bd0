-- Receipt lines filled from a template: the placeholders replaced, the line padded with dots to
-- 34 characters and its amount appended, the amount read back from behind the dots, and the
-- item of the dearest price kept.
local form = "{qty} x {item} @ {price}"
local total, dots, dearest, dearestItem = 0, 0, 0, ""
for i = 0, 9999 do
  local quantity = 1 + i % 9
  local price = 100 + (i * 7919) % 9000
  local line = (string.gsub(form, "{qty}", tostring(quantity)))
  line = (string.gsub(line, "{item}", "item" .. (i % 61)))
  line = (string.gsub(line, "{price}", tostring(price)))
  while #line < 34 do
    line = line .. "."
    dots = dots + 1
  end
  line = line .. " " .. (price * quantity)
  local amount = tonumber(string.sub(line, string.find(line, ". ", 1, true) + 2))
  total = (total + amount) % 1000003
  if price > dearest then
    dearest = price
    local x = string.find(line, "x ", 1, true)
    local at = string.find(line, " @", 1, true)
    dearestItem = string.sub(line, x + 2, at - 1)
  end
end
print(total .. " " .. dots .. " " .. dearestItem)
