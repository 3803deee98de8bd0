-- A spell book of 60 spells, each a formula tree in prefix order, cast 40 times each.
local function clamp(v, low, high)
  if v < low then return low end
  if v > high then return high end
  return v
end
local book = { ops = {}, vals = {}, size = 0, pos = 0, seed = 11, visits = 0 }
local function draw(b)
  b.seed = (b.seed * 1103515245 + 12345) % 2147483648
  return b.seed >> 8
end
local function grow(b, depth)
  local pick = draw(b) % 6
  if depth == 0 or pick == 0 then
    if draw(b) % 3 == 0 then
      b.ops[b.size] = 5
      b.vals[b.size] = 0
    else
      b.ops[b.size] = 0
      b.vals[b.size] = draw(b) % 9 + 1
    end
    b.size = b.size + 1
  else
    b.ops[b.size] = pick % 4 + 1
    b.vals[b.size] = 0
    b.size = b.size + 1
    grow(b, depth - 1)
    grow(b, depth - 1)
  end
end
local function eval(b, power, ward)
  local op = b.ops[b.pos]
  local number = b.vals[b.pos] + 0.0
  b.pos = b.pos + 1
  b.visits = b.visits + 1
  if op == 0 then return number elseif op == 5 then return power end
  local left = eval(b, power, ward)
  local right = eval(b, power, ward)
  if op == 1 then return left + right
  elseif op == 2 then return clamp(left - right * ward, 0.0, 1000.0)
  elseif op == 3 then return clamp(left * right * 0.25, 0.0, 1000.0) end
  if left > right then return left end
  return right
end
local total = 0.0
for spell = 0, 59 do
  book.size = 0
  grow(book, 7)
  local power = 1.0
  for cast = 0, 39 do
    book.pos = 0
    local ward = (cast % 5) * 0.1
    total = total + eval(book, power, ward)
    power = power + 0.25
  end
end
-- Integer( x ) rounds half away from zero.
local function round(x) if x >= 0 then return math.floor(x + 0.5) else return math.ceil(x - 0.5) end end
print(round(total * 100.0) .. " " .. book.visits)
