-- Settings: 15,000 lines of three settings written as name=value pairs split by ";" (a name
-- drawn from six, a size of one to three digits, a mode), each read back pair by pair: the
-- sizes summed from their digits, the lines in fast mode counted, the names' lengths summed.
local names = "alpha,beta,gamma,delta,omega,sigma,"
local seed, sizes, fast, lengths = 77, 0, 0, 0
for i = 0, 14999 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  local pick = (seed >> 8) % 6
  local from = 1
  for j = 1, pick do from = names:find(",", from, true) + 1 end
  local name = names:sub(from, names:find(",", from, true) - 1)
  local mode = "slow"
  if (seed >> 12) % 3 == 0 then mode = "fast" end
  local line = "name=" .. name .. ";size=" .. ((seed >> 4) % 1000) .. ";mode=" .. mode
  local at, length = 1, #line
  while at <= length do
    local stop = line:find(";", at, true) or (length + 1)
    local equals = line:find("=", at, true)
    local key = line:sub(at, equals - 1)
    if key == "size" then
      local value = 0
      for k = equals + 1, stop - 1 do value = value * 10 + line:byte(k) - 48 end
      sizes = sizes + value
    elseif key == "mode" then
      if line:sub(equals + 1, stop - 1) == "fast" then fast = fast + 1 end
    else
      lengths = lengths + stop - equals - 1
    end
    at = stop + 1
  end
end
print(sizes .. " " .. fast .. " " .. lengths)
