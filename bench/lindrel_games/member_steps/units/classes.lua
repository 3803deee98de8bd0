-- Two squads of eight units trade blows for 3,000 rounds; a charged unit strikes a drawn target.
local seed = 17
local falls = 0
local function take(u, damage)
  u.hp = u.hp - damage
  if u.hp <= 0 then
    falls = falls + 1
    u.hp = u.most
    return 1
  end
  return 0
end
local function ready(u)
  u.charge = u.charge + u.speed * 0.1
  if u.charge >= 1.0 then
    u.charge = u.charge - 1.0
    return 1
  end
  return 0
end
local function draw(n)
  seed = (seed * 1103515245 + 12345) % 2147483648
  return (seed >> 8) % n
end
local function damage(a, b)
  local d = a.atk * 2 - b.def
  if d < 1 then d = 1 end
  return d
end
local units = {}
for k = 0, 15 do
  local most = 40 + (k * 7) % 25
  units[k] = { hp = most, most = most, atk = 5 + k % 6, def = 2 + (k * 3) % 5, speed = 0.8 + (k % 4) * 0.3,
               charge = 0.0, dealt = 0 }
end
local kills = 0
for round = 0, 2999 do
  for k = 0, 15 do
    if ready(units[k]) == 1 then
      local target = draw(8)
      if k < 8 then target = target + 8 end
      local d = damage(units[k], units[target])
      units[k].dealt = units[k].dealt + d
      kills = kills + take(units[target], d)
    end
  end
end
local health, dealt = 0, 0
for k = 0, 15 do
  health = health + units[k].hp
  dealt = dealt + units[k].dealt
end
print(falls .. " " .. kills .. " " .. dealt .. " " .. health)
