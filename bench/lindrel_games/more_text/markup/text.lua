-- A light markup turned into plain text: 6,000 lines, each a heading ("# " and a title) or a
-- paragraph of words, "*stressed*" words and "[label](target)" links. A heading loses its mark,
-- stars are dropped and a link keeps only its label; the plain lines' lengths are summed, the
-- headings and links counted and every seventh character of the plain text folded into a sum.
local words = "amber,birch,cedar,dune,ember,fjord,grove,heath,"
local seed, total, headings, links, check = 4242, 0, 0, 0, 0
for n = 0, 5999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local line = ""
  if seed % 5 == 0 then
    local at = ((seed >> 7) % 8) * 6
    line = "# Part " .. (n // 5) .. " of the " .. string.sub(words, at + 1, at + 5)
  else
    for p = 0, 5 do
      if p > 0 then line = line .. " " end
      local kind = (seed >> (3 * p + 4)) % 4
      local at = ((seed >> (2 * p + 9)) % 8) * 6
      local word = string.sub(words, at + 1, at + 5)
      if kind == 0 then
        line = line .. ("*" .. word .. "*")
      elseif kind == 1 then
        line = line .. ("[" .. word .. "](http://site/" .. ((seed >> p) % 90) .. ")")
      else
        line = line .. word
      end
    end
  end
  local plain = ""
  if string.sub(line, 1, 2) == "# " then
    plain = string.sub(line, 3)
    headings = headings + 1
  else
    local at = 0
    local length = #line
    while at < length do
      local c = string.byte(line, at + 1)
      if c == 42 then
        at = at + 1
      elseif c == 91 then
        local close = string.find(line, "]", at + 1, true) - 1
        plain = plain .. string.sub(line, at + 2, close)
        at = string.find(line, ")", close + 1, true)
        links = links + 1
      else
        local run = at + 1
        while run < length and string.byte(line, run + 1) ~= 42 and string.byte(line, run + 1) ~= 91 do
          run = run + 1
        end
        plain = plain .. string.sub(line, at + 1, run)
        at = run
      end
    end
  end
  local size = #plain
  total = total + size
  for j = 0, size - 1, 7 do
    check = (check * 31 + string.byte(plain, j + 1)) % 1000003
  end
end
print(total .. " " .. headings .. " " .. links .. " " .. check)
