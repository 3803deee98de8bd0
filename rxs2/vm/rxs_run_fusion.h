// Pairs and triples of instructions the machine runs as one step of its loop. Only the run
// words change: the first instruction's opcode word becomes a run-only opcode, every other
// word stays, so a jump onto a later instruction of the group runs it alone as before. A
// fused step does exactly what its instructions do one after another (registers, flag,
// position of a fault); it only leaves out the dispatches between them.
#pragma once

#include <cstdint>
#include <vector>

#include "rxs2/vm/rxs_code_format.h"

namespace RXS {

// Run-only opcodes, above the invalid-opcode slot of the loop's table.
enum tRXSFusedOpcode : int32_t {
  // clt, cgt, ceq, cdeq (in that order), each then jf, then jnf.
  kFusedCompareJump = kOpcodeCount + 1,
  // inc then jmp.
  kFusedIncrementJump = kFusedCompareJump + 8,
  // const %r, *k then op %a, %r (a not r); op in kFusedArithmetic's order.
  kFusedConstantOperation,
  // cp %t, %x, const %r, *k then op %t, %r (r not t).
  kFusedCopyConstantOperation = kFusedConstantOperation + 6,
  // const %r, *k, op %a, %r then cp %y, %a (a not r).
  kFusedConstantOperationCopy = kFusedCopyConstantOperation + 6,
  // gpi %t, %a.%k, op %t, %x then spi, spie or spis %a.%k, %t: an element read, changed and
  // stored back (t none of a, k and x).
  kFusedElementOperation = kFusedConstantOperationCopy + 6,
  // srv then ret.
  kFusedReturnValue = kFusedElementOperation + 6,
  // inc %i then jmp back onto a compare-jump pair whose first operand is %i (a for loop's step,
  // the way back and its test), in kFusedCompareJump's order: the test runs with no dispatch of
  // its own.
  kFusedIncrementCompareJump,
  // cp %t, %x, const %r, *k, op %t, %r, const %q, *j then op %t, %q (r and q not t): the two
  // constant operations of one expression on a copy, as x * 2 + 1.
  kFusedCopyConstantChain = kFusedIncrementCompareJump + 8,
  // ... then cp %y, %t.
  kFusedCopyConstantChainCopy,
  // The chain on two real constants under +, - and *: 3 * first + second, as kFusedArithmetic
  // numbers them; then the same with the copy.
  kFusedRealChain,
  kFusedRealChainCopy = kFusedRealChain + 9,
  // cp %t, %x, const %r, *k, op %t, %r, srv %t then ret (r not t): a function's return x op k.
  kFusedCopyConstantOperationReturn = kFusedRealChainCopy + 9,
  // cp %t, %x, const %r, *k then div %t, %r (r not t): x / k, as i / 4.0.
  kFusedCopyConstantDivide = kFusedCopyConstantOperationReturn + 6,
  // const %r, *k then div %a, %r (a not r).
  kFusedConstantDivide,
  // gpd %r, %h.*n then gpi %t, %r.%k (r neither t nor k): an element of an object a member
  // holds, as a top-level Array's element read by its variable's name.
  kFusedMemberElementRead,
  // gpd %r, %h.*n then spi, spie or spis %r.%k, %v (r neither k nor v): a store into an element
  // of an object a member holds, as a top-level Array's element written by its variable's name.
  kFusedMemberElementWrite,
  // const %r, *k then a compare-jump pair whose second operand is %r (its first not r), in
  // kFusedCompareJump's order: a test against a constant, as i < 100 or x == 0.
  kFusedConstantCompareJump,
  // inc %i then jmp back onto such a group whose test reads %i first (a for loop's step and
  // its test against a constant bound), in the same order.
  kFusedIncrementConstantCompareJump = kFusedConstantCompareJump + 8,
  // The whole of a <= or >= test, as the compiler writes it (clt or cgt first, in that order):
  // the strict compare, jf, the opposite compare, nf, jnf, then cdeq of each operand with itself,
  // the first followed by jnf.
  kFusedOrEqualCompare = kFusedIncrementConstantCompareJump + 8,
  // const %r, *k then such a test whose second operand is %r (its first not r).
  kFusedConstantOrEqualCompare = kFusedOrEqualCompare + 2,
  // kFusedMemberElementRead and kFusedMemberElementWrite where every path on writes %r over
  // before it reads it (a temporary of one expression): the member's object need not go there.
  kFusedMemberElementReadDead = kFusedConstantOrEqualCompare + 2,
  kFusedMemberElementWriteDead,
  // gpd %t, %h.*n then cp %x, %t (t neither h nor x) where every path on writes %t over before
  // it reads it, with nothing but tests, jumps and arithmetic between: the member straight into
  // %x, as p = p.next.
  kFusedMemberReadCopyDead,
  // gpd %t, %h.*n, const %r, *k then op %t, %r (r neither t nor h, t not h): a member's value,
  // as a top-level variable's, under a constant operation, as n - 1; in kFusedArithmetic's order.
  kFusedMemberConstantOperation,
  // ... then cp %y, %t (the constant operation's copying group).
  kFusedMemberConstantOperationCopy = kFusedMemberConstantOperation + 6,
  // const %r, *k then mod or idiv %a, %r (a not r): x % k and x \ k, in that order.
  kFusedConstantIntegerDivision = kFusedMemberConstantOperationCopy + 6,
  // cp %t, %x, const %r, *k then mod or idiv %t, %r (r not t), in the same order.
  kFusedCopyConstantIntegerDivision = kFusedConstantIntegerDivision + 2,
  // gpd %t, %h.*n then such a const and mod or idiv on %t (r neither t nor h, t not h), in the
  // same order: a member's value, as a top-level variable's, by a constant, as seed % 1000.
  kFusedMemberConstantIntegerDivision = kFusedCopyConstantIntegerDivision + 2,
  // cp %t, %x then op %t, %y (y not t): an operation of two variables on a copy, as p * p; op
  // one of kFusedArithmetic, in its order, then mod and idiv.
  kFusedCopyOperation = kFusedMemberConstantIntegerDivision + 2,
  // tt or tf (in that order), each then jf, then jnf: a branch on a value's truth, as
  // if (swapped) or while (true).
  kFusedTestJump = kFusedCopyOperation + 8,
  // cp then jmp: an assignment at the end of a loop's body, then the way back.
  kFusedCopyJump = kFusedTestJump + 4,
  // gpd %r, %h.*n, then a copy and + or - of a constant or of another variable making the key %t
  // (kFusedCopyConstantOperation's group, or kFusedCopyOperation's: cp %t, %x then op %t, %y),
  // then gpi %o, %r.%t, or spi, spie or spis %r.%t, %v (v none of r, t and the group's other
  // register), where every path on writes %r over before it reads it (kFusedMemberElementReadDead's
  // test): an element of a member's Array at a key made from a variable, as a top-level Array's
  // a[i + 1] or up[row + c], or a method's items[child - 1], the Array left where the member holds
  // it. kFusedMemberKeyElement + 4 for the other variable's group, + 2 for a store, + 1 for -.
  kFusedMemberKeyElement = kFusedCopyJump + 1,
  kFusedMemberKeyElementEnd = kFusedMemberKeyElement + 8,
  // gpi %t, %a.%k then gpd %o, %t.*n (t neither a nor k): a member of an element, as
  // items[i].time; o may be t.
  kFusedElementMemberRead = kFusedMemberKeyElementEnd,
  // kFusedMemberElementReadDead whose element read is such a pair: gpd %r, %h.*n, gpi %t, %r.%k
  // then gpd %o, %t.*m, as a top-level Array's board[j].score.
  kFusedMemberElementMemberReadDead,
  // gpi %t, %a.%k then cp %x, %t (t neither a nor x; x neither a nor k) where every path on
  // writes %t over before it reads it and before %x is written or the frame left, with nothing
  // but tests, jumps, arithmetic, register writes and member reads, steps and stores between
  // (%x holds the element past them): the element straight into %x, as var s = shelves[i].
  kFusedElementReadCopyDead,
  // kFusedMemberElementReadDead then cp %x, %t (gpd %r, %h.*n, gpi %t, %r.%k, cp %x, %t; x none
  // of r, h, t and k) where %t is written over as kFusedElementReadCopyDead's is: the element of
  // the member's Array straight into %x, as a method's var loan = loans[i].
  kFusedMemberElementReadCopyDead,
  // gpd %t, %h.*n then a compare-jump pair whose first operand is %t (its second not t, h not
  // t), where every path on writes %t over before it reads it with nothing but tests, jumps and
  // arithmetic between (kFusedMemberReadCopyDead's test): the member compared where it stands,
  // as loan.member == member or p.x < x. The pair's run word tells the compare and the jump.
  kFusedMemberCompareJumpDead,
  kFusedOpcodeEnd,
};

// The operations with a fused form, in the order of their run-only opcodes.
inline constexpr int32_t kFusedArithmetic[6] = {VM_ADD, VM_SUB, VM_MUL, VM_BAND, VM_BOR, VM_BXOR};

// Writes the run-only opcodes into `run`, the run words of `code` (same length and layout).
// `realConstants` tells, by data index, which of the code's constants are reals.
void FuseRunWords(const std::vector<int32_t> &code, std::vector<int32_t> &run,
                  const std::vector<bool> &realConstants = {});

}  // namespace RXS
