-- A table of dice: 200,000 throws of two dice from a generator, the sums counted in a table,
-- each face pair by a made text key in another, the longest run of each sum kept, and doubles
-- taken off a running total.
local sums, longest, doubles, pairs = {}, {}, {}, {}
for s = 0, 12 do sums[s] = 0; longest[s] = 0 end
for a = 1, 6 do doubles[a] = 0; for b = 1, 6 do pairs[a .. '-' .. b] = 0 end end
local seed, last, run, score = 9, -1, 0, 0
for t = 0, 199999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local a, b = 1 + (seed >> 8) % 6, 1 + (seed >> 16) % 6
  local s = a + b
  sums[s] = sums[s] + 1
  local k = a .. '-' .. b
  pairs[k] = pairs[k] + 1
  if s == last then run = run + 1
  else run = 1; last = s end
  if run > longest[s] then longest[s] = run end
  if a == b then doubles[a] = doubles[a] - 1; score = score - a
  else score = score + s end
end
local line, spread = '', 0
for s = 2, 12 do line = line .. sums[s] .. ':' .. longest[s] .. ' ' end
for a = 1, 6 do for b = 1, 6 do
  local d = pairs[a .. '-' .. b] - 5555
  spread = spread + (d < 0 and -d or d)
end end
print(line .. spread .. ' ' .. doubles[6] .. ' ' .. score)
