-- A generated text of 60,000 words split into words and counted in a table; the most frequent
-- word, the number of distinct words and the longest run of one word.
local vocab = {[0] = "the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "and", "runs", "far", "away"}
local parts = {}
local seed = 7
for i = 0, 59999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  parts[#parts + 1] = vocab[(seed // 16) % 12]
end
local all = table.concat(parts, " ")
local words = {}
for w in string.gmatch(all, "[^ ]+") do words[#words + 1] = w end
local counts = {}
local distinct = 0
local best, bestCount = "", 0
local run, longestRun = 1, 1
for i = 1, #words do
  local w = words[i]
  local seen = counts[w]
  local c = 1
  if seen ~= nil then c = seen + 1 else distinct = distinct + 1 end
  counts[w] = c
  if c > bestCount then bestCount = c; best = w end
  if i > 1 then
    if w == words[i - 1] then run = run + 1 else run = 1 end
    if run > longestRun then longestRun = run end
  end
end
print(best .. ":" .. bestCount .. ":" .. distinct .. ":" .. longestRun)
