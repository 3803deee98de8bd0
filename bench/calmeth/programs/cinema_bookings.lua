-- A cinema's bookings: 12 shows, each a Show holding its seats as a table of who sits there
-- (0 free) and its takings; 150,000 requests drawn from a seed book a seat (or the next free
-- one along its row) at the row's price or cancel one; each customer's bookings are counted in
-- a table by name; the report gives each show's free seats and the best customer.
local Show = {}
Show.__index = Show
function Show.new(title, rows)
  local seats = {}
  for s = 0, rows * 20 - 1 do seats[s] = 0 end
  return setmetatable({title = title, seats = seats, rows = rows, sold = 0, takings = 0}, Show)
end
function Show:book(row, from, who, price)
  for s = from, 19 do
    local at = row * 20 + s
    if self.seats[at] == 0 then
      self.seats[at] = who
      self.sold = self.sold + 1
      self.takings = self.takings + price
      return s
    end
  end
  return -1
end
function Show:cancel(row, seat)
  local at = row * 20 + seat
  if self.seats[at] == 0 then return false end
  self.seats[at] = 0
  self.sold = self.sold - 1
  return true
end
function Show:freeSeats() return self.rows * 20 - self.sold end
local function priceOf(row, rows)
  if row < 3 then return 7 end
  if row >= rows - 2 then return 12 end
  return 9
end
local titles = {[0] = "Dune", "Heat", "Up", "Rope"}
local shows = {}
for i = 0, 11 do shows[i] = Show.new(titles[i % 4] .. "@" .. (18 + i // 4) .. ":00", 8 + i % 5) end
local customers = {}
local seed = 7
local booked, turnedAway, cancelled = 0, 0, 0
for r = 0, 149999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local show = shows[seed % 12]
  local row = (seed // 16) % show.rows
  local who = 1 + (seed // 256) % 400
  if (seed // 65536) % 10 < 3 then
    if show:cancel(row, (seed // 4096) % 20) then cancelled = cancelled + 1 end
  else
    local seat = show:book(row, (seed // 4096) % 20, who, priceOf(row, show.rows))
    if seat < 0 then
      turnedAway = turnedAway + 1
    else
      booked = booked + 1
      local name = "c" .. who
      customers[name] = (customers[name] or 0) + 1
    end
  end
end
local parts = {}
local takings = 0
for i = 0, 11 do
  parts[#parts + 1] = shows[i].title .. "=" .. shows[i]:freeSeats() .. ";"
  takings = takings + shows[i].takings
end
local best, bestCount = "", 0
for w = 1, 400 do
  local name = "c" .. w
  local n = customers[name]
  if n ~= nil and n > bestCount then
    bestCount = n
    best = name
  end
end
return table.concat(parts) .. booked .. ":" .. turnedAway .. ":" .. cancelled .. ":" .. takings .. ":" .. best .. ":" .. bestCount
