-- A state machine over objects: 500 turnstiles, each locked, open or jammed, fed 600,000
-- events (coin, push, kick, fix) by methods that switch on the state; totals at the end.
local Turnstile = {}
Turnstile.__index = Turnstile
function Turnstile.new()
  return setmetatable({state = 0, coins = 0, passed = 0, refused = 0, jams = 0}, Turnstile)
end
function Turnstile:event(e)
  if self.state == 0 then
    if e == 0 then self.state = 1; self.coins = self.coins + 1
    elseif e == 1 then self.refused = self.refused + 1
    elseif e == 2 then self.state = 2; self.jams = self.jams + 1 end
  elseif self.state == 1 then
    if e == 1 then self.state = 0; self.passed = self.passed + 1
    elseif e == 0 then self.coins = self.coins + 1
    elseif e == 2 then self.state = 2; self.jams = self.jams + 1 end
  else
    if e == 3 then self.state = 0
    elseif e == 0 then self.coins = self.coins + 1 end
  end
end
local gates = {}
for i = 0, 499 do gates[i] = Turnstile.new() end
local seed = 21
for k = 0, 599999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local r = seed % 100
  local e = r < 45 and 0 or r < 90 and 1 or r < 95 and 2 or 3
  gates[(seed >> 8) % 500]:event(e)
end
local coins, passed, refused, jams, open = 0, 0, 0, 0, 0
for i = 0, 499 do
  local g = gates[i]
  coins = coins + g.coins; passed = passed + g.passed; refused = refused + g.refused; jams = jams + g.jams
  if g.state == 1 then open = open + 1 end
end
print(coins .. ' ' .. passed .. ' ' .. refused .. ' ' .. jams .. ' ' .. open)
