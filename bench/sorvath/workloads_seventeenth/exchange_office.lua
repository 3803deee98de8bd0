-- A currency exchange's 150,000 trades (the same program as exchange_office.sv): rates in a table
-- keyed by currency codes, three tellers paying out at the rate less a fee, counts and volumes
-- per currency in tables keyed by the codes.
local Teller = {}
Teller.__index = Teller
function Teller.new(n)
  return setmetatable({name = n, taken = 0.0, trades = 0}, Teller)
end
function Teller:serve(amount, rate, fee)
  local paid = amount * rate
  local charge = paid * fee
  if charge < 1.5 then charge = 1.5 end
  self.taken = self.taken + charge
  self.trades = self.trades + 1
  return paid - charge
end

local codes = {"EUR", "USD", "GBP", "JPY", "CHF", "SEK", "NOK", "DKK"}
local rates = {}
local start = 1.0
for i = 1, #codes do
  rates[codes[i]] = start
  start = start * 1.37 + 0.05
end
local volume, counts = {}, {}
local tellers = {Teller.new("Amara"), Teller.new("Bruno"), Teller.new("Chiyo")}
local seed = 11
local paidOut = 0.0
for t = 0, 149999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local code = codes[(seed // 7) % 8 + 1]
  local amount = 10.0 + (seed // 97) % 990
  local rate = rates[code]
  local teller = tellers[t % 3 + 1]
  paidOut = paidOut + teller:serve(amount, rate, 0.0125)
  local had = volume[code]
  local v = amount
  if had ~= nil then v = v + had end
  volume[code] = v
  local seen = counts[code]
  local n = 1
  if seen ~= nil then n = seen + 1 end
  counts[code] = n
  if t % 5000 == 4999 then
    for k = 1, #codes - 1 do
      local key = codes[k + 1]
      local old = rates[key]
      rates[key] = old * (1 + ((seed // (k * 13)) % 11 - 5) / 1000.0)
    end
  end
end
local out = {}
for k = 1, #codes do
  local code = codes[k]
  out[#out + 1] = code .. "=" .. counts[code] .. "/" .. math.floor(volume[code]) .. ";"
end
for i = 1, #tellers do
  local teller = tellers[i]
  out[#out + 1] = teller.name .. ":" .. teller.trades .. "/" .. math.floor(teller.taken) .. ";"
end
print(table.concat(out) .. math.floor(paidOut))
