-- A tokenizer over generated source text (identifiers, numbers, operators, spaces), scanned one
-- character at a time by its code; identifiers counted in a Dictionary, numbers summed.
local names = {'alpha', 'beta', 'count', 'index', 'total', 'x', 'y2', 'result', 'item_list', 'n'}
local ops = {'+', '-', '*', '/', '(', ')', '=', ';', '<', ','}
local seed = 7
local parts = {}
for i = 0, 59999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local r = seed % 10
  if r < 4 then parts[#parts + 1] = names[(seed >> 8) % #names + 1]
  elseif r < 6 then parts[#parts + 1] = tostring((seed >> 4) % 1000) .. ' '
  else parts[#parts + 1] = ops[(seed >> 8) % #ops + 1] end
  if r % 3 == 0 then parts[#parts + 1] = ' ' end
end
local text = table.concat(parts)
local function isLetter(c) return (c >= 97 and c <= 122) or c == 95 end
local function isDigit(c) return c >= 48 and c <= 57 end
local function scan(text, counts)
  local n, i, numbers, sum, operators = #text, 0, 0, 0, 0
  while i < n do
    local c = string.byte(text, i + 1)
    if c == 32 then
      i = i + 1
    elseif isLetter(c) then
      local start = i
      i = i + 1
      while i < n do
        local d = string.byte(text, i + 1)
        if not isLetter(d) and not isDigit(d) then break end
        i = i + 1
      end
      local word = string.sub(text, start + 1, i)
      if counts[word] == nil then counts[word] = 1
      else counts[word] = counts[word] + 1 end
    elseif isDigit(c) then
      local value = 0
      while i < n do
        local d = string.byte(text, i + 1)
        if not isDigit(d) then break end
        value = value * 10 + (d - 48)
        i = i + 1
      end
      numbers = numbers + 1
      sum = sum + value
    else
      operators = operators + 1
      i = i + 1
    end
  end
  return numbers .. ' ' .. sum .. ' ' .. operators
end
local line = ''
local counts
for round = 0, 2 do
  counts = {}
  line = scan(text, counts)
end
for k = 1, #names do line = line .. ' ' .. (counts[names[k]] or 0) end
print(line)
