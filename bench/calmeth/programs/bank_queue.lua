local q = {head = nil, tail = nil, size = 0}
local function push(c) if q.tail == nil then q.head = c else q.tail.next = c end q.tail = c q.size = q.size + 1 end
local function pop() local c = q.head q.head = c.next if q.head == nil then q.tail = nil end q.size = q.size - 1 return c end
local seed, waited, served, busy = 12345, 0, 0, 0
for t = 0, 299999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  if seed % 3 ~= 0 then push({arrival = t, need = 1 + seed % 4, next = nil}) end
  if busy > 0 then busy = busy - 1 elseif q.size > 0 then local c = pop() waited = waited + t - c.arrival busy = c.need served = served + 1 end
end
return served .. ":" .. waited .. ":" .. q.size
