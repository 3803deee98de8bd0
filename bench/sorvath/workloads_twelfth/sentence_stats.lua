-- 20,000 generated sentences split into sentences and words, the same as sentence_stats.sv.
local vocab = {"alpha", "beta", "gamma", "delta", "echo", "fox", "golf", "hotel", "india", "juliet", "kilo", "lima"}
local parts = {}
local seed = 23
for s = 0, 19999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local n = 4 + seed % 6
  for k = 0, n - 1 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    if k > 0 then parts[#parts + 1] = " " end
    parts[#parts + 1] = vocab[(seed // 64) % 12 + 1]
  end
  parts[#parts + 1] = "."
end
local all = table.concat(parts)
local firsts = {}
local echoes, repeats, longest, wordsSeen = 0, 0, 0, 0
for s in all:gmatch("[^.]+") do
  local ws = {}
  for w in s:gmatch("[^ ]+") do ws[#ws + 1] = w end
  local n = #ws
  wordsSeen = wordsSeen + n
  local first = ws[1]
  if first == ws[n] then echoes = echoes + 1 end
  for k = 2, n do
    if ws[k] == ws[k - 1] then repeats = repeats + 1 end
  end
  if #s > longest then longest = #s end
  firsts[first] = (firsts[first] or 0) + 1
end
local report = {}
for v = 1, #vocab do
  local c = firsts[vocab[v]]
  if c ~= nil then report[#report + 1] = vocab[v] .. "=" .. c .. "," end
end
print(wordsSeen .. ":" .. echoes .. ":" .. repeats .. ":" .. longest .. ":" .. table.concat(report))
