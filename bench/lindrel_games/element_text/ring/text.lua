-- A chat log: six speakers and twelve words kept in arrays, 30,000 events each making a line
-- from a speaker's name and a word into a ring of 32 lines, the line before it read back for
-- its length and first letter, the lines per speaker counted by name; then the ring joined
-- oldest first.
local function main()
  local speakers, words, log = {}, {}, {}
  for i = 0, 31 do log[i] = "" end
  local k = 0
  for name in string.gmatch("Aoi,Ren,Sora,Kei,Mio,Yuki,", "([^,]*),") do speakers[k] = name; k = k + 1 end
  k = 0
  for word in string.gmatch("yes,no,maybe,later,now,wait,run,stay,look,listen,hello,bye,", "([^,]*),") do
    words[k] = word; k = k + 1
  end
  local lines = {}
  local seed, head, letters, same = 5, 0, 0, 0
  for i = 1, 30000 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    local s = (seed >> 6) % 6
    local w = (seed >> 11) % 12
    log[head] = speakers[s] .. ": " .. words[w]
    local before = log[(head + 31) % 32]
    letters = (letters + #before + (string.byte(before, 1) or 0)) % 1000003
    if before == log[head] then same = same + 1 end
    lines[speakers[s]] = (lines[speakers[s]] or 0) + 1
    head = (head + 1) % 32
  end
  local parts = {}
  for j = 0, 31 do parts[#parts + 1] = log[(head + j) % 32] .. "|" end
  local out = table.concat(parts)
  local counted = 0
  for j = 0, 5 do counted = counted * 7 + (lines[speakers[j]] or 0) end
  return string.format("%d %d %d %d %s", letters, same, counted % 1000003, #out, string.sub(out, 1, 40))
end
print(main())
