-- 100,000 names made from first and last names, written in capitals, and the first and last
-- of them in text order found; the result also sums their lengths.
local firsts = {"Aiko", "Ben", "Chiara", "Dmitri", "Eun", "Farah", "Goro", "Hana"}
local lasts = {"Sato", "Okafor", "Lindqvist", "Moreau", "Tanaka", "Novak"}
local first, last = "", ""
local letters = 0
for i = 0, 99999 do
  local name = lasts[i % 6 + 1] .. "," .. firsts[i * 5 % 8 + 1] .. "-" .. (i % 1000)
  local upper = string.upper(name)
  letters = letters + #upper
  if i == 0 or upper < first then first = upper end
  if i == 0 or upper > last then last = upper end
end
return first .. "|" .. last .. "|" .. letters
