-- Log lines parsed and counted per key: 30,000 lines "hh:mm:ss LEVEL component: took N ms" made
-- one by one, each split at its spaces and its colon; the lines counted per component and the
-- milliseconds summed per level in two tables, then both walked in key order.
local levels = "INFO ,WARN ,ERROR,DEBUG,"
local perComponent, perLevel = {}, {}
local seed = 777
for i = 0, 29999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local at = ((seed >> 5) % 4) * 6
  local level = string.gsub(string.sub(levels, at + 1, at + 5), " ", "")
  local line = (10 + (seed >> 3) % 14) .. ":" .. (10 + (seed >> 9) % 50) .. ":00 " .. level ..
               " net" .. ((seed >> 11) % 40) .. ": took " .. ((seed >> 17) % 900) .. " ms"
  local first = string.find(line, " ", 1, true)
  local second = string.find(line, " ", first + 1, true)
  local colon = string.find(line, ":", second, true)
  local key = string.sub(line, first + 1, second - 1)
  local component = string.sub(line, second + 1, colon - 1)
  local took = string.find(line, "took ", 1, true) + 5
  local ms = tonumber(string.sub(line, took, string.find(line, " ", took, true) - 1))
  perComponent[component] = (perComponent[component] or 0) + 1
  perLevel[key] = (perLevel[key] or 0) + ms
end
local keys = {}
for k in pairs(perComponent) do keys[#keys + 1] = k end
table.sort(keys)
local sum, n = 0, #keys
for i = 0, n - 1 do
  local k = keys[i + 1]
  sum = (sum * 7 + perComponent[k] * (i + 1) + #k) % 1000003
end
local names = {}
for k in pairs(perLevel) do names[#names + 1] = k end
table.sort(names)
local report = ""
for _, k in ipairs(names) do report = report .. " " .. k .. "=" .. perLevel[k] end
print(n .. " " .. sum .. report)
