-- 40,000 lines of comma-separated fields with blanks around them: each line is split at the
-- commas, each field trimmed, and the fields joined again with bars.
local function trim(s) return (string.gsub(s, "^%s*(.-)%s*$", "%1")) end
local function joinFields(row)
  local fields = {}
  local from = 1
  local comma = string.find(row, ",", 1, true)
  while comma do
    fields[#fields + 1] = trim(string.sub(row, from, comma - 1))
    from = comma + 1
    comma = string.find(row, ",", from, true)
  end
  fields[#fields + 1] = trim(string.sub(row, from))
  return table.concat(fields, "|")
end
local total, bars = 0, 0
for i = 0, 39999 do
  local row = " id" .. i .. " ,  name" .. (i % 300) .. ", " .. (i * 3 % 1000) .. " ,x ,  end "
  local joined = joinFields(row)
  total = total + #joined
  if string.find(joined, "|x|", 1, true) then bars = bars + 1 end
end
return total .. ":" .. bars
