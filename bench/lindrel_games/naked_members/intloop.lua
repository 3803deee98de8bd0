local function blow(attack, defence, roll)
  local d = attack * 3 - defence * 2 + roll % 11
  if d < 1 then
    return 1
  end
  return d
end
local function heal(hp, most)
  if hp <= 0 then
    return most
  end
  return hp
end
local team = {}
for i = 0, 15 do
  local most = 200 + i * 13
  team[i] = { hp = most, most = most, attack = 10 + i % 6, defence = 4 + i % 4 }
end
local rolls = {}
for i = 0, 96 do
  rolls[i] = (i * 37 + 11) % 53
end
local dealt, r = 0, 0
for round = 0, 3999 do
  for i = 0, 15 do
    local foe = (i + round) % 16
    local hit = blow(team[i].attack, team[foe].defence, rolls[r])
    team[foe].hp = heal(team[foe].hp - hit, team[foe].most)
    dealt = (dealt + hit) % 1000003
    r = (r + 1) % 97
  end
end
local left = 0
for i = 0, 15 do
  left = left + team[i].hp
end
print(dealt * 1000 + left)
