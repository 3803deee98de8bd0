local words = {"the", "cat", "sat", "on", "a", "mat", "and", "slept"}
local pairs_ = {}
local seed = 11
local last = "the"
local distinct = 0
for i = 0, 149999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local word = words[seed // 65536 % 8 + 1]
  local key = last .. "+" .. word
  if pairs_[key] == nil then
    pairs_[key] = 1
    distinct = distinct + 1
  else
    pairs_[key] = pairs_[key] + 1
  end
  last = word
end
local best, bestCount, check = "", 0, 0
for a = 1, 8 do
  for b = 1, 8 do
    local key = words[a] .. "+" .. words[b]
    local n = pairs_[key]
    if n ~= nil then
      check = (check * 31 + n) % 1000000007
      if n > bestCount then
        bestCount = n
        best = key
      end
    end
  end
end
return best .. ":" .. bestCount .. ":" .. distinct .. ":" .. check
