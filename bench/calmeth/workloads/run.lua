-- Runs one workload: lua5.4 run.lua <file.lua>; prints "<cpu seconds> <result>". The file is
-- read and compiled first; the time covers its run.
local chunk = assert(loadfile(arg[1]))
local start = os.clock()
local result = chunk()
print(string.format("%.6f %s", os.clock() - start, result))
