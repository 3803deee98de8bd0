local parts = {}
local seed = 7
for i = 0, 59999 do
  seed = (seed * 69069 + 1) % 4294967296
  local k = seed % 10
  parts[#parts + 1] = string.sub("abcdefghij", k + 1, k + 1)
end
local text = table.concat(parts)
local counts = {}
for i = 1, #text - 1 do
  local pair = string.sub(text, i, i + 1)
  counts[pair] = (counts[pair] or 0) + 1
end
local best, most = "", 0
local letters = "abcdefghij"
for x = 1, 10 do for y = 1, 10 do
  local p = string.sub(letters, x, x) .. string.sub(letters, y, y)
  if counts[p] and counts[p] > most then most = counts[p] best = p end
end end
return best .. ":" .. most
