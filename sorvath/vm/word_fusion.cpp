/*
 * Rewrites common runs of stack-machine words so that one word stands for the whole run. FuseWords
 * passes the code to a Fuser, which changes only the first word of a run: its opcode becomes the
 * fused one, and for most runs op1 takes flags and op2 the operator. The words behind it stay as
 * they were, so indexes and jump targets keep their meaning and a jump into the middle of a run
 * still finds plain words. FusedRunLength works a run's length out again from the first word
 * alone, so its numbers must agree with those the matchers return. UnfusedWord turns a first word
 * back into the one it replaced.
 */
#include "sorvath/vm/word_fusion.h"

#include <array>
#include <iterator>
#include <typeinfo>
#include <unordered_set>

#include "sorvath/classes/builtin_operators.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_opcode.h"

namespace Sorvath {

namespace {

using Word = LCodeBuffer::Word;

// An operator word carries its function's address in imm64, so functions are compared as integers
// of that form; the overload below does the same for unary operators.
int64_t FunctionWord(LBinaryOperatorFunction fn) {
  return static_cast<int64_t>(reinterpret_cast<uintptr_t>(fn));
}

int64_t FunctionWord(LUnaryOperatorFunction fn) {
  return static_cast<int64_t>(reinterpret_cast<uintptr_t>(fn));
}

bool IsLoadLocal(const Word &w) { return w.opcode == opLoadLocal && w.op3 < LContext::kKinds; }

// Only a store with op1 of 0 and a count that is not negative qualifies; the matchers that need a
// certain count test imm32 again themselves.
bool IsStoreLocal(const Word &w) {
  return w.opcode == opStoreLocal && w.op1 == 0 && w.op3 < LContext::kKinds && w.imm32 >= 0;
}

bool IsPlainJump(const Word &w) { return w.opcode == opJump && w.imm32 == 0; }

// A BinaryOperator over the two words pushed just before it, which it pops.
FusedOperation BinaryOverTwo(const Word &w) {
  // An imm32 of 2 means that just the two operands go. An operator that pops more is left to
  // TopLocalBinaryAt, which accepts 2 or more.
  if (w.opcode != opBinaryOperator || w.op1 != 1 || w.op2 != 0 || w.imm32 != 2) return fusedNone;
  return FusedOperationOf(w.imm64);
}

bool IsSecondOperand(const Word &w) { return IsLoadLocal(w) || w.opcode == opPushImmediate; }

// Holds the code by reference and edits it in place, without inserting or removing a word. The
// matchers test a whole run before they write to its first word, so a failed match leaves the word
// untouched for the next matcher.
class Fuser {
 public:
  Fuser(std::vector<Word> &code, const std::vector<LObject *> *held) : m_code(code), m_pHeld(held) {}

  void Run() {
    for (size_t i = 0; i < m_code.size();) {
      // Skipping the whole run keeps a word inside it from becoming the start of another, which
      // would destroy the plain words that a jump into the run relies on.
      const uint64_t length = FuseAt(i);
      i += length > 0 ? length : 1;
    }
    // x * k + c: an operator whose result the next fused run takes with a constant goes on
    // into it.
    for (size_t i = 0; i + 3 < m_code.size(); ++i) {
      Word &w = m_code[i];
      // This needs a second pass, since the word at i + 3 is fused only after the one at i. For x
      // * k + c the words are LoadLocal, PushImmediate, BinaryOperator, PushImmediate,
      // BinaryOperator: the first three fuse at i, the last two at i + 3. A run with a store or an
      // element address behind it already goes on elsewhere. The flag leaves the run's length at
      // 3.
      if (w.opcode == opLocalBinary && (w.op1 & (kFusedStore | kFusedElement)) == 0 &&
          m_code[i + 3].opcode == opImmediateBinary) {
        w.op1 |= kFusedThen;
      }
    }
  }

 private:
  const Word *At(size_t i) const { return i < m_code.size() ? &m_code[i] : nullptr; }

  // Fuses the run at `i`; its length, or 0 when none matches.
  uint64_t FuseAt(size_t i) {
    Word &first = m_code[i];
    // Fused words keep their flags and operator in op1 and op2.
    const bool spare = first.op1 == 0 && first.op2 == 0;
    switch (first.opcode) {
      case opLoadLocal:
        if (!IsLoadLocal(first) || !spare) return 0;
        // The order matters: the three words LocalBinaryAt looks for also begin a compare and
        // branch, so CompareJumpAt has to be asked first or the longer run would never be found.
        if (uint64_t n = IncrementAt(i)) return n;
        if (uint64_t n = CompareJumpAt(i)) return n;
        if (uint64_t n = LocalBinaryAt(i)) return n;
        return TopLocalBinaryAt(i);
      case opPushImmediate:
        if (!spare) return 0;
        if (uint64_t n = HeldPointerAt(i)) return n;
        return ImmediateBinaryAt(i);
      case opSetArgumentBase: {
        const Word *load = At(i + 1), *call = At(i + 2);
        // op1 and op2 are not required to be 0 here, as this fusion writes neither; the same holds
        // for opArgumentToLocal and opReturnResult.
        if (!load || !call || !IsLoadLocal(*load) || call->opcode != opCall) return 0;
        first.opcode = opCallWithLocal;
        return 3;
      }
      case opPushArgument: {
        const Word *store = At(i + 1);
        if (!store || !IsStoreLocal(*store)) return 0;
        first.opcode = opArgumentToLocal;
        return 2;
      }
      case opLoadResult: {
        const Word *leave = At(i + 1), *ret = At(i + 2);
        // Testing the last word for null is enough: if i + 2 is inside the code, so is i + 1. The
        // matchers below rely on this too.
        if (!ret || leave->opcode != opLeaveFunction || ret->opcode != opReturn) return 0;
        first.opcode = opReturnResult;
        return 3;
      }
      case opFreeStack: {
        const Word *push = At(i + 1), *store = At(i + 2);
        if (!spare) return 0;
        if (!push || !store || push->opcode != opPushResult || !IsStoreLocal(*store) ||
            store->imm32 < 1 || store->op3 > LType::typeDouble) {
          // The fallback also covers a FreeStack and Jump that end the code, where there is no
          // third word.
          return FreeStackJumpAt(i);
        }
        first.opcode = opStoreResult;
        first.op1 = 0;
        return 3 + TakeJump(first, i + 3);
      }
      default:
        return 0;
    }
  }

  // A pointer object the code holds pushed as the base of the LoadPointer or StorePointer right
  // behind its link (a global variable read or written): the push takes no reference.
  uint64_t HeldPointerAt(size_t i) {
    Word &first = m_code[i];
    const Word *add = At(i + 1), *link = At(i + 2), *use = At(i + 3);
    // Four words are examined but three are fused: the LoadPointer or StorePointer only proves
    // what the pushed object is used for, and stays a word of its own.
    if (m_pHeld == nullptr || !use || first.op3 != LType::typeObject || first.imm64 == 0 ||
        add->opcode != opAddRef || add->op1 != 0 || link->opcode != opLinkTopObject ||
        (use->opcode != opLoadPointer && use->opcode != opStorePointer) || use->op1 != 1) {
      return 0;
    }
    if (m_heldSet.empty()) m_heldSet.insert(m_pHeld->begin(), m_pHeld->end());
    auto *object = reinterpret_cast<LObject *>(first.imm64);
    // Only a pointer itself: a subclass may answer for its buffer in its own way.
    if (m_heldSet.count(object) == 0 || typeid(*object) != typeid(LPointerObj)) return 0;
    first.opcode = opPushHeldPointer;
    return 3;
  }

  // A Jump that pops nothing at `i` ends the run: 1 and the flag, else 0.
  uint64_t TakeJump(Word &first, size_t i) {
    // The target is not copied into the first word; it stays in the Jump's own word at the end of
    // the run.
    const Word *jump = At(i);
    if (!jump || !IsPlainJump(*jump)) return 0;
    first.op1 |= kFusedJump;
    return 1;
  }

  // x++ or x-- as a statement: the old value is loaded, kept, stepped, stored and both freed;
  // ++x or --x: the value is loaded, stepped and stored.
  uint64_t IncrementAt(size_t i) {
    Word &first = m_code[i];
    // Rows 2 and 3 of the table are taken as ++ and --, and are mapped to an add and a subtract
    // below, so their places in the table must not change.
    const LUnaryOperatorFunction inc = s_LongUnaryOperators[2].m_pfnFunc;
    const LUnaryOperatorFunction dec = s_LongUnaryOperators[3].m_pfnFunc;
    const Word *prefixStep = At(i + 1), *prefixStore = At(i + 2);
    if (prefixStore && prefixStep->opcode == opUnaryOperator && prefixStep->op1 == 0 &&
        prefixStep->imm32 == 1 && IsStoreLocal(*prefixStore) &&
        (prefixStep->imm64 == FunctionWord(inc) || prefixStep->imm64 == FunctionWord(dec))) {
      first.opcode = opIncrementLocal;
      first.op1 = kFusedPrefix;
      first.op2 = prefixStep->imm64 == FunctionWord(inc) ? fusedLongAdd : fusedLongSub;
      // A prefix run is 3 words, or 4 with a Jump; the postfix form below is 5 or 6. kFusedPrefix
      // is what lets FusedRunLength tell them apart.
      return 3 + TakeJump(first, i + 3);
    }
    const Word *dup = At(i + 1), *step = At(i + 2), *store = At(i + 3), *free = At(i + 4);
    if (!free || dup->opcode != opDuplicate || dup->op1 != 0 || step->opcode != opUnaryOperator ||
        step->op1 != 1 || step->imm32 != 0 || !IsStoreLocal(*store) || store->imm32 != 1 ||
        free->opcode != opFreeStack || free->imm32 < 2) {
      return 0;
    }
    if (step->imm64 != FunctionWord(inc) && step->imm64 != FunctionWord(dec)) return 0;
    first.opcode = opIncrementLocal;
    first.op1 = 0;
    first.op2 = step->imm64 == FunctionWord(inc) ? fusedLongAdd : fusedLongSub;
    return 5 + TakeJump(first, i + 5);
  }

  uint64_t CompareJumpAt(size_t i) {
    Word &first = m_code[i];
    const Word *second = At(i + 1), *compare = At(i + 2), *branch = At(i + 3);
    if (!branch || !IsSecondOperand(*second)) return 0;
    const FusedOperation op = BinaryOverTwo(*compare);
    // The range test relies on the comparisons standing together in FusedOperation, from
    // fusedLongLt to fusedDoubleGe, with fusedNone outside them.
    if (op < fusedLongLt || op > fusedDoubleGe ||
        (branch->opcode != opJumpIfZero && branch->opcode != opJumpIfNonZero) || branch->op1 != 0 ||
        branch->imm32 < 1) {
      return 0;
    }
    // Whether the branch is taken on zero or on nonzero is not recorded here; only the branch word
    // at i + 3 tells.
    first.opcode = opLocalCompareJump;
    first.op1 = second->opcode == opPushImmediate ? kFusedImmediate : 0;
    first.op2 = op;
    return 4 + TakeJump(first, i + 4);
  }

  uint64_t LocalBinaryAt(size_t i) {
    Word &first = m_code[i];
    const Word *second = At(i + 1), *binary = At(i + 2);
    if (!binary || !IsSecondOperand(*second)) return 0;
    const FusedOperation op = BinaryOverTwo(*binary);
    if (op == fusedNone) return 0;
    first.opcode = opLocalBinary;
    first.op1 = second->opcode == opPushImmediate ? kFusedImmediate : 0;
    first.op2 = op;
    // With a store the run is 4 words, and 5 with a Jump behind it. Returning here means that
    // kFusedStore and kFusedElement are never both set.
    if (const uint64_t n = TakeStore(first, i + 3)) return 3 + n;
    // A subscript's scaled index goes on into its address without a dispatch between.
    const Word *address = At(i + 3);
    if (address && address->opcode == opFrameElementAddress && address->op1 == 0) first.op1 |= kFusedElement;
    return 3;
  }

  // The slot below a loaded local with the local, as a subscript's sum or an element's update
  // takes them; the pops besides are the operator's.
  uint64_t TopLocalBinaryAt(size_t i) {
    Word &first = m_code[i];
    const Word *binary = At(i + 1);
    if (!binary || binary->opcode != opBinaryOperator || binary->op1 != 1 || binary->op2 != 0 ||
        binary->imm32 < 2) {
      return 0;
    }
    const FusedOperation op = FusedOperationOf(binary->imm64);
    if (op == fusedNone) return 0;
    first.opcode = opTopLocalBinary;
    first.op1 = 0;
    first.op2 = op;
    const Word *address = At(i + 2);
    // The address word is flagged but not counted, so the run stays at 2 words and the address
    // remains a word that can be reached by itself.
    if (address && address->opcode == opFrameElementAddress) first.op1 |= kFusedElement;
    return 2;
  }

  // The slots a block or a statement leaves, freed on the way to a jump.
  uint64_t FreeStackJumpAt(size_t i) {
    Word &first = m_code[i];
    const Word *second = At(i + 1);
    if (!second) return 0;
    // One FreeStack and a Jump make 2 words, two and a Jump make 3. A third FreeStack in a row
    // prevents a match here, but the scan then tries again from the second.
    const bool twice = second->opcode == opFreeStack;
    const Word *jump = twice ? At(i + 2) : second;
    if (!jump || !IsPlainJump(*jump)) return 0;
    first.opcode = opFreeStackJump;
    first.op1 = twice ? kFusedTwice : 0;
    return twice ? 3 : 2;
  }

  uint64_t ImmediateBinaryAt(size_t i) {
    Word &first = m_code[i];
    const Word *binary = At(i + 1);
    if (!binary) return 0;
    const FusedOperation op = BinaryOverTwo(*binary);
    if (op == fusedNone) return 0;
    first.opcode = opImmediateBinary;
    first.op1 = 0;
    first.op2 = op;
    // For example PushImmediate, BinaryOperator, StoreLocal, Jump gives 2 + 1 + 1 = 4. The left
    // operand is whatever already lies on the stack.
    return 2 + TakeStore(first, i + 2);
  }

  // A StoreLocal of the result at `i`, and a Jump after it.
  uint64_t TakeStore(Word &first, size_t i) {
    const Word *store = At(i);
    if (!store || !IsStoreLocal(*store)) return 0;
    first.op1 |= kFusedStore;
    // A Jump is taken only behind a store, so in a binary run kFusedJump implies kFusedStore.
    return 1 + TakeJump(first, i + 1);
  }

  std::vector<Word> &m_code;
  // Borrowed, and null when no held objects are given, in which case no pointer push is fused.
  const std::vector<LObject *> *m_pHeld;
  std::unordered_set<const LObject *> m_heldSet;  // made at the first candidate
};

}  // namespace

FusedOperation FusedOperationOf(int64_t fn) {
  // Needed for the search at the end as well: an operator without a row is kept there as 0, which
  // a null function would otherwise match.
  if (fn == 0) return fusedNone;
  if (fn == FunctionWord(&OpSignFromWidth)) return fusedLongSignCut;
  if (fn == FunctionWord(&OpIntAdd)) return fusedIntAdd;
  if (fn == FunctionWord(&OpIntSub)) return fusedIntSub;
  if (fn == FunctionWord(&OpIntMul)) return fusedIntMul;
  if (fn == FunctionWord(&OpUIntAdd)) return fusedUIntAdd;
  if (fn == FunctionWord(&OpUIntSub)) return fusedUIntSub;
  if (fn == FunctionWord(&OpUIntMul)) return fusedUIntMul;
  // By operator, never by a row's place in its table.
  struct Row {
    const LBinaryOperatorDesc *table;
    int32_t op;
    FusedOperation fused;
  };
  static const Row kRows[] = {
      {s_LongBinaryOperators, kOpAdd, fusedLongAdd},           {s_LongBinaryOperators, kOpSub, fusedLongSub},
      {s_LongBinaryOperators, kOpMul, fusedLongMul},           {s_LongBinaryOperators, kOpAnd, fusedLongAnd},
      {s_LongBinaryOperators, kOpOr, fusedLongOr},             {s_LongBinaryOperators, kOpXor, fusedLongXor},
      {s_LongBinaryOperators, kOpShl, fusedLongShl},           {s_LongBinaryOperators, kOpShr, fusedLongShr},
      {s_DoubleBinaryOperators, kOpAdd, fusedDoubleAdd},       {s_DoubleBinaryOperators, kOpSub, fusedDoubleSub},
      {s_DoubleBinaryOperators, kOpMul, fusedDoubleMul},       {s_DoubleBinaryOperators, kOpDiv, fusedDoubleDiv},
      {s_LongBinaryOperators, kOpLess, fusedLongLt},           {s_LongBinaryOperators, kOpLessEqual, fusedLongLe},
      {s_LongBinaryOperators, kOpGreater, fusedLongGt},        {s_LongBinaryOperators, kOpGreaterEqual, fusedLongGe},
      {s_LongBinaryOperators, kOpEqual, fusedLongEq},          {s_LongBinaryOperators, kOpNotEqual, fusedLongNe},
      {s_DoubleBinaryOperators, kOpLess, fusedDoubleLt},       {s_DoubleBinaryOperators, kOpLessEqual, fusedDoubleLe},
      {s_DoubleBinaryOperators, kOpGreater, fusedDoubleGt},    {s_DoubleBinaryOperators, kOpGreaterEqual, fusedDoubleGe},
  };
  // The rows' functions, found once.
  static const auto kFunctions = [] {
    std::array<int64_t, std::size(kRows)> functions{};
    for (size_t i = 0; i < std::size(kRows); ++i) {
      const LBinaryOperatorDesc *found = BinaryOperatorRow(kRows[i].table, kRows[i].op);
      functions[i] = found != nullptr ? FunctionWord(found->m_pfnFunc) : 0;
    }
    return functions;
  }();
  for (size_t i = 0; i < std::size(kRows); ++i) {
    if (kFunctions[i] == fn) return kRows[i].fused;
  }
  return fusedNone;
}

uint64_t FusedRunLength(const Word &word) {
  // These bits mean something only for the opcodes that add them below. Others, such as
  // opCallWithLocal, may carry an op1 of their own, so their lengths are fixed.
  const uint64_t jump = (word.op1 & kFusedJump) != 0 ? 1 : 0;
  const uint64_t store = (word.op1 & kFusedStore) != 0 ? 1 : 0;
  switch (word.opcode) {
    case opLocalCompareJump: return 4 + jump;
    case opLocalBinary: return 3 + store + jump;
    case opImmediateBinary: return 2 + store + jump;
    case opIncrementLocal: return ((word.op1 & kFusedPrefix) != 0 ? 3 : 5) + jump;
    case opCallWithLocal: return 3;
    case opStoreResult: return 3 + jump;
    case opArgumentToLocal: return 2;
    case opReturnResult: return 3;
    case opTopLocalBinary: return 2;
    case opFreeStackJump: return (word.op1 & kFusedTwice) != 0 ? 3 : 2;
    case opPushHeldPointer: return 3;
    default: return 1;
  }
}

// Several fused opcodes share a first word, so this mapping cannot be reversed: four of them go
// back to opLoadLocal.
uint8_t UnfusedOpcode(uint8_t opcode) {
  switch (opcode) {
    case opLocalCompareJump:
    case opLocalBinary:
    case opIncrementLocal:
    case opTopLocalBinary: return opLoadLocal;
    case opImmediateBinary: return opPushImmediate;
    case opCallWithLocal: return opSetArgumentBase;
    case opStoreResult:
    case opFreeStackJump: return opFreeStack;
    case opArgumentToLocal: return opPushArgument;
    case opReturnResult: return opLoadResult;
    case opPushHeldPointer: return opPushImmediate;
    default: return opcode;
  }
}

Word UnfusedWord(const Word &word) {
  Word written = word;
  written.opcode = UnfusedOpcode(word.opcode);
  switch (word.opcode) {
    case opLocalCompareJump:
    case opLocalBinary:
    case opImmediateBinary:
    case opIncrementLocal:
    case opStoreResult:
    case opTopLocalBinary:
    case opFreeStackJump:
      // These were fused only when op1 and op2 were both 0, so clearing them restores the word
      // exactly. The other fused words kept their op1 and op2, which must not be cleared.
      written.op1 = 0;
      written.op2 = 0;
      break;
    default:
      break;
  }
  return written;
}

// The held objects must be alive during the call, since the type of a candidate is read from the
// object itself.
void FuseWords(std::vector<Word> &code, const std::vector<LObject *> *held) { Fuser(code, held).Run(); }

}  // namespace Sorvath
