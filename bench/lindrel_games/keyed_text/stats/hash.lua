-- A battle's stats: eight heroes with five stats each, kept in one table under "hero.stat";
-- 20,000 turns, each reading and writing a few stats by names joined from the hero's and the
-- stat's, a fallen hero's hp restored; then every stat read back in key order.
local stats = {}
local heroes = "aria,bran,cole,dina,eiko,fenn,gale,hana,"
local from = 1
for h = 0, 7 do
  local at = string.find(heroes, ",", from, true)
  local hero = string.sub(heroes, from, at - 1)
  stats[hero .. ".hp"] = 100 + h * 7
  stats[hero .. ".mp"] = 30 + h * 3
  stats[hero .. ".atk"] = 12 + h
  stats[hero .. ".def"] = 8 + h % 3
  stats[hero .. ".spd"] = 5 + h % 4
  from = at + 1
end
local seed = 11
local falls = 0
for turn = 0, 19999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local a = (seed >> 8) % 8
  local b = (seed >> 12) % 8
  local attacker = string.sub(heroes, a * 5 + 1, a * 5 + 4)
  local target = string.sub(heroes, b * 5 + 1, b * 5 + 4)
  local damage = stats[attacker .. ".atk"] * 2 - stats[target .. ".def"]
  if damage < 1 then damage = 1 end
  stats[target .. ".hp"] = stats[target .. ".hp"] - damage
  if stats[target .. ".hp"] <= 0 then
    stats[target .. ".hp"] = 100 + b * 7
    falls = falls + 1
  end
  if stats[attacker .. ".mp"] > 4 then
    stats[attacker .. ".mp"] = stats[attacker .. ".mp"] - 4
  else
    stats[attacker .. ".mp"] = stats[attacker .. ".mp"] + 20
  end
end
local keys = {}
for k in pairs(stats) do keys[#keys + 1] = k end
table.sort(keys)
local sum = 0
for i, key in ipairs(keys) do
  sum = (sum + stats[key] * i + #key) % 1000003
end
print(falls .. " " .. sum .. " " .. #keys)
