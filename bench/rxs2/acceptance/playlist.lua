-- A music player's queue: track objects made by a constructor, linked into a play order and kept
-- in an Array; each round the queue is walked from its head to its end adding up the time, the
-- Array is put in order of length by an insertion sort, and the shortest tracks are played
-- (counted) and moved to the back of the queue. 1,500 tracks, 400 rounds.
local Track = {}
Track.__index = Track
function Track.new(s) return setmetatable({seconds = s, plays = 0, next = false}, Track) end
function Track:play() self.plays = self.plays + 1; return self.seconds end
local seed = 7
local tracks = {}
local head, tail = false, false
for i = 0, 1499 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local t = Track.new(90 + seed % 240)
  tracks[i] = t
  if not head then head = t else tail.next = t end
  tail = t
end
local count = 1500
local listened, walked = 0, 0
for round = 0, 399 do
  local p = head
  while p do walked = walked + p.seconds; p = p.next end
  for i = 1, count - 1 do
    local t, j = tracks[i], i - 1
    while j >= 0 and tracks[j].seconds > t.seconds do tracks[j + 1] = tracks[j]; j = j - 1 end
    tracks[j + 1] = t
  end
  for k = 0, 2 do
    local shortest = tracks[k]
    listened = listened + shortest:play()
    if shortest ~= tail then
      -- Taken out of the chain and put at its end.
      if shortest == head then head = shortest.next
      else
        local q = head
        while q.next ~= shortest do q = q.next end
        q.next = shortest.next
      end
      shortest.next = false
      tail.next = shortest
      tail = shortest
      shortest.seconds = shortest.seconds + 1
    end
  end
end
local plays = 0
for i = 0, count - 1 do plays = plays + tracks[i].plays end
print(walked .. ' ' .. listened .. ' ' .. plays)
