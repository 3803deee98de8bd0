-- Accounts: 40 account tables, 20,000 postings at a tier taken as a Real, interest every 500 postings.
local book = {}
for k = 0, 39 do book[k] = { id = k, balance = 0.0, posts = 0 } end
local function post(a, cents, tier)
  a.balance = a.balance + cents * (1.0 + tier / 8.0)
  a.posts = a.posts + 1
  if a.balance < 0.0 then return 1 end
  return 0
end
local function interest(a, percent)
  local gain = a.balance * percent / 100.0
  a.balance = a.balance + gain
  return gain
end
local seed = 17
local overdrawn = 0
local paid = 0.0
for i = 0, 19999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local who = (seed >> 7) % 40
  local cents = (seed >> 13) % 2000 - 900
  local tier = (seed >> 3) % 8
  overdrawn = overdrawn + post(book[who], cents, tier)
  if i % 500 == 499 then
    for j = 0, 39 do paid = paid + interest(book[j], 0.5) end
  end
end
-- Integer( x ) rounds half away from zero.
local function round(x) if x >= 0 then return math.floor(x + 0.5) else return math.ceil(x - 0.5) end end
local whole, posts = 0, 0
for k = 0, 39 do
  local b = book[k].balance
  whole = whole + round(b)
  posts = posts + book[k].posts
end
print(whole .. " " .. overdrawn .. " " .. posts .. " " .. round(paid))
