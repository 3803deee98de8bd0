-- A text report of 12,000 generated sales rows: the name padded on the right, the quantity,
-- unit price and amount right-aligned in their columns with two decimals, a rule under the
-- heading and a total line; the report's length, its widest line and a check of its text.
local names = {[0] = "anchor", "bolt", "clamp", "dowel", "eyelet", "flange", "gasket", "hinge", "insert", "joint"}
local rep, byte = string.rep, string.byte
local function padRight(s, width)
  local n = #s
  if n >= width then return s end
  return s .. rep(" ", width - n)
end
local function padLeft(s, width)
  local n = #s
  if n >= width then return s end
  return rep(" ", width - n) .. s
end
local function money(cents)
  local sign = ""
  if cents < 0 then sign = "-"; cents = -cents end
  local frac = cents % 100
  local tail = tostring(frac)
  if frac < 10 then tail = "0" .. frac end
  return sign .. (cents // 100) .. "." .. tail
end
local out = {}
local heading = padRight("item", 16) .. padLeft("qty", 6) .. padLeft("price", 10) .. padLeft("amount", 12)
out[#out + 1] = heading .. "\n"
out[#out + 1] = rep("-", #heading) .. "\n"
local seed = 21
local totalCents, totalQty = 0, 0
local widest = #heading
for i = 0, 11999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local name = names[seed % 10] .. "-" .. (seed // 10) % 1000
  local qty = 1 + (seed // 10000) % 40
  local price = 5 + (seed // 400000) % 2500
  local amount = qty * price
  if (seed // 7) % 23 == 0 then amount = -amount end
  local line = padRight(name, 16) .. padLeft(tostring(qty), 6) .. padLeft(money(price), 10) .. padLeft(money(amount), 12)
  if #line > widest then widest = #line end
  out[#out + 1] = line .. "\n"
  totalCents = totalCents + amount
  totalQty = totalQty + qty
end
out[#out + 1] = rep("-", #heading) .. "\n"
out[#out + 1] = padRight("total", 16) .. padLeft(tostring(totalQty), 6) .. padLeft("", 10) .. padLeft(money(totalCents), 12) .. "\n"
local all = table.concat(out)
local check = 0
local n = #all
for i = 1, n, 7 do check = (check * 31 + byte(all, i)) % 1000003 end
print(n .. ":" .. widest .. ":" .. check .. ":" .. money(totalCents))
