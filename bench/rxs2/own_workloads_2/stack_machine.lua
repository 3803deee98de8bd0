-- A small stack machine written in the language: a program of opcodes and operands in a
-- table, run by an if-chain over the opcode with its values on a table stack and its
-- variables in another; the program sums squares modulo a prime, run 20 times for 10,000 to
-- 11,900 rounds of its loop.
local code = {[0] =
  0, 0, 2, 0, 0, 0, 2, 1, 0, 0, 1, 2, 1, 1, 4, 0,
  7, 0, 8, 62, 1, 0, 1, 1, 1, 1, 5, 0, 3, 0, 0, 1000003,
  6, 0, 2, 0, 1, 3, 0, 3, 5, 0, 1, 1, 3, 0, 0, 7,
  6, 0, 2, 3, 1, 1, 0, 1, 3, 0, 2, 1, 9, 8, 10, 0
}
local function run(code, vars)
  local stack, sp, pc, steps = {}, 0, 0, 0
  while true do
    local op, arg = code[pc], code[pc + 1]
    pc = pc + 2
    steps = steps + 1
    if op == 0 then stack[sp] = arg; sp = sp + 1
    elseif op == 1 then stack[sp] = vars[arg]; sp = sp + 1
    elseif op == 2 then sp = sp - 1; vars[arg] = stack[sp]
    elseif op == 3 then sp = sp - 1; stack[sp - 1] = stack[sp - 1] + stack[sp]
    elseif op == 4 then sp = sp - 1; stack[sp - 1] = stack[sp - 1] - stack[sp]
    elseif op == 5 then sp = sp - 1; stack[sp - 1] = stack[sp - 1] * stack[sp]
    elseif op == 6 then sp = sp - 1; stack[sp - 1] = stack[sp - 1] % stack[sp]
    elseif op == 7 then sp = sp - 1; stack[sp - 1] = stack[sp - 1] < stack[sp] and 1 or 0
    elseif op == 8 then sp = sp - 1; if stack[sp] == 0 then pc = arg end
    elseif op == 9 then pc = arg
    elseif op == 10 then return steps end
  end
end
local steps, total = 0, 0
for rep = 0, 19 do
  local vars = {[0] = 0, 0, 10000 + rep * 100, 0}
  steps = steps + run(code, vars)
  total = (total + vars[0] + vars[3]) % 1000000007
end
print(steps .. ' ' .. total)
