-- A quest journal: a class keeps each quest's progress in a table member under "quest/field";
-- 30,000 story events, each advancing a quest through the journal's methods by names joined
-- from the quest's and the field's, a finished quest's reward counted; then the journal walked
-- in key order.
local Journal = {}
Journal.__index = Journal
function Journal.new() return setmetatable({entries = {}, rewards = 0}, Journal) end
function Journal:open(quest, goal)
  self.entries[quest .. "/step"] = 0
  self.entries[quest .. "/goal"] = goal
  self.entries[quest .. "/done"] = 0
end
function Journal:advance(quest, by)
  self.entries[quest .. "/step"] = self.entries[quest .. "/step"] + by
  if self.entries[quest .. "/step"] >= self.entries[quest .. "/goal"] then
    self.entries[quest .. "/done"] = self.entries[quest .. "/done"] + 1
    self.entries[quest .. "/step"] = 0
    self.rewards = self.rewards + self.entries[quest .. "/goal"] * 10
    return 1
  end
  return 0
end
local journal = Journal.new()
local quests = "herbs,wolves,letter,bridge,lantern,ferry,shrine,market,"
local at = 1
for q = 0, 7 do
  local comma = string.find(quests, ",", at, true)
  journal:open(string.sub(quests, at, comma - 1), 5 + q * 3)
  at = comma + 1
end
local seed = 23
local finished = 0
for i = 0, 29999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local pick = (seed >> 8) % 8
  local from = 1
  for k = 1, pick do
    from = string.find(quests, ",", from, true) + 1
  end
  local quest = string.sub(quests, from, string.find(quests, ",", from, true) - 1)
  finished = finished + journal:advance(quest, 1 + (seed >> 14) % 3)
end
local keys = {}
for k in pairs(journal.entries) do keys[#keys + 1] = k end
table.sort(keys)
local sum = 0
for i, key in ipairs(keys) do
  sum = (sum + journal.entries[key] * i + #key) % 1000003
end
print(finished .. " " .. journal.rewards .. " " .. sum .. " " .. #keys)
