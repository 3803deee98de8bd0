#include "rxs2/vm/rxs_run_fusion.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>

namespace RXS {

namespace {

int32_t ArithmeticIndex(int32_t op) {
  for (int32_t i = 0; i < 6; ++i)
    if (kFusedArithmetic[i] == op) return i;
  return -1;
}

int32_t CompareIndex(int32_t op) {
  switch (op) {
    case VM_CLT: return 0;
    case VM_CGT: return 1;
    case VM_CEQ: return 2;
    case VM_CDEQ: return 3;
    default: return -1;
  }
}

// Whether the register word `r` may be read on a path from the instruction at `from` (an index
// into `starts`) before it is written over. Only the instructions whose registers are known are
// followed, up to a bound; anything else (a call, a member operation on a register, the end of
// the code, a long path) counts as a read. So does a store by name, which may replace the
// variable whose object the register would have kept alive until it is written over.
// `strict`: nothing on the way may let go of a value either (a write of another register, a
// store, a return), so no object the register would have held can lose its last other count.
// `kept`: the register that holds the same value with a count of its own (a copy's); where it
// is neither written nor named first by any instruction on the way and no return comes first,
// that count outlives the one the register would have held, so other writes and stores are
// allowed. kNotKept for none.
constexpr int32_t kNotKept = INT32_MIN;
// A member operation of a family (by name, by key, property) or a member store by name.
bool IsMemberStep(int32_t opcode) {
  return (opcode >= VM_INC && opcode < VM_BNOT && (opcode - VM_INC) % 4 != 0) || opcode == VM_SPD ||
         opcode == VM_SPDE || opcode == VM_SPDEH;
}
// Whether the instruction writes its first operand (a store's names the object it stores into).
bool WritesFirstOperand(int32_t opcode) {
  return (opcode >= VM_INC && opcode < VM_BNOT) || opcode == VM_CONST || opcode == VM_CP || opcode == VM_CL ||
         opcode == VM_SETF || opcode == VM_SETNF || opcode == VM_GPD || opcode == VM_GPI || opcode == VM_LNOT;
}
bool MayBeRead(const std::vector<int32_t> &code, const std::vector<size_t> &starts, size_t from, int32_t r,
               bool strict = false, int32_t kept = kNotKept) {
  constexpr int kMostSteps = 256;
  std::vector<size_t> pending{from};
  std::vector<bool> seen(starts.size(), false);
  int steps = 0;
  while (!pending.empty()) {
    size_t i = pending.back();
    pending.pop_back();
    while (true) {
      if (i >= starts.size() || ++steps > kMostSteps) return true;
      if (seen[i]) break;
      seen[i] = true;
      const int32_t *at = code.data() + starts[i];
      const int32_t opcode = at[0];
      bool writesFirst = false;
      switch (opcode) {
        case VM_CONST: case VM_CP: case VM_CL: case VM_SETF: case VM_SETNF: case VM_GPD: case VM_GPI:
          writesFirst = true;
          if (strict && at[1] != r) return true;
          break;
        case VM_SPI: case VM_SPIE: case VM_SPIS:
          if (strict) return true;
          break;
        case VM_NOP: case VM_NF: case VM_TT: case VM_TF: case VM_CEQ: case VM_CDEQ: case VM_CLT: case VM_CGT:
        case VM_INC: case VM_DEC: case VM_LNOT:
        case VM_BOR: case VM_BXOR: case VM_BAND: case VM_SAR: case VM_SAL: case VM_SR: case VM_ADD: case VM_SUB:
        case VM_MOD: case VM_DIV: case VM_IDIV: case VM_MUL:
          break;
        case VM_RET:
          if (strict || kept != kNotKept) return true;
          goto nextPath;
        case VM_JMP: case VM_JF: case VM_JNF: {
          const int64_t target = int64_t(starts[i]) + at[1] / kCodeWordBytes;
          const auto found = std::lower_bound(starts.begin(), starts.end(), size_t(target < 0 ? 0 : target));
          if (target < 0 || found == starts.end() || int64_t(*found) != target) return true;
          if (opcode == VM_JMP) {
            i = size_t(found - starts.begin());
            continue;
          }
          pending.push_back(size_t(found - starts.begin()));
          ++i;
          continue;
        }
        default:
          // With a kept copy, a member operation or store on a register may let go of values
          // too: what it names is all it reads.
          if (kept == kNotKept || !IsMemberStep(opcode)) return true;
          break;
      }
      const char *kinds = OpcodeInfo(opcode).operands;
      if (kept != kNotKept && WritesFirstOperand(opcode) && at[1] == kept) return true;
      for (int32_t k = writesFirst ? 1 : 0; kinds[k]; ++k)
        if (kinds[k] == kOperandRegister && at[k + 1] == r) return true;
      if (writesFirst && at[1] == r) break;
      ++i;
    }
  nextPath:;
  }
  return false;
}

}  // namespace

void FuseRunWords(const std::vector<int32_t> &code, std::vector<int32_t> &run, const std::vector<bool> &realConstants) {
  if (run.size() != code.size()) return;
  std::vector<size_t> starts;
  for (size_t at = 0; at < code.size();) {
    const size_t n = InstructionLength(code.data() + at, code.size() - at);
    if (n == 0) return;
    starts.push_back(at);
    at += n;
  }
  auto op = [&](size_t i) { return i < starts.size() ? code[starts[i]] : -1; };
  auto IsRealConstant = [&](int32_t dataWord) {
    const int32_t index = OperandNumber(dataWord);
    return dataWord >= 0 && size_t(index) < realConstants.size() && realConstants[size_t(index)];
  };
  auto word = [&](size_t i, size_t k) { return code[starts[i] + k]; };
  // 0 for a <= test starting at i, 1 for >=, -1 for anything else.
  auto orEqualTest = [&](size_t i) {
    const int32_t first = op(i);
    if (first != VM_CLT && first != VM_CGT) return -1;
    const int32_t a = word(i, 1), b = word(i, 2);
    const bool shape = op(i + 1) == VM_JF && op(i + 2) == (first == VM_CLT ? VM_CGT : VM_CLT) && word(i + 2, 1) == a &&
                       word(i + 2, 2) == b && op(i + 3) == VM_NF && op(i + 4) == VM_JNF && op(i + 5) == VM_CDEQ &&
                       word(i + 5, 1) == a && word(i + 5, 2) == a && op(i + 6) == VM_JNF && op(i + 7) == VM_CDEQ &&
                       word(i + 7, 1) == b && word(i + 7, 2) == b;
    return shape ? (first == VM_CLT ? 0 : 1) : -1;
  };
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    const int32_t first = op(i), second = op(i + 1);
    const int32_t compare = CompareIndex(first);
    if (const int32_t test = orEqualTest(i); test >= 0) {
      run[starts[i]] = kFusedOrEqualCompare + test;
      continue;
    }
    if (const int32_t test = orEqualTest(i + 1);
        test >= 0 && first == VM_CONST && word(i + 1, 2) == word(i, 1) && word(i + 1, 1) != word(i, 1)) {
      run[starts[i]] = kFusedConstantOrEqualCompare + test;
      continue;
    }
    if ((first == VM_TT || first == VM_TF) && (second == VM_JF || second == VM_JNF)) {
      run[starts[i]] = kFusedTestJump + (first == VM_TF ? 2 : 0) + (second == VM_JNF ? 1 : 0);
      continue;
    }
    if (compare >= 0 && (second == VM_JF || second == VM_JNF)) {
      run[starts[i]] = kFusedCompareJump + compare * 2 + (second == VM_JNF ? 1 : 0);
      continue;
    }
    if (first == VM_GPI) {
      const int32_t arithmetic = ArithmeticIndex(second);
      const int32_t store = op(i + 2);
      const int32_t t = word(i, 1), a = word(i, 2), k = word(i, 3);
      if (arithmetic >= 0 && (store == VM_SPI || store == VM_SPIE || store == VM_SPIS) && t != a && t != k &&
          word(i + 1, 1) == t && word(i + 1, 2) != t && word(i + 2, 1) == a && word(i + 2, 2) == k &&
          word(i + 2, 3) == t) {
        run[starts[i]] = kFusedElementOperation + arithmetic;
        continue;
      }
    }
    if (first == VM_SRV && second == VM_RET) {
      run[starts[i]] = kFusedReturnValue;
      continue;
    }
    if (first == VM_CP && second == VM_JMP) {
      run[starts[i]] = kFusedCopyJump;
      continue;
    }
    if (first == VM_INC && second == VM_JMP) {
      run[starts[i]] = kFusedIncrementJump;
      continue;
    }
    // The operation's source is the register the constant went to, so the step may read the
    // constant itself.
    // The operation works on the copy, and the constant goes to a register of its own.
    if (first == VM_CP && second == VM_CONST) {
      const int32_t arithmetic = ArithmeticIndex(op(i + 2));
      const int32_t t = word(i, 1);
      if (op(i + 2) == VM_DIV && word(i + 2, 2) == word(i + 1, 1) && word(i + 2, 1) == t && word(i + 1, 1) != t) {
        run[starts[i]] = kFusedCopyConstantDivide;
        continue;
      }
      if ((op(i + 2) == VM_MOD || op(i + 2) == VM_IDIV) && word(i + 2, 2) == word(i + 1, 1) && word(i + 2, 1) == t &&
          word(i + 1, 1) != t) {
        run[starts[i]] = kFusedCopyConstantIntegerDivision + (op(i + 2) == VM_IDIV ? 1 : 0);
        continue;
      }
      if (arithmetic >= 0 && word(i + 2, 2) == word(i + 1, 1) && word(i + 2, 1) == t && word(i + 1, 1) != t) {
        // A second constant operation on the same copy joins it.
        if (op(i + 3) == VM_CONST && ArithmeticIndex(op(i + 4)) >= 0 && word(i + 4, 2) == word(i + 3, 1) &&
            word(i + 4, 1) == t && word(i + 3, 1) != t) {
          const bool copied = op(i + 5) == VM_CP && word(i + 5, 2) == t;
          const int32_t second = ArithmeticIndex(op(i + 4));
          if (arithmetic < 3 && second < 3 && IsRealConstant(word(i + 1, 2)) && IsRealConstant(word(i + 3, 2))) {
            run[starts[i]] = (copied ? kFusedRealChainCopy : kFusedRealChain) + 3 * arithmetic + second;
            continue;
          }
          run[starts[i]] = copied ? kFusedCopyConstantChainCopy : kFusedCopyConstantChain;
          continue;
        }
        const bool returned = op(i + 3) == VM_SRV && word(i + 3, 1) == t && op(i + 4) == VM_RET;
        run[starts[i]] = (returned ? kFusedCopyConstantOperationReturn : kFusedCopyConstantOperation) + arithmetic;
        continue;
      }
    }
    // An operation of two variables works on a copy of the first.
    if (const int32_t arithmetic = ArithmeticIndex(second);
        first == VM_CP && (arithmetic >= 0 || second == VM_MOD || second == VM_IDIV) && word(i + 1, 1) == word(i, 1) &&
        word(i + 1, 2) != word(i, 1)) {
      run[starts[i]] = kFusedCopyOperation + (arithmetic >= 0 ? arithmetic : second == VM_MOD ? 6 : 7);
      continue;
    }
    // The pair after the constant is fused on its own as well (below, at its own index): a jump
    // onto it runs it alone.
    if (first == VM_CONST && CompareIndex(second) >= 0 && (op(i + 2) == VM_JF || op(i + 2) == VM_JNF) &&
        word(i + 1, 2) == word(i, 1) && word(i + 1, 1) != word(i, 1)) {
      run[starts[i]] = kFusedConstantCompareJump + CompareIndex(second) * 2 + (op(i + 2) == VM_JNF ? 1 : 0);
      continue;
    }
    if (first == VM_CONST && second == VM_DIV && word(i + 1, 2) == word(i, 1) && word(i + 1, 1) != word(i, 1)) {
      run[starts[i]] = kFusedConstantDivide;
      continue;
    }
    if (first == VM_CONST && (second == VM_MOD || second == VM_IDIV) && word(i + 1, 2) == word(i, 1) &&
        word(i + 1, 1) != word(i, 1)) {
      run[starts[i]] = kFusedConstantIntegerDivision + (second == VM_IDIV ? 1 : 0);
      continue;
    }
    if (first == VM_CONST) {
      const int32_t arithmetic = ArithmeticIndex(second);
      if (arithmetic >= 0 && word(i + 1, 2) == word(i, 1) && word(i + 1, 1) != word(i, 1)) {
        // An assignment of the result copies it on.
        const bool copied = op(i + 2) == VM_CP && word(i + 2, 2) == word(i + 1, 1);
        run[starts[i]] = (copied ? kFusedConstantOperationCopy : kFusedConstantOperation) + arithmetic;
      }
    }
  }
  // A member read whose value a constant operation, remainder or integer division takes at
  // once, where that is a group of its own (one that copies its result on included).
  for (size_t i = 0; i + 2 < starts.size(); ++i) {
    if (op(i) != VM_GPD || run[starts[i]] != VM_GPD || op(i + 1) != VM_CONST) continue;
    // Each of those groups ends in a three-word operation on the constant's register.
    const int32_t group = run[starts[i + 1]];
    const bool constantGroup = (group >= kFusedConstantOperation && group < kFusedConstantOperation + 6) ||
                               (group >= kFusedConstantOperationCopy && group < kFusedConstantOperationCopy + 6) ||
                               (group >= kFusedConstantIntegerDivision && group < kFusedConstantIntegerDivision + 2);
    const int32_t t = word(i, 1);
    if (!constantGroup || t == word(i, 2) || word(i + 1, 1) == word(i, 2) || word(i + 2, 1) != t) continue;
    if (group >= kFusedConstantOperation && group < kFusedConstantOperation + 6)
      run[starts[i]] = kFusedMemberConstantOperation + (group - kFusedConstantOperation);
    else if (group >= kFusedConstantOperationCopy && group < kFusedConstantOperationCopy + 6)
      run[starts[i]] = kFusedMemberConstantOperationCopy + (group - kFusedConstantOperationCopy);
    else if (group >= kFusedConstantIntegerDivision && group < kFusedConstantIntegerDivision + 2)
      run[starts[i]] = kFusedMemberConstantIntegerDivision + (group - kFusedConstantIntegerDivision);
  }
  // A member read whose Array is read or stored into at once, at a key a copy and + or - of a
  // constant or another variable make just before, where the read's register is a temporary.
  for (size_t i = 0; i + 3 < starts.size(); ++i) {
    if (op(i) != VM_GPD || run[starts[i]] != VM_GPD || op(i + 1) != VM_CP) continue;
    // The key's group: a copy, a constant and + or -, or a copy and + or - of another variable.
    const int32_t withConstant = run[starts[i + 1]] - kFusedCopyConstantOperation;
    const int32_t withVariable = run[starts[i + 1]] - kFusedCopyOperation;
    const bool constant = withConstant >= 0 && withConstant < 2;
    if (!constant && !(withVariable >= 0 && withVariable < 2)) continue;
    const size_t a = i + (constant ? 4 : 3);
    const int32_t access = op(a);
    if (a >= starts.size() || run[starts[a]] != access) continue;
    // The registers the group writes (the key, and the constant's) and reads (the copied one,
    // and the other variable).
    const int32_t r = word(i, 1), t = word(i + 1, 1), other = word(i + 2, constant ? 1 : 2);
    if (r == t || word(i + 1, 2) == r || other == r) continue;
    const int32_t form = kFusedMemberKeyElement + (constant ? withConstant : 4 + withVariable);
    if (access == VM_GPI && word(a, 2) == r && word(a, 3) == t) {
      if (!MayBeRead(code, starts, a + 1, r)) run[starts[i]] = form;
    } else if ((access == VM_SPI || access == VM_SPIE || access == VM_SPIS) && word(a, 1) == r && word(a, 2) == t &&
               word(a, 3) != r && word(a, 3) != t && word(a, 3) != other) {
      if (!MayBeRead(code, starts, a + 1, r)) run[starts[i]] = form + 2;
    }
  }
  // A member read followed by an element read of what it read, where the element read starts
  // no group of its own.
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    if (op(i) != VM_GPD || op(i + 1) != VM_GPI || run[starts[i + 1]] != VM_GPI) continue;
    const int32_t r = word(i, 1);
    if (word(i + 1, 2) == r && word(i + 1, 1) != r && word(i + 1, 3) != r)
      run[starts[i]] = MayBeRead(code, starts, i + 2, r) ? kFusedMemberElementRead : kFusedMemberElementReadDead;
  }
  // An element read whose instance a member read takes at once, where neither starts a group
  // of its own; then a member read whose Array that pair reads.
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    if (op(i) != VM_GPI || run[starts[i]] != VM_GPI || op(i + 1) != VM_GPD || run[starts[i + 1]] != VM_GPD) continue;
    const int32_t t = word(i, 1);
    if (word(i + 1, 2) == t && word(i, 2) != t && word(i, 3) != t) run[starts[i]] = kFusedElementMemberRead;
  }
  for (size_t i = 0; i + 2 < starts.size(); ++i)
    if (run[starts[i]] == kFusedMemberElementReadDead && run[starts[i + 1]] == kFusedElementMemberRead)
      run[starts[i]] = kFusedMemberElementMemberReadDead;
  // A member read copied on into a variable, the read's register a temporary.
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    if (op(i) != VM_GPD || run[starts[i]] != VM_GPD || op(i + 1) != VM_CP) continue;
    const int32_t t = word(i, 1);
    if (word(i + 1, 2) == t && word(i + 1, 1) != t && word(i, 2) != t && !MayBeRead(code, starts, i + 2, t, true))
      run[starts[i]] = kFusedMemberReadCopyDead;
  }
  // An element read copied on into a variable, the read's register a temporary: the element
  // never sits in the temporary, so the next read into it has no count to give back. The
  // variable's count outlives the one the temporary would have held, so only what may write the
  // variable (or run anything) before the temporary is written keeps the two steps.
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    if (op(i) != VM_GPI || run[starts[i]] != VM_GPI || op(i + 1) != VM_CP) continue;
    const int32_t t = word(i, 1), a = word(i, 2), k = word(i, 3), x = word(i + 1, 1);
    if (word(i + 1, 2) == t && x != t && a != t && x != a && x != k &&
        !MayBeRead(code, starts, i + 2, t, false, x))
      run[starts[i]] = kFusedElementReadCopyDead;
  }
  // A member's Array element read copied on into a variable, the element read's register a
  // temporary: the element goes neither into the member read's register nor into that one.
  for (size_t i = 0; i + 2 < starts.size(); ++i) {
    if (run[starts[i]] != kFusedMemberElementReadDead || op(i + 2) != VM_CP) continue;
    const int32_t r = word(i, 1), h = word(i, 2), t = word(i + 1, 1), k = word(i + 1, 3), x = word(i + 2, 1);
    if (word(i + 2, 2) == t && x != t && x != r && x != h && x != k && !MayBeRead(code, starts, i + 3, t, false, x))
      run[starts[i]] = kFusedMemberElementReadCopyDead;
  }
  // The same followed by a store into an element of what it read.
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    const int32_t store = op(i + 1);
    if (op(i) != VM_GPD || run[starts[i]] != VM_GPD || (store != VM_SPI && store != VM_SPIE && store != VM_SPIS) ||
        run[starts[i + 1]] != store)
      continue;
    const int32_t r = word(i, 1);
    if (word(i + 1, 1) == r && word(i + 1, 2) != r && word(i + 1, 3) != r)
      run[starts[i]] = MayBeRead(code, starts, i + 2, r) ? kFusedMemberElementWrite : kFusedMemberElementWriteDead;
  }
  // A member read tested at once against another register, the read's register a temporary:
  // the member is compared where it stands, and nothing goes into the temporary. Last, so that
  // every group above keeps the reads it takes.
  for (size_t i = 0; i + 2 < starts.size(); ++i) {
    const int32_t pair = run[starts[i + 1]] - kFusedCompareJump;
    if (op(i) != VM_GPD || run[starts[i]] != VM_GPD || pair < 0 || pair >= 8) continue;
    const int32_t t = word(i, 1);
    if (word(i + 1, 1) == t && word(i + 1, 2) != t && word(i, 2) != t && !MayBeRead(code, starts, i + 2, t, true))
      run[starts[i]] = kFusedMemberCompareJumpDead;
  }
  // Once every compare-jump pair is known: a step and jump back onto one also runs its test.
  // The jump is a byte distance, and only an instruction start's run word names a pair.
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    if (run[starts[i]] != kFusedIncrementJump || word(i + 1, 1) > 0) continue;
    const int64_t target = int64_t(starts[i + 1]) + word(i + 1, 1) / kCodeWordBytes;
    if (!std::binary_search(starts.begin(), starts.end(), size_t(target < 0 ? -1 : target))) continue;
    // A <= or >= test counts as its strict compare and jf: the step tests that much in line.
    int32_t pair = run[size_t(target)] - kFusedCompareJump;
    int32_t constantPair = run[size_t(target)] - kFusedConstantCompareJump;
    if (const int32_t test = run[size_t(target)] - kFusedOrEqualCompare; test >= 0 && test < 2) pair = 2 * test;
    if (const int32_t test = run[size_t(target)] - kFusedConstantOrEqualCompare; test >= 0 && test < 2)
      constantPair = 2 * test;
    // The test must read the counter first, as a for loop's does: the step then compares the
    // value it just made without looking at the test's operand.
    if (pair >= 0 && pair < 8 && code[size_t(target) + 1] == word(i, 1)) run[starts[i]] = kFusedIncrementCompareJump + pair;
    // The same onto a test against a constant (its compare 3 words on, past the const).
    if (constantPair >= 0 && constantPair < 8 && code[size_t(target) + 4] == word(i, 1))
      run[starts[i]] = kFusedIncrementConstantCompareJump + constantPair;
  }
}

}  // namespace RXS
