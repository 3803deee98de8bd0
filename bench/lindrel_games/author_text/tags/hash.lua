-- Tags: 50,000 tags of two or three syllables counted in a table; the distinct tags, the
-- largest count and the tags seen once.
local syllables = "ba,ko,ne,ri,su,ta,"
local counts = {}
local seed = 31
local function syllable(k)
  local at = k * 3
  return syllables:sub(at + 1, at + 2)
end
for i = 0, 49999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local tag = syllable((seed >> 6) % 6) .. syllable((seed >> 10) % 6)
  if (seed >> 16) % 2 == 1 then tag = tag .. syllable((seed >> 13) % 6) end
  counts[tag] = (counts[tag] or 0) + 1
end
local n, largest, once = 0, 0, 0
for _, c in pairs(counts) do
  n = n + 1
  if c > largest then largest = c end
  if c == 1 then once = once + 1 end
end
print(n .. " " .. largest .. " " .. once)
