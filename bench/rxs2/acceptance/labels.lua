-- Shelf labels: 50,000 generated products, each a colour, a size and a shelf from fixed lists,
-- labelled by joining the words with separators, the labels of each colour and size counted in
-- a table keyed by the joined text, and a page of labels per shelf built and measured.
local colours = {'red', 'green', 'blue', 'black', 'white', 'amber', 'olive'}
local sizes = {'small', 'medium', 'large', 'huge'}
local shelves = {'A1', 'A2', 'B1', 'B2', 'C1'}
local byKind, pages = {}, {}
local kinds, longest, seed = 0, 0, 3
for n = 0, 49999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local colour = colours[seed % 7 + 1]
  local size = sizes[(seed >> 4) % 4 + 1]
  local shelf = shelves[(seed >> 8) % 5 + 1]
  local kind = colour .. '/' .. size
  if byKind[kind] == nil then byKind[kind] = 1; kinds = kinds + 1
  else byKind[kind] = byKind[kind] + 1 end
  local label = '[' .. shelf .. '] ' .. size .. ' ' .. colour .. ' #' .. (seed % 1000)
  if #label > longest then longest = #label end
  if pages[shelf] == nil then pages[shelf] = label
  elseif #pages[shelf] < 4000 then pages[shelf] = pages[shelf] .. '; ' .. label end
end
local total, pageLength = 0, 0
for c = 1, #colours do
  for s = 1, #sizes do
    local count = byKind[colours[c] .. '/' .. sizes[s]]
    if count ~= nil then total = total + count end
  end
end
for s = 1, #shelves do pageLength = pageLength + #pages[shelves[s]] end
print(kinds .. ' ' .. total .. ' ' .. longest .. ' ' .. pageLength)
