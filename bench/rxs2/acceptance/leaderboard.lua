-- A game's leaderboard: player objects made by a constructor kept in a top-level Array; each
-- round every player's score moves by a step of its own, the board is put back in order (best
-- first) by an insertion sort of member reads, and the top ten get a medal. 800 players, 300
-- rounds.
local Player = {}
Player.__index = Player
function Player.new(s, k) return setmetatable({score = s, step = k, medals = 0}, Player) end
local seed = 11
local board = {}
local count = 800
for i = 0, count - 1 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  board[i] = Player.new(seed % 1000, seed % 7 - 3)
end
local spread = 0
for round = 0, 299 do
  for i = 0, count - 1 do local p = board[i]; p.score = p.score + p.step end
  for i = 1, count - 1 do
    local p, j = board[i], i - 1
    while j >= 0 and board[j].score < p.score do board[j + 1] = board[j]; j = j - 1 end
    board[j + 1] = p
  end
  for k = 0, 9 do local w = board[k]; w.medals = w.medals + 1 end
  spread = spread + board[0].score - board[count - 1].score
end
local medals = 0
for i = 0, count - 1 do medals = medals + board[i].medals * (i + 1) end
print(spread .. ' ' .. medals)
