-- A spelling checker (the same program as spell_check.sv): the known words in a table, the page
-- joined from a table of its pieces, then read back a byte at a time with each word cut out and
-- looked up; the misspelt words counted in a table and listed in the order first met.
local syllables = {"ka", "lo", "mi", "ren", "to", "sa", "vel", "din", "or", "pe"}
local dictionary = {}
local known = {}
local seed = 7
for i = 0, 399 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local word = syllables[seed % 10 + 1] .. syllables[(seed // 10) % 10 + 1]
  if (seed // 100) % 3 == 0 then word = word .. syllables[(seed // 1000) % 10 + 1] end
  if known[word] == nil then
    known[word] = #dictionary
    dictionary[#dictionary + 1] = word
  end
end
local page = {}
for i = 0, 29999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local word = dictionary[seed % #dictionary + 1]
  if (seed // 7) % 9 == 0 then word = word .. "x" end
  page[#page + 1] = word
  if (seed // 11) % 12 == 0 then page[#page + 1] = ". " else page[#page + 1] = " " end
end
local text = table.concat(page)
local wrong = {}
local wrongInOrder = {}
local words, misspelt, sentences = 0, 0, 0
local start = 0
for i = 0, #text - 1 do
  local c = string.byte(text, i + 1)
  if c == 32 or c == 46 then
    if i > start then
      local w = string.sub(text, start + 1, i)
      words = words + 1
      if known[w] == nil then
        misspelt = misspelt + 1
        local had = wrong[w]
        if had == nil then
          wrong[w] = 1
          wrongInOrder[#wrongInOrder + 1] = w
        else
          wrong[w] = had + 1
        end
      end
    end
    if c == 46 then sentences = sentences + 1 end
    start = i + 1
  end
end
local worst, worstCount = "", 0
for k = 1, #wrongInOrder do
  local w = wrongInOrder[k]
  local n = wrong[w]
  if n > worstCount then worstCount = n; worst = w end
end
print(#dictionary .. ":" .. words .. ":" .. misspelt .. ":" .. sentences .. ":" .. #wrongInOrder .. ":" .. worst .. "=" .. worstCount)
