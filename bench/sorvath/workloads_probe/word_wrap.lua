local words = {[0] = "lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit"}
local parts = {}
local seed = 11
for i = 0, 29999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  parts[#parts + 1] = words[seed % 8]
end
local text = table.concat(parts, " ")
local lines, longest, at = 0, 0, 0
local out = {}
local n = #text
while at < n do
  local e = at + 40
  if e >= n then e = n
  else while e > at and text:sub(e + 1, e + 1) ~= " " do e = e - 1 end end
  local line = text:sub(at + 1, e)
  if #line > longest then longest = #line end
  out[#out + 1] = line .. "\n"
  lines = lines + 1
  at = e + 1
end
print(lines .. ":" .. longest .. ":" .. #table.concat(out))
