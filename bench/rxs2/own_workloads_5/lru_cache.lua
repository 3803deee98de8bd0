-- A cache of 400 entries kept in the order they were last used: nodes of a class linked both
-- ways, found through a table by their text keys; 250,000 look-ups over 1,500 keys, a miss
-- loading the entry and, when full, dropping the least recently used one.
local Entry = {}
Entry.__index = Entry
function Entry.new(k, v) return setmetatable({key = k, value = v, prev = nil, next = nil}, Entry) end
local Cache = {}
Cache.__index = Cache
function Cache.new(n)
  return setmetatable({map = {}, head = nil, tail = nil, count = 0, limit = n, hits = 0, misses = 0}, Cache)
end
function Cache:unlink(e)
  if e.prev ~= nil then e.prev.next = e.next else self.head = e.next end
  if e.next ~= nil then e.next.prev = e.prev else self.tail = e.prev end
  e.prev = nil; e.next = nil
end
function Cache:pushFront(e)
  e.next = self.head
  if self.head ~= nil then self.head.prev = e else self.tail = e end
  self.head = e
end
function Cache:get(k)
  local e = self.map[k]
  if e ~= nil then
    self.hits = self.hits + 1
    if e ~= self.head then self:unlink(e); self:pushFront(e) end
    return e.value
  end
  self.misses = self.misses + 1
  if self.count >= self.limit then
    local old = self.tail
    self:unlink(old)
    self.map[old.key] = nil
    self.count = self.count - 1
  end
  e = Entry.new(k, #k * 7 + self.misses % 13)
  self.map[k] = e
  self:pushFront(e)
  self.count = self.count + 1
  return e.value
end
local cache = Cache.new(400)
local seed, sum = 23, 0
for i = 0, 249999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local r = seed // 128
  local id = r % 8 < 6 and r % 300 or r % 1500
  sum = sum + cache:get('item' .. id)
end
print(cache.hits .. ' ' .. cache.misses .. ' ' .. sum .. ' ' .. cache.head.key .. ' ' .. cache.tail.key)
