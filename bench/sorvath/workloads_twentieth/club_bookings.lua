-- A sports club's bookings (the same program as club_bookings.sv): member records as tables kept
-- by name, sessions keyed by sport and day, each a table from the members booked to their counts.
local syllables = {"ka", "lo", "mi", "ne", "ru", "sa", "to", "vi"}
local sports = {"tennis", "squash", "swim", "climb", "yoga", "judo"}
local days = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}
local members = {}
local names = {}
for i = 0, 239 do
  local name = syllables[i % 8 + 1] .. syllables[(i // 8) % 8 + 1] .. syllables[(i // 64) % 8 + 1]
  local record = {}
  record["name"] = name
  record["band"] = i % 5
  record["booked"] = 0
  record["sessions"] = {}
  members[name] = record
  names[#names + 1] = name
end
local sessions = {}
local seed = 3
for b = 0, 39999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local who = names[(seed // 5) % 240 + 1]
  local key = sports[(seed // 1201) % 6 + 1] .. "/" .. days[(seed // 7919) % 7 + 1]
  local record = members[who]
  record["booked"] = record["booked"] + 1
  local session = sessions[key]
  if session == nil then
    session = {}
    sessions[key] = session
  end
  local had = session[who]
  local n = 1
  if had ~= nil then
    n = had + 1
  else
    local booked = record["sessions"]
    booked[#booked + 1] = key
  end
  session[who] = n
end
local out = ""
local busiest = ""
local busiestCount = -1
for s = 1, #sports do
  local sum = 0
  for d = 1, #days do
    local key = sports[s] .. "/" .. days[d]
    local session = sessions[key]
    if session ~= nil then
      local total = 0
      for m = 1, #names do
        local c = session[names[m]]
        if c ~= nil then total = total + c end
      end
      if total > busiestCount then busiestCount = total; busiest = key end
      sum = sum + total
    end
  end
  out = out .. sports[s] .. "=" .. sum .. ";"
end
local most = -1
local mostName = ""
local spread = 0
for m = 1, #names do
  local record = members[names[m]]
  local booked = record["booked"]
  if booked > most then most = booked; mostName = record["name"] end
  spread = spread + #record["sessions"] * (record["band"] + 1)
end
print(out .. busiest .. ":" .. busiestCount .. ":" .. mostName .. ":" .. most .. ":" .. spread)
