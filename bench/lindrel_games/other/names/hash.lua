-- A dictionary of names: 60,000 people filed by name with their age, looked up by name,
-- a third of them removed, the rest summed.
local ages = {}
for i = 0, 59999 do ages["Person" .. ((i * 7919) % 60000) .. " Smith"] = 18 + i % 60 end
local hits, total = 0, 0
for i = 0, 89999 do
  local a = ages["Person" .. (i % 90000) .. " Smith"]
  if a ~= nil then total = total + a; hits = hits + 1 end
end
for i = 0, 59999, 3 do ages["Person" .. i .. " Smith"] = nil end
local keys = {}
for k in pairs(ages) do keys[#keys + 1] = k end
table.sort(keys)
local rest, n = 0, #keys
for i = 0, n - 1 do rest = (rest + ages[keys[i + 1]] * (i % 7)) % 1000003 end
print(hits + total + rest + n)
