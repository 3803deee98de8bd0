-- Save flags: 40,000 flags named "chapter/C/scene/S/seen" set in the scrambled order a player
-- meets them (a flag met again counts up), 30,000 asked for by name, a tenth of them cleared,
-- then the flags walked in key order: the ones of chapter 7 summed, the longest name measured.
local flags = {}
local seed = 99
for i = 0, 39999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local chapter = (seed >> 8) % 12
  local scene = (seed >> 12) % 3000
  local name = "chapter/" .. chapter .. "/scene/" .. scene .. "/seen"
  if flags[name] == nil then
    flags[name] = 1 + i % 5
  else
    flags[name] = flags[name] + 1
  end
end
local asked = 0
for i = 0, 29999 do
  local wanted = "chapter/" .. (i % 12) .. "/scene/" .. ((i * 7) % 3000) .. "/seen"
  if flags[wanted] ~= nil then asked = asked + flags[wanted] end
end
for i = 0, 2999, 10 do
  flags["chapter/" .. (i % 12) .. "/scene/" .. i .. "/seen"] = nil
end
local keys = {}
for k in pairs(flags) do keys[#keys + 1] = k end
table.sort(keys)
local seven, longest = 0, 0
for _, key in ipairs(keys) do
  if string.sub(key, 1, 10) == "chapter/7/" then seven = seven + flags[key] end
  if #key > longest then longest = #key end
end
print(#keys .. " " .. asked .. " " .. seven .. " " .. longest)
