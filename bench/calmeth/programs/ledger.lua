-- A bank ledger (as ledger.cm).
local balances = {}
for a = 0, 49 do balances[a] = 100.0 + a * 2.5 end
local deposited, withdrawn, fees = 0.0, 0.0, 0.0
local refused = 0
local seed = 2027
for n = 0, 299999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local account = seed % 50
  local amount = (seed // 50 % 10000) / 100.0
  if seed % 3 == 0 then
    balances[account] = balances[account] + amount
    deposited = deposited + amount
  else
    local fee = amount * 0.015
    if balances[account] >= amount + fee then
      balances[account] = balances[account] - (amount + fee)
      withdrawn = withdrawn + amount
      fees = fees + fee
    else
      refused = refused + 1
    end
  end
  if n % 30000 == 29999 then
    for a = 0, 49 do balances[a] = balances[a] * 1.002 end
  end
end
local total = 0.0
for a = 0, 49 do total = total + balances[a] end
-- (long) of a double rounds to the nearest whole number.
local function whole(x) return math.floor(x + 0.5) end
return refused .. ":" .. whole(total * 100) .. ":" .. whole(deposited * 100) .. ":" .. whole(withdrawn * 100) .. ":" .. whole(fees * 100)
