-- A knock-out tournament: 32 players, 400 seasons of brackets found by a recursive function.
local function margin(a, b)
  if a > b then return a - b end
  return b - a
end
local players = {}
for k = 0, 31 do players[k] = { rating = 1000.0 + (k * 37) % 200, wins = 0 } end
local seed = 11
local margins = 0.0
local function draw()
  seed = (seed * 1103515245 + 12345) % 2147483648
  return seed >> 8
end
local function beats(p, other, d)
  local chance = 50.0 + (p.rating - other) / 4.0
  if d % 100 < chance then
    p.wins = p.wins + 1
    return 1
  end
  return 0
end
local function learn(p, by) p.rating = p.rating + by end
local function winner(lo, hi)
  if hi - lo == 1 then return lo end
  local mid = (lo + hi) // 2
  local a = winner(lo, mid)
  local b = winner(mid, hi)
  margins = margins + margin(players[a].rating, players[b].rating)
  if beats(players[a], players[b].rating, draw()) == 1 then
    learn(players[a], 0.5)
    learn(players[b], -0.25)
    return a
  end
  learn(players[b], 0.5)
  learn(players[a], -0.25)
  return b
end
local champions = 0
for season = 1, 400 do champions = champions + winner(0, 32) end
-- Integer( x ) rounds half away from zero.
local function round(x) if x >= 0 then return math.floor(x + 0.5) else return math.ceil(x - 0.5) end end
local total, wins = 0.0, 0
for k = 0, 31 do
  total = total + players[k].rating
  wins = wins + players[k].wins
end
print(round(margins) .. " " .. champions .. " " .. wins .. " " .. round(total * 10.0))
