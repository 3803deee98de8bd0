-- Names made of syllables for 12,000 people, each written as "Surname, G." and as initials;
-- the initials counted in a table, the written forms' lengths summed, the commonest initials'
-- count found.
local parts = "an,be,co,da,el,fi,go,hu,"
local function part(k)
  local at = k * 3
  return parts:sub(at + 1, at + 2)
end
local seen, n = {}, 0
local seed, written = 31, 0
for i = 0, 11999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local given = part((seed >> 5) % 8) .. part((seed >> 9) % 8)
  local family = part((seed >> 13) % 8) .. part((seed >> 17) % 8) .. part((seed >> 21) % 8)
  local form = family .. ", " .. given:sub(1, 1) .. "."
  local initials = given:sub(1, 1) .. family:sub(1, 1)
  if seen[initials] == nil then
    seen[initials] = 1
    n = n + 1
  else
    seen[initials] = seen[initials] + 1
  end
  written = written + #form
end
local most = 0
for _, c in pairs(seen) do
  if c > most then most = c end
end
print(written .. " " .. n .. " " .. most)
