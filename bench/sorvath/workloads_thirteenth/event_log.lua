-- A log of 50,000 generated lines, the same as event_log.sv.
local parts = {}
local seed = 41
for i = 0, 49999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local kind = "open"
  if seed % 3 == 0 then kind = "close" end
  parts[#parts + 1] = "user" .. (seed // 3) % 90 .. " " .. kind .. " " .. i .. "\n"
end
local text = table.concat(parts)
local opened, total, count = {}, {}, 0
local orphans, longest = 0, 0
for line in text:gmatch("([^\n]*)\n") do
  if #line > 0 then
    local words = {}
    for w in line:gmatch("[^ ]+") do words[#words + 1] = w end
    local user, kind, at = words[1], words[2], tonumber(words[3])
    if kind == "open" then
      opened[user] = at
    else
      local since = opened[user]
      if since == nil then
        orphans = orphans + 1
      else
        local length = at - since
        opened[user] = nil
        if length > longest then longest = length end
        local sum = total[user]
        if sum == nil then count = count + 1 end
        total[user] = (sum or 0) + length
      end
    end
  end
end
print(orphans .. ":" .. longest .. ":" .. count .. ":" .. total["user0"])
