-- A visual novel's lines checked before a release: every line of every scene (an Array of
-- texts) is scanned unit by unit in a loop whose test reads the line's length, counting
-- letters, spaces and marks, and lines too long for the text box are counted. 40 scenes of 150
-- lines, checked 8 times.
local words = {'the', 'door', 'opens', 'slowly', 'and', 'a', 'voice', 'calls', 'your', 'name', 'again', 'tonight'}
local seed = 5
local scenes = {}
for s = 0, 39 do
  local lines = {}
  for l = 0, 149 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    local n, line = 3 + seed % 9, ''
    for w = 0, n - 1 do
      seed = (seed * 1103515245 + 12345) % 2147483648
      if w > 0 then line = line .. ' ' end
      line = line .. words[(seed >> 8) % #words + 1]
    end
    line = line .. (seed % 3 == 0 and '?' or '.')
    lines[#lines + 1] = line
  end
  scenes[#scenes + 1] = lines
end
local letters, spaces, marks, long = 0, 0, 0, 0
for pass = 0, 7 do
  for s = 1, #scenes do
    local lines = scenes[s]
    for l = 1, #lines do
      local line = lines[l]
      for i = 1, #line do
        local c = string.byte(line, i)
        if c == 32 then spaces = spaces + 1
        elseif c >= 97 and c <= 122 then letters = letters + 1
        else marks = marks + 1 end
      end
      if #line > 40 then long = long + 1 end
    end
  end
end
print(letters .. ' ' .. spaces .. ' ' .. marks .. ' ' .. long)
