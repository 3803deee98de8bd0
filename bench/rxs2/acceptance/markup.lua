-- A page of markup: 2,000 rows of five cells each, every cell an element built by a method of a
-- writer object from a tag, a class name and its text, rows joined into a page; the elements of
-- each class counted in a table, and the page's length and a checksum of it taken.
local Writer = {}
Writer.__index = Writer
function Writer.new() return setmetatable({counts = {}, elements = 0}, Writer) end
function Writer:element(tag, kind, text)
  if self.counts[kind] == nil then self.counts[kind] = 1
  else self.counts[kind] = self.counts[kind] + 1 end
  self.elements = self.elements + 1
  return '<' .. tag .. ' class="' .. kind .. '">' .. text .. '</' .. tag .. '>'
end
local kinds = {'name', 'price', 'stock', 'note', 'code'}
local notes = {'new', 'sale', 'last few', 'back soon', ''}
local w = Writer.new()
local seed, length, check = 17, 0, 0
for round = 0, 3 do
  local parts = {}
  for r = 0, 1999 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    local row = '<tr>'
    row = row .. w:element('td', kinds[1], 'item ' .. (seed % 500))
    row = row .. w:element('td', kinds[2], '' .. (seed % 9000) // 100)
    row = row .. w:element('td', kinds[3], '' .. (seed >> 12) % 80)
    row = row .. w:element('td', kinds[4], notes[(seed >> 5) % 5 + 1])
    row = row .. w:element('th', kinds[5], 'c-' .. (seed >> 20))
    row = row .. '</tr>'
    parts[#parts + 1] = row
    check = (check * 7 + #row) % 1000003
  end
  length = length + #table.concat(parts)
end
local counted = 0
for k = 1, #kinds do counted = counted + w.counts[kinds[k]] end
print(length .. ' ' .. check .. ' ' .. counted .. ' ' .. w.elements)
