// The run loop and the instruction set: one switch over the opcodes. Operands outside the stack
// and limits raise through LRunFault before a handler changes anything.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <typeinfo>

#include "sorvath/classes/builtin_class_descs.h"
#include "sorvath/classes/builtin_operators.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_object_classes.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/objects/l_map_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/vm/exact_class.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "sorvath/vm/member_address.h"
#include "sorvath/vm/plain_container.h"
#include "sorvath/vm/register_code.h"
#include "sorvath/vm/run_fault.h"
#include "sorvath/vm/word_fusion.h"

namespace Sorvath {

namespace {

// The text of an element's name: a plain string's own, without a copy; anything else's text as
// ToString gives it, in `scratch`.
// The scratch text is made only for a key that is not a String (most keys are).
const char32_t *NameText(LObject *key, std::optional<LString> &scratch) {
  if (typeid(*key) == typeid(LStringObj)) return static_cast<const LStringObj *>(key)->GetString().c_str();
  key->ToString(scratch.emplace());
  return scratch->c_str();
}

// A String key's units, every one of them (a zero unit too), for a Map's look-up by its length.
std::u32string_view KeyUnits(const LObject *key) {
  const LString &text = static_cast<const LStringObj *>(key)->GetString();
  return {text.c_str(), text.GetLength()};
}

constexpr uint64_t kJumpsPerEntry = 65536;

[[noreturn]] void OutsideStack() {
  RaiseRunFault(kIndexOutOfBoundsException, kIndexOutOfBoundsMessage);
}

uint8_t Kind(uint8_t op3) {
  if (op3 >= LContext::kKinds) {
    RaiseRunFault(kIllegalInstructionException, kIllegalInstructionMessage);
  }
  return op3;
}

LObject *AsObject(uint64_t word) { return reinterpret_cast<LObject *>(word); }
uint64_t AsWord(const LObject *object) { return reinterpret_cast<uint64_t>(object); }

// Whether the object is a namespace itself, whose element read (the array's) runs no script
// code and raises nothing.
bool IsNamespaceObject(const LObject *object) { return IsExactly<LNamespace>(object); }

// A global's read as the compiler writes it: the namespace the code holds pushed, counted and
// linked, its index pushed, and GetElement of the two (popping the three slots), whose result
// is left on top. The namespace's count and link only last until that pop.
bool IsGlobalRead(const LCodeBuffer::Word *w, uint64_t left) {
  return left >= 5 && w[0].imm64 != 0 && w[1].opcode == opAddRef && w[1].op1 == 0 &&
         w[2].opcode == opLinkTopObject && w[3].opcode == opPushImmediate && w[4].opcode == opGetElement &&
         w[4].op1 == 2 && w[4].op2 == 0 && w[4].imm32 == 3;
}

// The long and double rows of the built-in operators the compiler uses most, run in place.
struct InlineOperators {
  LBinaryOperatorFunction lAdd, lSub, lMul, lEq, lNe, lLe, lLt, lGe, lGt, lAnd, lOr, lXor, lShl;
  LBinaryOperatorFunction dAdd, dSub, dMul, dDiv, dLt, dLe, dGt, dGe;
  LUnaryOperatorFunction lInc, lDec;
  LBinaryOperatorFunction lDiv, lMod;
};

const InlineOperators &Inlined() {
  static const InlineOperators ops = {
      s_LongBinaryOperators[0].m_pfnFunc,   s_LongBinaryOperators[1].m_pfnFunc,
      s_LongBinaryOperators[2].m_pfnFunc,   s_LongBinaryOperators[10].m_pfnFunc,
      s_LongBinaryOperators[11].m_pfnFunc,  s_LongBinaryOperators[12].m_pfnFunc,
      s_LongBinaryOperators[13].m_pfnFunc,  s_LongBinaryOperators[14].m_pfnFunc,
      s_LongBinaryOperators[15].m_pfnFunc,  s_LongBinaryOperators[5].m_pfnFunc,
      s_LongBinaryOperators[6].m_pfnFunc,   s_LongBinaryOperators[7].m_pfnFunc,
      s_LongBinaryOperators[9].m_pfnFunc,   s_DoubleBinaryOperators[0].m_pfnFunc,
      s_DoubleBinaryOperators[1].m_pfnFunc, s_DoubleBinaryOperators[2].m_pfnFunc,
      s_DoubleBinaryOperators[3].m_pfnFunc, s_DoubleBinaryOperators[7].m_pfnFunc,
      s_DoubleBinaryOperators[6].m_pfnFunc, s_DoubleBinaryOperators[9].m_pfnFunc,
      s_DoubleBinaryOperators[8].m_pfnFunc, s_LongUnaryOperators[2].m_pfnFunc,
      s_LongUnaryOperators[3].m_pfnFunc,   s_LongBinaryOperators[3].m_pfnFunc,
      s_LongBinaryOperators[4].m_pfnFunc,
  };
  return ops;
}

// 1 for the kinds whose slot form is the word itself (every kind of 64 bits and the objects),
// 0 for the others and for bytes that name no kind: one load tells the common case.
constexpr std::array<uint8_t, 256> kPlainKind = [] {
  std::array<uint8_t, 256> plain{};
  for (int k = 7; k < LContext::kKinds; ++k) plain[k] = k != 9 ? 1 : 0;
  return plain;
}();

// A fused word's flags, read where they are used rather than kept across the calls between.
bool Jumps(const LContext::Word &w) { return (w.op1 & kFusedJump) != 0; }
bool Immediate(const LContext::Word &w) { return (w.op1 & kFusedImmediate) != 0; }
bool Stores(const LContext::Word &w) { return (w.op1 & kFusedStore) != 0; }
// An operator's run ends in a jump only after its store.
bool StoresAndJumps(const LContext::Word &w) {
  return (w.op1 & (kFusedStore | kFusedJump)) == (kFusedStore | kFusedJump);
}

double D(uint64_t w) { return std::bit_cast<double>(w); }
uint64_t W(double d) { return std::bit_cast<uint64_t>(d); }
int64_t S(uint64_t w) { return static_cast<int64_t>(w); }

}  // namespace

uint64_t &LContext::T(uint8_t k) const {
  LStackBuffer &stack = *m_spStack;
  if (k >= stack.m_nTop) OutsideStack();
  return stack.m_pWords[stack.m_nTop - 1 - k];
}

uint64_t &LContext::L(int64_t i) const {
  LStackBuffer &stack = *m_spStack;
  const int64_t at = stack.m_iFrameBase + i;
  if (at < 0 || static_cast<uint64_t>(at) >= stack.m_nTop) OutsideStack();
  return stack.m_pWords[at];
}

void LContext::RunInstructions() {
  if (m_pCodeBuf == nullptr || m_pCodeBuf->m_code.empty()) {
    ThrowNullPointer();
    return;
  }
  const uint64_t count = m_pCodeBuf->m_code.size();
  if (static_cast<uint64_t>(m_ip) >= count) {
    ThrowIndexOutOfBounds();
    return;
  }
  // A request posted while the flag is cleared must still end this slice.
  m_bBreak.store(false, std::memory_order_seq_cst);
  if (m_nRequest.load(std::memory_order_seq_cst) != 0) m_bBreak.store(true, std::memory_order_relaxed);
  m_bRaised = false;
  const char32_t *className = nullptr;
  const char32_t *message = nullptr;
  try {
    ExecuteWords(m_pCodeBuf->m_code.data(), count);
    return;
  } catch (const LRunFault &fault) {
    className = fault.className;
    message = fault.message;
  } catch (const std::bad_alloc &) {
    className = kOutOfMemoryException;
    message = kOutOfMemoryMessage;
  } catch (const std::length_error &) {
    className = kOutOfMemoryException;
    message = kOutOfMemoryMessage;
  }
  try {
    ThrowNew(className, message);
  } catch (...) {
    // No room even to reach a handler: the run ends with the exception.
    m_pThrowing = LObjPtr();
    m_pCaught = NewException(className, message);
    m_nState = 0;
    m_bBreak.store(true, std::memory_order_relaxed);
  }
}

#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool LContext::SwitchWords(const Word *&words, uint64_t &count, const uint32_t *&entries) {
  const LCodeBuffer *code = m_pCodeBuf;
  // Missing code or a place outside it: the run loop reports it as when a slice starts.
  if (code == nullptr || code->m_code.empty() || m_ip < 0 ||
      static_cast<uint64_t>(m_ip) >= code->m_code.size()) {
    m_bBreak.store(true, std::memory_order_relaxed);
    return false;
  }
  words = code->m_code.data();
  count = code->m_code.size();
  const LRegisterCode *form = code->RegisterForm();
  entries = form != nullptr && form->m_nWords == count ? form->m_vecEntries.data() : nullptr;
  m_bRaised = false;
  return true;
}

#if defined(__GNUC__)
#define SORVATH_INLINE __attribute__((always_inline))
#else
#define SORVATH_INLINE
#endif

#if defined(__GNUC__) && !defined(__clang__)
// Merging the handlers' tails would bring back the single dispatch point.
__attribute__((optimize("no-crossjumping", "no-gcse")))
#endif
void LContext::ExecuteWords(const Word *words, uint64_t count) {
  LStackBuffer &stack = *m_spStack;
  // The place and the jump budget live in registers. m_ip is written back before a call that
  // may read or move it (ipx then holds kSynced until it is read again, so a stale use lands
  // outside the code) and when the slice ends; a fault on its way out writes the place of the
  // word that raised it.
  constexpr uint64_t kSynced = ~uint64_t{0};
  uint64_t ipx = static_cast<uint64_t>(m_ip);
  int64_t budget = static_cast<int64_t>(kJumpsPerEntry);
  // The stack primitives of the hot words, inline; what owns objects or pins goes the long way.
  const auto T = [&stack](uint8_t k) SORVATH_INLINE -> uint64_t & {
    if (k >= stack.m_nTop) [[unlikely]] OutsideStack();
    return stack.m_pWords[stack.m_nTop - 1 - k];
  };
  const auto L = [&stack](int64_t i) SORVATH_INLINE -> uint64_t & {
    // Unsigned: a slot below the stack wraps past its top.
    const uint64_t at = static_cast<uint64_t>(stack.m_iFrameBase + i);
    if (at >= stack.m_nTop) [[unlikely]] OutsideStack();
    return stack.m_pWords[at];
  };
  const auto Push = [this, &stack](uint64_t word) SORVATH_INLINE {
    if (stack.m_nTop >= stack.m_nCapacity) [[unlikely]] GrowStack(stack.m_nTop + 1);
    stack.m_pWords[stack.m_nTop++] = word;
  };
  const auto Pop = [this, &stack](int64_t n) SORVATH_INLINE {
    if (n <= 0) return;
    const uint64_t count = static_cast<uint64_t>(n);
    const uint64_t top = stack.m_nTop < count ? 0 : stack.m_nTop - count;
    // A pin of a frame at or below the new top stays (a loop's global pointer keeps its own).
    if (stack.m_iHoldChain >= static_cast<int64_t>(top) ||
        (!m_vecPins.empty() && m_vecPins.back().frame > static_cast<int64_t>(top))) [[unlikely]] {
      this->Pop(n);
      return;
    }
    if (stack.m_iFrameEnd > static_cast<int64_t>(top)) stack.m_iFrameEnd = static_cast<int64_t>(top);
    stack.m_nTop = top;
  };
  // Kinds whose slot form is the word itself: every kind of 64 bits and the objects.
  const auto Plain = [](uint8_t k) SORVATH_INLINE { return k >= 7 && k != 9; };
  const InlineOperators &ops = Inlined();
  // A LoadLocal's value; a StoreLocal of a value that was never pushed, and the slots it pops
  // besides (a store that pops nothing leaves the value pushed).
  const auto LoadOf = [&L](const Word &w) SORVATH_INLINE -> uint64_t {
    const uint8_t k = w.op3;
    if (kPlainKind[k] != 0) [[likely]] return L(w.imm64);
    Kind(k);
    return s_pfnLoadValue[k](&L(w.imm64));
  };
  const auto StoreOf = [&L, &Pop, &Push](const Word &w, uint64_t value) SORVATH_INLINE {
    const uint8_t k = w.op3;
    if (kPlainKind[k] != 0) [[likely]] {
      L(w.imm64) = value;
    } else {
      Kind(k);
      L(w.imm64) = s_pfnSlotToStorage[k](&value);
    }
    if (w.imm32 >= 1) {
      Pop(w.imm32 - 1);
    } else {
      Push(value);
    }
  };
  // The operators of counted loops first: tests the branch predictor learns are cheaper than
  // the switch's table jump.
  const auto Apply = [](uint8_t op, uint64_t a, uint64_t b) SORVATH_INLINE -> uint64_t {
    if (op == fusedLongAdd) return a + b;
    if (op == fusedLongLe) return S(a) <= S(b);
    if (op == fusedLongLt) return S(a) < S(b);
    if (op == fusedDoubleMul) return W(D(a) * D(b));
    if (op == fusedDoubleAdd) return W(D(a) + D(b));
    return ApplyFusedOperation(op, a, b);
  };
  // The Jump that ends a fused run, checked as the Jump word checks itself.
  const auto JumpOf = [&Pop, &count, &ipx, &budget](const Word &w) SORVATH_INLINE {
    if (static_cast<uint64_t>(w.imm64) >= count) OutsideStack();
    ipx = static_cast<uint64_t>(w.imm64);
    Pop(w.imm32);
    --budget;
  };
  // Each word ends in a jump of its own to the next handler: one shared dispatch point
  // predicts far worse. Every fetch is checked: a code buffer is data a compiler wrote.
  // One entry for every byte: a fetched opcode needs no range test.
#define SORVATH_UNKNOWN2 &&handle_unknown, &&handle_unknown
#define SORVATH_UNKNOWN10 SORVATH_UNKNOWN2, SORVATH_UNKNOWN2, SORVATH_UNKNOWN2, SORVATH_UNKNOWN2, SORVATH_UNKNOWN2
#define SORVATH_UNKNOWN50 \
  SORVATH_UNKNOWN10, SORVATH_UNKNOWN10, SORVATH_UNKNOWN10, SORVATH_UNKNOWN10, SORVATH_UNKNOWN10
  static_assert(kOpcodeCount + 167 == 256);
  static const void *const kHandlers[256] = {
      &&handle_opNoOperation,
      &&handle_opEnterFunction,
      &&handle_opLeaveFunction,
      &&handle_opEnterTry,
      &&handle_opLeaveTry,
      &&handle_opEndFinally,
      &&handle_opAbandonFinally,
      &&handle_opPopTry,
      &&handle_opThrow,
      &&handle_opAllocLocals,
      &&handle_opFreeStack,
      &&handle_opSetStackTop,
      &&handle_opReleaseLocal,
      &&handle_opLinkTopObject,
      &&handle_opLinkLocalObject,
      &&handle_opSynchronize,
      &&handle_opReturn,
      &&handle_opLoadResult,
      &&handle_opSetArgumentBase,
      &&handle_opCall,
      &&handle_opCallVirtual,
      &&handle_opCallIndirect,
      &&handle_opSetOperatorData,
      &&handle_opClearException,
      &&handle_opPushResult,
      &&handle_opPushException,
      &&handle_opPushArgument,
      &&handle_opPushImmediate,
      &&handle_opLoadLocal,
      &&handle_opLoadLocalIndexed,
      &&handle_opDuplicate,
      &&handle_opPointerAddress,
      &&handle_opPointerAddressIndexed,
      &&handle_opLocalPointerAddressIndexed,
      &&handle_opCheckLocalPointer,
      &&handle_opCheckPointer,
      &&handle_opLoadLocalPointer,
      &&handle_opLoadLocalPointerIndexed,
      &&handle_opLoadPointer,
      &&handle_opLoadLocalAddress,
      &&handle_opLoadAddress,
      &&handle_opNewLocalPointer,
      &&handle_opGetBufferPointer,
      &&handle_opGetLocalBufferPointer,
      &&handle_opCloneObject,
      &&handle_opNewObject,
      &&handle_opAllocBuffer,
      &&handle_opAddRef,
      &&handle_opRelease,
      &&handle_opMove,
      &&handle_opStoreLocalImmediate,
      &&handle_opStoreLocal,
      &&handle_opExchangeLocal,
      &&handle_opStorePointer,
      &&handle_opStoreLocalPointer,
      &&handle_opStoreLocalAddress,
      &&handle_opStoreAddress,
      &&handle_opBinaryOperator,
      &&handle_opUnaryOperator,
      &&handle_opCastObject,
      &&handle_opJump,
      &&handle_opJumpIfNonZero,
      &&handle_opJumpIfZero,
      &&handle_opGetElement,
      &&handle_opGetElementAs,
      &&handle_opGetElementName,
      &&handle_opSetElement,
      &&handle_opSetElementAs,
      &&handle_opObjectToInteger,
      &&handle_opObjectToDouble,
      &&handle_opObjectToString,
      &&handle_opNewInteger,
      &&handle_opNewDouble,
      &&handle_opIntToDouble,
      &&handle_opUIntToDouble,
      &&handle_opDoubleToInt,
      &&handle_opDoubleToUInt,
      &&handle_opLocalCompareJump,
      &&handle_opLocalBinary,
      &&handle_opImmediateBinary,
      &&handle_opIncrementLocal,
      &&handle_opCallWithLocal,
      &&handle_opStoreResult,
      &&handle_opArgumentToLocal,
      &&handle_opReturnResult,
      &&handle_opFrameElementAddress,
      &&handle_opTopLocalBinary,
      &&handle_opFreeStackJump,
      &&handle_opPushHeldPointer,
      SORVATH_UNKNOWN50, SORVATH_UNKNOWN50, SORVATH_UNKNOWN50, SORVATH_UNKNOWN10,
      SORVATH_UNKNOWN2, SORVATH_UNKNOWN2, SORVATH_UNKNOWN2, &&handle_unknown,
  };
#undef SORVATH_UNKNOWN50
#undef SORVATH_UNKNOWN10
#undef SORVATH_UNKNOWN2
  const Word *pw = nullptr;
  // Where the register form may take over: after jumps, calls and returns, and at the start.
  const uint32_t *entries = nullptr;
  if (const LRegisterCode *form = m_pCodeBuf->RegisterForm(); form != nullptr && form->m_nWords == count) {
    entries = form->m_vecEntries.data();
  }
  // A word that neither jumps nor calls goes straight on: a request or the budget is seen at
  // the next jump, call or return, or after the next word that calls out.
#define SORVATH_NEXT_WORD()                                                       \
  do {                                                                            \
    if (ipx >= count) [[unlikely]] goto outside_code;                             \
    pw = &words[ipx++];                                                           \
    goto *kHandlers[pw->opcode];                                                  \
  } while (false)
  // After a jump: the one load of the break flag.
#define SORVATH_NEXT_JUMPED()                                                             \
  do {                                                                                    \
    if (budget <= 0 || m_bBreak.load(std::memory_order_relaxed)) [[unlikely]] goto leave; \
    if (entries != nullptr && ipx < count && entries[ipx] != LRegisterCode::kNoEntry) goto register_form; \
    SORVATH_NEXT_WORD();                                                                  \
  } while (false)
  // Around a call out of the loop that may read the place, move it, switch the code or end
  // the slice (a throw, a call, a native).
#define SORVATH_SYNC()                  \
  do {                                  \
    m_ip = static_cast<int64_t>(ipx);   \
    ipx = kSynced;                      \
  } while (false)
#define SORVATH_RESUME()                 \
  do {                                   \
    ipx = static_cast<uint64_t>(m_ip);   \
    SORVATH_NEXT_JUMPED();               \
  } while (false)
  try {
  SORVATH_NEXT_JUMPED();
  register_form: {
    SORVATH_SYNC();
    // A fault raised in the form reports the place the form wrote for it, not the last word run.
    pw = nullptr;
    const LCodeBuffer *code = m_pCodeBuf;
    const int ran = RunRegisterCode(budget);
    ipx = static_cast<uint64_t>(m_ip);
    if (ran != 0) {
      if (m_pCodeBuf != code && !SwitchWords(words, count, entries)) return;
      if (budget <= 0 || m_bBreak.load(std::memory_order_relaxed)) goto leave;
    }
    // The word the form stopped at runs as a word.
    SORVATH_NEXT_WORD();
  }
      handle_opNoOperation:
        SORVATH_NEXT_WORD();
      handle_opEnterFunction: {
        // As instruction_EnterFunction, in place: every call's callee starts here.
        const uint64_t n = pw->imm32 > 0 ? static_cast<uint64_t>(pw->imm32) : 0;
        if (stack.m_nTop + 2 + n > stack.m_nCapacity) [[unlikely]] GrowStack(stack.m_nTop + 2 + n);
        uint64_t *slots = stack.m_pWords + stack.m_nTop;
        slots[0] = static_cast<uint64_t>(stack.m_iFrameEnd);
        slots[1] = static_cast<uint64_t>(stack.m_iFrameBase);
        if (n == 1) {
          slots[2] = 0;
        } else {
          std::fill_n(slots + 2, n, 0);
        }
        stack.m_iFrameBase = static_cast<int64_t>(stack.m_nTop + 2);
        stack.m_nTop += 2 + n;
        stack.m_iFrameEnd = static_cast<int64_t>(stack.m_nTop);
        SORVATH_NEXT_WORD();
      }
      handle_opLeaveFunction:
        SORVATH_SYNC();
        instruction_LeaveFunction((*pw));
        SORVATH_RESUME();
      handle_opEnterTry:
        SORVATH_SYNC();
        instruction_EnterTry((*pw));
        SORVATH_RESUME();
      handle_opLeaveTry:
        SORVATH_SYNC();
        LeaveTry();
        SORVATH_RESUME();
      handle_opEndFinally:
        SORVATH_SYNC();
        instruction_EndFinally((*pw));
        SORVATH_RESUME();
      handle_opAbandonFinally:
        SORVATH_SYNC();
        instruction_AbandonFinally((*pw));
        SORVATH_RESUME();
      handle_opPopTry:
        SORVATH_SYNC();
        instruction_PopTry((*pw));
        SORVATH_RESUME();
      handle_opThrow:
        SORVATH_SYNC();
        ThrowFromStack();
        SORVATH_RESUME();
      handle_opAllocLocals: {
        const uint64_t n = pw->imm32 > 0 ? static_cast<uint64_t>(pw->imm32) : 0;
        GrowStack(stack.m_nTop + n);
        std::fill_n(stack.m_pWords + stack.m_nTop, n, 0);
        stack.m_nTop += n;
        stack.m_iFrameEnd = static_cast<int64_t>(stack.m_nTop);
        SORVATH_NEXT_WORD();
      }
      handle_opFreeStack:
        Pop(pw->imm32);
        SORVATH_NEXT_WORD();
      handle_opSetStackTop: {
        const int64_t target = stack.m_iFrameBase + pw->imm64;
        if (target < 0) OutsideStack();
        const auto top = static_cast<uint64_t>(target);
        if (top > stack.m_nTop) {
          GrowStack(top);
          std::fill(stack.m_pWords + stack.m_nTop, stack.m_pWords + top, 0);
        } else {
          UnwindTo(target);
        }
        stack.m_nTop = top;
        SORVATH_NEXT_WORD();
      }
      handle_opReleaseLocal: {
        uint64_t &slot = L(pw->imm64);
        LObject *object = AsObject(slot);
        slot = 0;
        LObject::ReleaseRef(&object);
        SORVATH_NEXT_WORD();
      }
      handle_opLinkTopObject: {
        if (stack.m_nTop == 0) OutsideStack();
        Push(static_cast<uint64_t>(stack.m_iHoldChain));
        stack.m_iHoldChain = static_cast<int64_t>(stack.m_nTop) - 2;
        SORVATH_NEXT_WORD();
      }
      handle_opLinkLocalObject: {
        L(pw->imm64 - 1);
        L(pw->imm64) = static_cast<uint64_t>(stack.m_iHoldChain);
        stack.m_iHoldChain = stack.m_iFrameBase + pw->imm64 - 1;
        SORVATH_NEXT_WORD();
      }
      handle_opSynchronize:
        SORVATH_SYNC();
        instruction_Synchronize((*pw));
        SORVATH_RESUME();
      handle_opReturn:
        SORVATH_SYNC();
        instruction_Return((*pw));
        if (!SwitchWords(words, count, entries)) return;
        // Calls and returns count like jumps: code that only calls still ends its slice.
        --budget;
        SORVATH_RESUME();
      handle_opLoadResult:
        SORVATH_SYNC();
        instruction_LoadResult((*pw));
        SORVATH_RESUME();
      handle_opSetArgumentBase:
        if (pw->imm32 < 0 || static_cast<uint64_t>(pw->imm32) > stack.m_nTop) OutsideStack();
        stack.m_iArgBase = static_cast<int64_t>(stack.m_nTop) - pw->imm32;
        SORVATH_NEXT_WORD();
      handle_opCall:
        SORVATH_SYNC();
        if (EnterFunctionObject(reinterpret_cast<LFunctionObj *>(pw->imm64)) &&
            !SwitchWords(words, count, entries)) {
          return;
        }
        --budget;
        SORVATH_RESUME();
      handle_opCallVirtual:
        SORVATH_SYNC();
        if (instruction_CallVirtual((*pw)) && !SwitchWords(words, count, entries)) return;
        --budget;
        SORVATH_RESUME();
      handle_opCallIndirect:
        SORVATH_SYNC();
        if (instruction_CallIndirect((*pw)) && !SwitchWords(words, count, entries)) return;
        --budget;
        SORVATH_RESUME();
      handle_opSetOperatorData:
        m_nOperatorData = static_cast<uint64_t>(pw->imm64);
        SORVATH_NEXT_WORD();
      handle_opClearException:
        m_pCaught = LObjPtr();
        SORVATH_NEXT_WORD();
      handle_opPushResult:
        SORVATH_SYNC();
        instruction_PushResult((*pw));
        SORVATH_RESUME();
      handle_opPushException:
        Push(AsWord(m_pCaught.Get()));
        SORVATH_NEXT_WORD();
      handle_opPushArgument: {
        const int64_t at = stack.m_iArgBase + pw->imm32;
        Push(at >= 0 && static_cast<uint64_t>(at) < stack.m_nTop ? stack.m_pWords[at] : 0);
        SORVATH_NEXT_WORD();
      }
      handle_opPushImmediate:
        if (IsGlobalRead(pw, count - (ipx - 1)) && IsNamespaceObject(AsObject(static_cast<uint64_t>(pw->imm64)))) {
          // The element read in one step: the stack, the hold chain and the frame end as the
          // four words after this one leave them, the namespace never counted.
          LObject *element = AsObject(static_cast<uint64_t>(pw->imm64))->GetElementAt(static_cast<uint64_t>(pw[3].imm64));
          if (stack.m_iFrameEnd > static_cast<int64_t>(stack.m_nTop)) stack.m_iFrameEnd = static_cast<int64_t>(stack.m_nTop);
          Push(AsWord(element));
          ipx += 4;
          SORVATH_NEXT_JUMPED();
        }
        Push(static_cast<uint64_t>(pw->imm64));
        SORVATH_NEXT_WORD();
      handle_opLoadLocal:
        Push(LoadOf(*pw));
        SORVATH_NEXT_WORD();
      handle_opLoadLocalIndexed:
        Push(s_pfnLoadValue[Kind(pw->op3)](&L(static_cast<int64_t>(T(pw->op1)) + pw->imm64)));
        SORVATH_NEXT_WORD();
      handle_opDuplicate:
        Push(T(pw->op1));
        SORVATH_NEXT_WORD();
      handle_opPointerAddress:
        SORVATH_SYNC();
        instruction_PointerAddress((*pw), stack.m_nTop - 1 - (T(pw->op1), pw->op1),
                                   static_cast<uint64_t>(pw->imm64));
        SORVATH_RESUME();
      handle_opPointerAddressIndexed:
        SORVATH_SYNC();
        instruction_PointerAddress((*pw), stack.m_nTop - 1 - (T(pw->op1), pw->op1),
                                   static_cast<uint64_t>(pw->imm64) + T(pw->op2));
        SORVATH_RESUME();
      handle_opLocalPointerAddressIndexed:
        SORVATH_SYNC();
        L(pw->op1);
        instruction_PointerAddress((*pw), static_cast<uint64_t>(stack.m_iFrameBase + pw->op1),
                                   static_cast<uint64_t>(pw->imm64) + T(pw->op2));
        SORVATH_RESUME();
      handle_opCheckLocalPointer:
        SORVATH_SYNC();
        L(pw->imm64);
        Address(static_cast<uint64_t>(stack.m_iFrameBase + pw->imm64),
                static_cast<uint64_t>(pw->imm32) + T(pw->op1), 0, pw->op3);
        SORVATH_RESUME();
      handle_opCheckPointer:
        SORVATH_SYNC();
        Address(stack.m_nTop - 1 - (T(pw->op1), pw->op1), static_cast<uint64_t>(pw->imm32), 0, pw->op3);
        SORVATH_RESUME();
      handle_opLoadLocalPointer:
      handle_opLoadLocalPointerIndexed:
      handle_opLoadPointer: {
        const uint8_t k = Kind(pw->op3);
        uint64_t slot;
        uint64_t offset = static_cast<uint64_t>(pw->imm32);
        if (pw->opcode == opLoadPointer) {
          slot = stack.m_nTop - 1 - (T(pw->op1), pw->op1);
        } else {
          L(pw->imm64);
          slot = static_cast<uint64_t>(stack.m_iFrameBase + pw->imm64);
          if (pw->opcode == opLoadLocalPointerIndexed) offset += T(pw->op1);
        }
        // A member or an element inside its window, in place; the rest the long way.
        if (auto *object = reinterpret_cast<LObject *>(stack.m_pWords[slot])) {
          if (uint8_t *a = DirectMemberAddress(object, offset, s_nPrimitiveSize[k])) {
            Push(s_pfnLoadValue[k](a));
            SORVATH_NEXT_WORD();
          }
        }
        SORVATH_SYNC();
        if (uint8_t *a = GetPointerAddress(slot, offset, s_nPrimitiveSize[k], true)) {
          Push(s_pfnLoadValue[k](a));
        }
        SORVATH_RESUME();
      }
      handle_opLoadLocalAddress:
      handle_opLoadAddress: {
        SORVATH_SYNC();
        const uint8_t k = Kind(pw->op3);
        const uint64_t word = pw->opcode == opLoadAddress ? T(pw->op1) : L(pw->imm64);
        if (uint8_t *a = RawAddress(word, pw->imm32, k)) Push(s_pfnLoadValue[k](a));
        SORVATH_RESUME();
      }
      handle_opNewLocalPointer:
        SORVATH_SYNC();
        instruction_NewLocalPointer((*pw));
        SORVATH_RESUME();
      handle_opGetBufferPointer:
      handle_opGetLocalBufferPointer: {
        SORVATH_SYNC();
        {
          LObject *object = AsObject(pw->opcode == opGetBufferPointer ? T(pw->op1) : L(pw->imm64));
          LObjPtr pointer = LObjPtr::Adopt(object != nullptr ? object->GetBufferPointer() : nullptr);
          Push(AsWord(pointer.Get()));
          pointer.Detach();
        }
        SORVATH_RESUME();
      }
      handle_opCloneObject:
        SORVATH_SYNC();
        instruction_CloneObject((*pw));
        SORVATH_RESUME();
      handle_opNewObject: {
        SORVATH_SYNC();
        auto *cls = reinterpret_cast<LClass *>(pw->imm64);
        if (cls == nullptr) {
          ThrowNullPointer();
          SORVATH_RESUME();
        }
        // A plain pointer: the handlers' jumps may leave no scope with a destructor.
        LObject *made = cls->CreateInstance();
        // Refused by the heap total while it was made: the raise goes on without it.
        if (m_bRaised) {
          if (made != nullptr) LObject::ReleaseRef(&made);
          SORVATH_RESUME();
        }
        Push(AsWord(made));
        SORVATH_RESUME();
      }
      handle_opAllocBuffer:
        SORVATH_SYNC();
        instruction_AllocBuffer((*pw));
        SORVATH_RESUME();
      handle_opAddRef:
        if (LObject *object = AsObject(T(pw->op1))) object->AddRef();
        SORVATH_NEXT_WORD();
      handle_opRelease: {
        LObject *object = AsObject(T(pw->op1));
        LObject::ReleaseRef(&object);
        SORVATH_NEXT_WORD();
      }
      handle_opMove:
        T(pw->op2) = T(pw->op1);
        Pop(pw->imm32);
        SORVATH_NEXT_WORD();
      handle_opStoreLocalImmediate: {
        const uint8_t k = Kind(pw->op3);
        const uint64_t value = static_cast<uint64_t>(pw->imm64);
        L(pw->imm32) = s_pfnSlotToStorage[k](&value);
        SORVATH_NEXT_WORD();
      }
      handle_opStoreLocal: {
        const uint8_t k = pw->op3;
        if (kPlainKind[k] == 0) Kind(k);
        const uint64_t value = T(pw->op1);
        L(pw->imm64) = kPlainKind[k] != 0 ? value : s_pfnSlotToStorage[k](&value);
        Pop(pw->imm32);
        SORVATH_NEXT_WORD();
      }
      handle_opExchangeLocal:
        SORVATH_SYNC();
        instruction_ExchangeLocal((*pw));
        SORVATH_RESUME();
      handle_opStorePointer:
      handle_opStoreLocalPointer: {
        const uint8_t k = Kind(pw->op3);
        const uint64_t value = T(pw->op2);
        uint64_t slot;
        if (pw->opcode == opStorePointer) {
          slot = stack.m_nTop - 1 - (T(pw->op1), pw->op1);
        } else {
          L(pw->imm64);
          slot = static_cast<uint64_t>(stack.m_iFrameBase + pw->imm64);
        }
        if (auto *object = reinterpret_cast<LObject *>(stack.m_pWords[slot])) {
          if (uint8_t *a = DirectMemberAddress(object, static_cast<uint64_t>(pw->imm32), s_nPrimitiveSize[k])) {
            s_pfnStoreValue[k](a, &value);
            SORVATH_NEXT_WORD();
          }
        }
        SORVATH_SYNC();
        if (uint8_t *a = GetPointerAddress(slot, static_cast<uint64_t>(pw->imm32),
                                           s_nPrimitiveSize[k], true)) {
          s_pfnStoreValue[k](a, &value);
        }
        SORVATH_RESUME();
      }
      handle_opStoreLocalAddress:
      handle_opStoreAddress: {
        SORVATH_SYNC();
        const uint8_t k = Kind(pw->op3);
        const uint64_t value = T(pw->op2);
        const uint64_t word = pw->opcode == opStoreAddress ? T(pw->op1) : L(pw->imm64);
        if (uint8_t *a = RawAddress(word, pw->imm32, k)) s_pfnStoreValue[k](a, &value);
        SORVATH_RESUME();
      }
      handle_opBinaryOperator: {
        // The long sum and comparisons of counted loops, in place; the rest by the table.
        const auto fn = reinterpret_cast<LBinaryOperatorFunction>(pw->imm64);
        uint64_t r;
        if (fn == ops.lAdd) {
          r = T(pw->op1) + T(pw->op2);
        } else if (fn == ops.lLe) {
          r = S(T(pw->op1)) <= S(T(pw->op2));
        } else if (fn == ops.lLt) {
          r = S(T(pw->op1)) < S(T(pw->op2));
        } else if (fn == ops.dMul) {
          r = W(D(T(pw->op1)) * D(T(pw->op2)));
        } else if (fn == ops.dAdd) {
          r = W(D(T(pw->op1)) + D(T(pw->op2)));
        } else if ((fn == ops.lDiv || fn == ops.lMod) && T(pw->op2) + 1 > 1) {
          // A divisor of neither 0 nor -1 (those raise or wrap in the table's functions).
          const int64_t a = S(T(pw->op1)), b = S(T(pw->op2));
          r = static_cast<uint64_t>(fn == ops.lDiv ? a / b : a % b);
        } else {
          SORVATH_SYNC();
          instruction_BinaryOperator((*pw));
          SORVATH_RESUME();
        }
        Pop(pw->imm32);
        Push(r);
        m_nOperatorData = 0;
        SORVATH_NEXT_WORD();
      }
      handle_opUnaryOperator: {
        const uint64_t operand = T(pw->op1);
        auto fn = reinterpret_cast<LUnaryOperatorFunction>(pw->imm64);
        uint64_t r;
        if (fn == ops.lInc) {
          r = operand + 1;
        } else if (fn == ops.lDec) {
          r = operand - 1;
        } else if (fn == nullptr) {
          SORVATH_SYNC();
          ThrowNullPointer();
          SORVATH_RESUME();
        } else {
          SORVATH_SYNC();
          r = fn(operand, m_nOperatorData);
          ipx = static_cast<uint64_t>(m_ip);
          if (m_bRaised) SORVATH_NEXT_JUMPED();
        }
        Pop(pw->imm32);
        Push(r);
        m_nOperatorData = 0;
        SORVATH_NEXT_WORD();
      }
      handle_opCastObject:
        SORVATH_SYNC();
        instruction_CastObject((*pw));
        SORVATH_RESUME();
      handle_opJump: {
        if (static_cast<uint64_t>(pw->imm64) >= count) OutsideStack();
        ipx = static_cast<uint64_t>(pw->imm64);
        Pop(pw->imm32);
        --budget;
        SORVATH_NEXT_JUMPED();
      }
      handle_opJumpIfNonZero:
      handle_opJumpIfZero: {
        const bool taken = (T(pw->op1) != 0) == (pw->opcode == opJumpIfNonZero);
        if (taken) {
          if (static_cast<uint64_t>(pw->imm64) >= count) OutsideStack();
          ipx = static_cast<uint64_t>(pw->imm64);
          Pop(static_cast<int64_t>(pw->imm32) + pw->GetExtra());
        } else {
          Pop(pw->imm32);
        }
        --budget;
        SORVATH_NEXT_JUMPED();
      }
      handle_opGetElement:
        SORVATH_SYNC();
        instruction_GetElement((*pw), 0);
        SORVATH_RESUME();
      handle_opGetElementAs:
        SORVATH_SYNC();
        instruction_GetElement((*pw), 1);
        SORVATH_RESUME();
      handle_opGetElementName:
        SORVATH_SYNC();
        instruction_GetElement((*pw), 2);
        SORVATH_RESUME();
      handle_opSetElement:
        SORVATH_SYNC();
        instruction_SetElement((*pw), false);
        SORVATH_RESUME();
      handle_opSetElementAs:
        SORVATH_SYNC();
        instruction_SetElement((*pw), true);
        SORVATH_RESUME();
      handle_opObjectToInteger:
      handle_opObjectToDouble:
        SORVATH_SYNC();
        instruction_ObjectToNumber((*pw));
        SORVATH_RESUME();
      handle_opObjectToString: {
        SORVATH_SYNC();
        {
          LObject *object = AsObject(T(pw->op1));
          LString text;
          if (object != nullptr) object->ToString(text);
          if (!m_bRaised) {
            LObjPtr made = LObjPtr::Adopt(new LStringObj(m_pVM->m_pStringClass, std::move(text)));
            // Refused by the heap total: the raise stands where the handler is, the text goes.
            if (!m_bRaised) {
              Push(AsWord(made.Get()));
              made.Detach();
            }
          }
        }
        SORVATH_RESUME();
      }
      handle_opNewInteger: {
        {
          LObjPtr made =
              LObjPtr::Adopt(new LIntegerObj(m_pVM->m_pIntegerClass, static_cast<int64_t>(T(pw->op1))));
          Push(AsWord(made.Get()));
          made.Detach();
        }
        SORVATH_NEXT_WORD();
      }
      handle_opNewDouble: {
        {
          LObjPtr made = LObjPtr::Adopt(new LDoubleObj(m_pVM->m_pDoubleClass, D(T(pw->op1))));
          Push(AsWord(made.Get()));
          made.Detach();
        }
        SORVATH_NEXT_WORD();
      }
      handle_opIntToDouble: {
        const double v = static_cast<double>(S(T(pw->op1)));
        T(pw->op2) = W(v);
        SORVATH_NEXT_WORD();
      }
      handle_opUIntToDouble: {
        const double v = static_cast<double>(T(pw->op1));
        T(pw->op2) = W(v);
        SORVATH_NEXT_WORD();
      }
      handle_opDoubleToInt: {
        const int64_t v = DoubleToInt64(D(T(pw->op1)));
        T(pw->op2) = static_cast<uint64_t>(v);
        SORVATH_NEXT_WORD();
      }
      handle_opDoubleToUInt: {
        const uint64_t v = DoubleToUInt64(D(T(pw->op1)));
        T(pw->op2) = v;
        SORVATH_NEXT_WORD();
      }
      // The fused words: a run whose words are not all there, or no longer what the fuser saw,
      // goes word by word from its first.
      handle_opLocalCompareJump: {
        const Word *run = pw;
        if (ipx + 3 + Jumps(*run) > count ||
            run[1].opcode != (Immediate(*run) ? opPushImmediate : opLoadLocal) ||
            run[2].opcode != opBinaryOperator ||
            (run[3].opcode != opJumpIfZero && run[3].opcode != opJumpIfNonZero) ||
            (Jumps(*run) && run[4].opcode != opJump)) [[unlikely]] {
          goto handle_opLoadLocal;
        }
        const uint64_t a = LoadOf(run[0]);
        const uint64_t b = Immediate(*run) ? static_cast<uint64_t>(run[1].imm64) : LoadOf(run[1]);
        const Word &branch = run[3];
        const bool taken = (Apply(run->op2, a, b) != 0) == (branch.opcode == opJumpIfNonZero);
        m_nOperatorData = 0;
        if (taken) {
          if (static_cast<uint64_t>(branch.imm64) >= count) OutsideStack();
          ipx = static_cast<uint64_t>(branch.imm64);
          Pop(static_cast<int64_t>(branch.imm32) - 1 + branch.GetExtra());
          --budget;
        } else {
          Pop(static_cast<int64_t>(branch.imm32) - 1);
          ipx += 3;
          if (Jumps(*run)) JumpOf(run[4]);
        }
        // One jump counted, taken either way.
        SORVATH_NEXT_JUMPED();
      }
      handle_opLocalBinary: {
        const Word *run = pw;
        if (ipx + 2 + Stores(*run) + StoresAndJumps(*run) > count ||
            run[1].opcode != (Immediate(*run) ? opPushImmediate : opLoadLocal) ||
            run[2].opcode != opBinaryOperator || (Stores(*run) && run[3].opcode != opStoreLocal) ||
            (StoresAndJumps(*run) && run[4].opcode != opJump)) [[unlikely]] {
          goto handle_opLoadLocal;
        }
        const uint64_t a = LoadOf(run[0]);
        const uint64_t b = Immediate(*run) ? static_cast<uint64_t>(run[1].imm64) : LoadOf(run[1]);
        const uint64_t r = Apply(run->op2, a, b);
        m_nOperatorData = 0;
        ipx += 2;
        if (!Stores(*run)) {
          // x * k + c: the operator with a constant after it takes the result where it is, with
          // every check of its own words.
          if ((run->op1 & kFusedThen) != 0 && ipx < count) {
            const Word *then = &words[ipx];
            if (then->opcode == opImmediateBinary && ipx + 2 + Stores(*then) + StoresAndJumps(*then) <= count &&
                then[1].opcode == opBinaryOperator && (!Stores(*then) || then[2].opcode == opStoreLocal) &&
                (!StoresAndJumps(*then) || then[3].opcode == opJump)) [[likely]] {
              const uint64_t r2 = Apply(then->op2, r, static_cast<uint64_t>(then->imm64));
              ipx += 2;
              if (Stores(*then)) {
                StoreOf(then[2], r2);
                ipx += 1;
                if (StoresAndJumps(*then)) JumpOf(then[3]);
              } else {
                Push(r2);
              }
              SORVATH_NEXT_JUMPED();
            }
          }
          Push(r);
          if ((run->op1 & kFusedElement) != 0 && ipx < count &&
              words[ipx].opcode == opFrameElementAddress) {
            pw = &words[ipx++];
            goto handle_opFrameElementAddress;
          }
          SORVATH_NEXT_WORD();
        }
        StoreOf(run[3], r);
        ipx += 1;
        if (StoresAndJumps(*run)) JumpOf(run[4]);
        SORVATH_NEXT_JUMPED();
      }
      handle_opImmediateBinary: {
        const Word *run = pw;
        if (ipx + 1 + Stores(*run) + StoresAndJumps(*run) > count ||
            run[1].opcode != opBinaryOperator || (Stores(*run) && run[2].opcode != opStoreLocal) ||
            (StoresAndJumps(*run) && run[3].opcode != opJump)) [[unlikely]] {
          goto handle_opPushImmediate;
        }
        const uint64_t r = Apply(run->op2, T(0), static_cast<uint64_t>(run->imm64));
        m_nOperatorData = 0;
        ipx += 1;
        Pop(1);
        if (Stores(*run)) {
          StoreOf(run[2], r);
          ipx += 1;
          if (StoresAndJumps(*run)) JumpOf(run[3]);
        } else {
          Push(r);
        }
        SORVATH_NEXT_JUMPED();
      }
      handle_opIncrementLocal: {
        const Word *run = pw;
        if ((run->op1 & kFusedPrefix) != 0) {
          if (ipx + 2 + Jumps(*run) > count || run[1].opcode != opUnaryOperator ||
              run[2].opcode != opStoreLocal || (Jumps(*run) && run[3].opcode != opJump)) [[unlikely]] {
            goto handle_opLoadLocal;
          }
          const uint64_t v = LoadOf(run[0]);
          StoreOf(run[2], run->op2 == fusedLongAdd ? v + 1 : v - 1);
          m_nOperatorData = 0;
          ipx += 2;
          if (Jumps(*run)) JumpOf(run[3]);
          SORVATH_NEXT_JUMPED();
        }
        if (ipx + 4 + Jumps(*run) > count || run[1].opcode != opDuplicate ||
            run[2].opcode != opUnaryOperator || run[3].opcode != opStoreLocal ||
            run[4].opcode != opFreeStack || (Jumps(*run) && run[5].opcode != opJump)) [[unlikely]] {
          goto handle_opLoadLocal;
        }
        const uint64_t v = LoadOf(run[0]);
        const uint64_t r = run->op2 == fusedLongAdd ? v + 1 : v - 1;
        const Word &stored = run[3];
        const uint8_t k = stored.op3;
        if (kPlainKind[k] != 0) [[likely]] {
          L(stored.imm64) = r;
        } else {
          Kind(k);
          L(stored.imm64) = s_pfnSlotToStorage[k](&r);
        }
        // The old value, its copy and the new one were never pushed.
        Pop(static_cast<int64_t>(stored.imm32) + run[4].imm32 - 3);
        m_nOperatorData = 0;
        ipx += 4;
        if (Jumps(*run)) JumpOf(run[5]);
        SORVATH_NEXT_JUMPED();
      }
      handle_opCallWithLocal: {
        const Word *run = pw;
        if (ipx + 2 > count || run[1].opcode != opLoadLocal ||
            run[2].opcode != opCall) [[unlikely]] {
          goto handle_opSetArgumentBase;
        }
        if (run->imm32 < 0 || static_cast<uint64_t>(run->imm32) > stack.m_nTop) OutsideStack();
        stack.m_iArgBase = static_cast<int64_t>(stack.m_nTop) - run->imm32;
        Push(LoadOf(run[1]));
        ipx += 2;
        {
          // Script code without captures is entered here, as EnterFunctionObject and SwitchWords
          // enter it; natives, captures and missing code go the long way.
          auto *function = reinterpret_cast<LFunctionObj *>(run[2].imm64);
          const LCodeBuffer *code = function != nullptr ? function->m_spCode.get() : nullptr;
          if (code != nullptr && !function->m_pfnNative && function->m_vecCaptures.empty() &&
              function->m_iEntry >= 0 && static_cast<uint64_t>(function->m_iEntry) < code->m_code.size()) {
            if (stack.m_nTop + 2 > stack.m_nCapacity) [[unlikely]] GrowStack(stack.m_nTop + 2);
            stack.m_pWords[stack.m_nTop++] = ipx;
            stack.m_pWords[stack.m_nTop++] = reinterpret_cast<uint64_t>(m_pCodeBuf);
            m_pCodeBuf = function->m_spCode.get();
            words = code->m_code.data();
            count = code->m_code.size();
            {
              const LRegisterCode *form = code->RegisterForm();
              entries = form != nullptr && form->m_nWords == count ? form->m_vecEntries.data() : nullptr;
            }
            ipx = static_cast<uint64_t>(function->m_iEntry);
            m_bRaised = false;
            --budget;
            SORVATH_NEXT_JUMPED();
          }
        }
        SORVATH_SYNC();
        if (EnterFunctionObject(reinterpret_cast<LFunctionObj *>(run[2].imm64)) &&
            !SwitchWords(words, count, entries)) {
          return;
        }
        --budget;
        SORVATH_RESUME();
      }
      handle_opStoreResult: {
        const Word *run = pw;
        if (ipx + 2 + Jumps(*run) > count || run[1].opcode != opPushResult ||
            run[2].opcode != opStoreLocal || (Jumps(*run) && run[3].opcode != opJump) ||
            m_valResult.m_type.m_type > LType::typeDouble) [[unlikely]] {
          goto handle_opFreeStack;
        }
        Pop(run->imm32);
        StoreOf(run[2], m_valResult.m_value);
        ipx += 2;
        if (Jumps(*run)) JumpOf(run[3]);
        SORVATH_NEXT_JUMPED();
      }
      handle_opArgumentToLocal: {
        const Word *run = pw;
        if (ipx + 1 > count || run[1].opcode != opStoreLocal) [[unlikely]] {
          goto handle_opPushArgument;
        }
        const int64_t at = stack.m_iArgBase + run->imm32;
        StoreOf(run[1], at >= 0 && static_cast<uint64_t>(at) < stack.m_nTop ? stack.m_pWords[at] : 0);
        ipx += 1;
        SORVATH_NEXT_WORD();
      }
      handle_opFrameElementAddress: {
        const auto slot = static_cast<uint64_t>(pw->imm64) & 0xFFFFFFFFu;
        const uint64_t bytes = static_cast<uint64_t>(pw->imm64) >> 32;
        const int64_t at = stack.m_iFrameBase + static_cast<int64_t>(slot);
        // The array lies in the frame, as a pointer made over it would check.
        if (at < 0 || static_cast<uint64_t>(at) > stack.m_nTop ||
            bytes > (stack.m_nTop - static_cast<uint64_t>(at)) * 8) [[unlikely]] {
          SORVATH_SYNC();
          ThrowIndexOutOfBounds();
          SORVATH_RESUME();
        }
        // Unsigned: an index below the array wraps past its end.
        const uint64_t pos = static_cast<uint64_t>(static_cast<int64_t>(pw->imm32)) + T(pw->op1);
        const Word *next = ipx < count ? &words[ipx] : nullptr;
        const bool load = next != nullptr && next->opcode == opLoadAddress && next->op1 == 0 && next->imm32 == 0;
        const bool store = next != nullptr && next->opcode == opStoreAddress && next->op1 == 0 && next->imm32 == 0;
        uint64_t size = pw->op2;
        if (load || store) size = std::max<uint64_t>(size, s_nPrimitiveSize[Kind(next->op3)]);
        if (size > bytes || pos > bytes - size) [[unlikely]] {
          SORVATH_SYNC();
          ThrowNew(kPointerOutOfBoundsException, kPointerOutOfBoundsMessage);
          SORVATH_RESUME();
        }
        const auto address = [&stack, at, pos]() SORVATH_INLINE {
          return reinterpret_cast<uint8_t *>(stack.m_pWords + at) + pos;
        };
        if (pw->op3 != 0 && (reinterpret_cast<uintptr_t>(address()) & (pw->op3 - 1u)) != 0) [[unlikely]] {
          SORVATH_SYNC();
          ThrowAlignmentMismatch();
          SORVATH_RESUME();
        }
        // The 64-bit kinds are the word itself, copied without the table's call.
        if (load) {
          uint64_t value;
          if (Plain(next->op3)) {
            std::memcpy(&value, address(), 8);
          } else {
            value = s_pfnLoadValue[next->op3](address());
          }
          Push(reinterpret_cast<uint64_t>(address()));
          Push(value);
          ipx += 1;
        } else if (store) {
          Push(reinterpret_cast<uint64_t>(address()));
          const uint64_t value = T(next->op2);
          if (Plain(next->op3)) {
            std::memcpy(address(), &value, 8);
          } else {
            s_pfnStoreValue[next->op3](address(), &value);
          }
          ipx += 1;
        } else {
          PinFrameWindow(reinterpret_cast<uint8_t *>(stack.m_pWords + at), bytes);
          Push(reinterpret_cast<uint64_t>(address()));
        }
        SORVATH_NEXT_WORD();
      }
      handle_opTopLocalBinary: {
        const Word *run = pw;
        if (ipx + 1 > count || run[1].opcode != opBinaryOperator || run[1].op1 != 1 || run[1].op2 != 0 ||
            run[1].imm32 < 1) [[unlikely]] {
          goto handle_opLoadLocal;
        }
        const uint64_t b = LoadOf(run[0]);
        // The slot below the local, once it would have been pushed.
        const uint64_t r = Apply(run->op2, T(0), b);
        m_nOperatorData = 0;
        ipx += 1;
        Pop(run[1].imm32 - 1);
        Push(r);
        if ((run->op1 & kFusedElement) != 0 && ipx < count && words[ipx].opcode == opFrameElementAddress) {
          pw = &words[ipx++];
          goto handle_opFrameElementAddress;
        }
        SORVATH_NEXT_WORD();
      }
      handle_opPushHeldPointer: {
        // The base of a global variable's LoadPointer or StorePointer, a pointer object the
        // code holds as long as it runs: pushed borrowed, with no reference taken and outside
        // the hold chain, so the pop that ends it lets go of nothing. The pair of words is
        // where the words would have put it.
        const Word *run = pw;
        if (ipx + 2 > count || run[1].opcode != opAddRef || run[1].op1 != 0 ||
            run[2].opcode != opLinkTopObject) [[unlikely]] {
          goto handle_opPushImmediate;
        }
        Push(static_cast<uint64_t>(run->imm64));
        Push(static_cast<uint64_t>(stack.m_iHoldChain));
        ipx += 2;
        SORVATH_NEXT_WORD();
      }
      handle_opFreeStackJump: {
        const Word *run = pw;
        const uint64_t twice = (run->op1 & kFusedTwice) != 0 ? 1 : 0;
        if (ipx + 1 + twice > count || (twice != 0 && run[1].opcode != opFreeStack) ||
            run[1 + twice].opcode != opJump) [[unlikely]] {
          goto handle_opFreeStack;
        }
        Pop(run->imm32);
        if (twice != 0) Pop(run[1].imm32);
        ipx += 1 + twice;
        JumpOf(run[1 + twice]);
        SORVATH_NEXT_JUMPED();
      }
      handle_opReturnResult: {
        const Word *run = pw;
        if (ipx + 2 > count || run[1].opcode != opLeaveFunction ||
            run[2].opcode != opReturn) [[unlikely]] {
          goto handle_opLoadResult;
        }
        const Word leave = run[1], ret = run[2];
        SORVATH_SYNC();
        if (run->op3 <= LType::typeDouble && !m_valResult.m_pObject) {
          // A plain value over a plain value, as instruction_LoadResult sets it.
          const uint64_t slot = T(run->op1);
          LType &type = m_valResult.m_type;
          // The calls of a loop set the same plain type each time: it is written only when it
          // differs.
          if (type.m_type != run->op3 || type.m_accMod != 0 || type.m_pClass != nullptr || type.m_pAlias ||
              type.m_pComment != nullptr) [[unlikely]] {
            type = LType(run->op3);
          }
          m_valResult.m_value = slot;
          Pop(run->imm32);
        } else {
          instruction_LoadResult(*run);
        }
        // A frame that holds no object and pins nothing is left in place, as
        // instruction_LeaveFunction leaves it.
        const int64_t fp = stack.m_iFrameBase;
        if (fp >= 2 && static_cast<uint64_t>(fp) <= stack.m_nTop && stack.m_iHoldChain < fp && m_vecPins.empty()) {
          const auto savedFp = static_cast<int64_t>(stack.m_pWords[fp - 1]);
          const auto savedLp = static_cast<int64_t>(stack.m_pWords[fp - 2]);
          stack.m_nTop = static_cast<uint64_t>(fp - 2);
          stack.m_iFrameBase = savedFp >= 0 && savedFp <= fp ? savedFp : 0;
          stack.m_iFrameEnd = savedLp;
        } else {
          instruction_LeaveFunction(leave);
        }
        m_ip += 2;
        instruction_Return(ret);
        if (!SwitchWords(words, count, entries)) return;
        --budget;
        SORVATH_RESUME();
      }
handle_unknown:
  // No compiler of ours writes such a word.
  RaiseRunFault(kIllegalInstructionException, kIllegalInstructionMessage);
outside_code:
  SORVATH_SYNC();
  ThrowIndexOutOfBounds();
  return;
leave:
  if (budget <= 0) m_bBreak.store(true, std::memory_order_relaxed);
  m_ip = static_cast<int64_t>(ipx);
  } catch (...) {
    // A fault raised between the places written back reports the word that raised it (a fused
    // word's first), when that word lies in the code now run: read from the word itself, the
    // place needs no home of its own across the calls.
    const LCodeBuffer *code = m_pCodeBuf;
    if (pw != nullptr && code != nullptr && pw >= code->m_code.data() &&
        pw < code->m_code.data() + code->m_code.size()) {
      m_ip = (pw - code->m_code.data()) + 1;
    }
    throw;
  }
#undef SORVATH_NEXT_WORD
#undef SORVATH_NEXT_JUMPED
#undef SORVATH_SYNC
#undef SORVATH_RESUME
}
#undef SORVATH_INLINE

void LContext::instruction_EnterFunction(const Word &w) {
  LStackBuffer &stack = *m_spStack;
  const uint64_t n = w.imm32 > 0 ? static_cast<uint64_t>(w.imm32) : 0;
  GrowStack(stack.m_nTop + 2 + n);
  uint64_t *words = stack.m_pWords;
  words[stack.m_nTop++] = static_cast<uint64_t>(stack.m_iFrameEnd);
  words[stack.m_nTop++] = static_cast<uint64_t>(stack.m_iFrameBase);
  stack.m_iFrameBase = static_cast<int64_t>(stack.m_nTop);
  std::fill_n(words + stack.m_nTop, n, 0);
  stack.m_nTop += n;
  stack.m_iFrameEnd = static_cast<int64_t>(stack.m_nTop);
}

void LContext::instruction_LeaveFunction(const Word &) {
  LStackBuffer &stack = *m_spStack;
  int64_t fp = stack.m_iFrameBase;
  if (fp < 0 || static_cast<uint64_t>(fp) > stack.m_nTop) OutsideStack();
  ReleasePinsFrom(fp);
  // Nothing the frame holds: no chain to walk (the frame end is set below).
  if (stack.m_iHoldChain >= fp) UnwindTo(fp);
  stack.m_nTop = static_cast<uint64_t>(fp);
  const auto popRaw = [&stack]() -> int64_t {
    return stack.m_nTop == 0 ? 0 : static_cast<int64_t>(stack.m_pWords[--stack.m_nTop]);
  };
  const int64_t savedFp = popRaw();
  const int64_t savedLp = popRaw();
  // A saved frame base lies below the frame it was saved by.
  stack.m_iFrameBase = savedFp >= 0 && savedFp <= fp ? savedFp : 0;
  stack.m_iFrameEnd = savedLp;
}

void LContext::instruction_EnterTry(const Word &) {
  LStackBuffer &stack = *m_spStack;
  if (stack.m_nTop < 2) OutsideStack();
  GrowStack(stack.m_nTop + 3);
  uint64_t *words = stack.m_pWords;
  words[stack.m_nTop++] = reinterpret_cast<uint64_t>(m_pCodeBuf);
  words[stack.m_nTop++] = static_cast<uint64_t>(stack.m_iFrameBase);
  words[stack.m_nTop++] = static_cast<uint64_t>(stack.m_iTryRecord);
  stack.m_iTryRecord = static_cast<int64_t>(stack.m_nTop) - 5;
}

void LContext::instruction_PopTry(const Word &) {
  LStackBuffer &stack = *m_spStack;
  const int64_t t = stack.m_iTryRecord;
  if (t < 0 || static_cast<uint64_t>(t) + 5 > stack.m_nTop) OutsideStack();
  LeaveTryRecord(t);
}

void LContext::instruction_EndFinally(const Word &) {
  LStackBuffer &stack = *m_spStack;
  const int64_t t = stack.m_iTryRecord;
  if (t < 0 || static_cast<uint64_t>(t) + 10 > stack.m_nTop) OutsideStack();
  uint64_t *words = stack.m_pWords;
  stack.m_nTop = static_cast<uint64_t>(t + 10);
  m_pCodeBuf = reinterpret_cast<LCodeBuffer *>(words[t + 9]);
  m_ip = static_cast<int64_t>(words[t + 8]);
  RestoreResult(static_cast<int32_t>(words[t + 7]), words[t + 6]);
  LObjPtr pending = LObjPtr::Adopt(AsObject(words[t + 5]));
  stack.m_nTop = static_cast<uint64_t>(t + 5);
  LeaveTryRecord(t);
  if (pending) {
    m_ip += 1;  // the throw pointed the return record at the throwing word
    ThrowObject(std::move(pending));
  }
  m_bBreak.store(true, std::memory_order_relaxed);
}

void LContext::instruction_AbandonFinally(const Word &) {
  LStackBuffer &stack = *m_spStack;
  const int64_t t = stack.m_iTryRecord;
  if (t < 0 || static_cast<uint64_t>(t) + 10 > stack.m_nTop) OutsideStack();
  uint64_t *words = stack.m_pWords;
  // The block is left by a jump or a return of its own: a return that set the result since
  // the block was entered keeps it, so the saved one is only dropped.
  if (static_cast<int32_t>(words[t + 7]) > 10) LObjPtr::Adopt(AsObject(words[t + 6]));
  LObjPtr pending = LObjPtr::Adopt(AsObject(words[t + 5]));
  stack.m_nTop = static_cast<uint64_t>(t + 5);
  LeaveTryRecord(t);
}

void LContext::RestoreResult(int32_t kind, uint64_t word) {
  if (kind > 10) {
    LObjPtr object = LObjPtr::Adopt(AsObject(word));
    LClass *cls = object ? object->GetClass() : nullptr;
    m_valResult = LValue(LType(LType::typeObject, 0, cls), object.Get());
  } else {
    m_valResult = LValue();
    m_valResult.m_type = LType(kind < 0 ? LType::typeObject : kind);
    m_valResult.m_value = word;
  }
}

void LContext::LeaveTryRecord(int64_t t) {
  LStackBuffer &stack = *m_spStack;
  UnwindTo(t);
  stack.m_nTop = static_cast<uint64_t>(t);
  stack.m_iFrameBase = static_cast<int64_t>(stack.m_pWords[t + 3]);
  const int64_t previous = static_cast<int64_t>(stack.m_pWords[t + 4]);
  stack.m_iTryRecord = previous < t ? previous : -1;
  m_pThrowing = LObjPtr();
}

void LContext::instruction_Return(const Word &w) {
  LStackBuffer &stack = *m_spStack;
  const auto popRaw = [&stack]() -> uint64_t {
    return stack.m_nTop == 0 ? 0 : stack.m_pWords[--stack.m_nTop];
  };
  m_pCodeBuf = reinterpret_cast<LCodeBuffer *>(popRaw());
  m_ip = static_cast<int64_t>(popRaw());
  Pop(w.imm32);
  // Pointers into the released frame fall out of their window.
  stack.NotifyPointers();
}

void LContext::instruction_LoadResult(const Word &w) {
  const uint64_t slot = T(w.op1);
  if (w.op3 > 10) {
    LObject *object = AsObject(slot);
    m_valResult =
        LValue(LType(LType::typeObject, 0, object != nullptr ? object->GetClass() : nullptr), object);
  } else {
    // A plain value over a plain value needs no fresh register (the calls of a loop).
    if (m_valResult.m_pObject) m_valResult = LValue();
    m_valResult.m_type = LType(w.op3);
    m_valResult.m_value = slot;
  }
  Pop(w.imm32);
}

bool LContext::instruction_CallVirtual(const Word &w) {
  LStackBuffer &stack = *m_spStack;
  if (stack.m_iArgBase < 0 || static_cast<uint64_t>(stack.m_iArgBase) >= stack.m_nTop) {
    ThrowNullPointer();
    return false;
  }
  LObject *receiver = AsObject(stack.m_pWords[stack.m_iArgBase]);
  auto *layout = reinterpret_cast<LClass *>(w.imm64);
  if (receiver == nullptr || receiver->GetClass() == nullptr) {
    ThrowNullPointer();
    return false;
  }
  LClass *cls = receiver->GetClass();
  LVirtualFunctionTable *vector = cls->GetVirtualVectorAs(layout);
  if (vector == nullptr) {
    LString text = cls->GetFullName();
    text.Append(U" -> ");
    if (layout != nullptr) text.Append(layout->GetFullName());
    text.Append(U" : 仮想関数ベクタを見つけられません");
    ThrowNew(kNullPointerException, text.c_str());
    return false;
  }
  const auto n = static_cast<uint64_t>(static_cast<uint32_t>(w.imm32));
  LFunctionObj *function =
      n < vector->m_vecFunctions.size()
          ? static_cast<LFunctionObj *>(vector->m_vecFunctions[n].Get())
          : nullptr;
  return EnterFunctionObject(function);
}

bool LContext::instruction_CallIndirect(const Word &) {
  LStackBuffer &stack = *m_spStack;
  if (stack.m_nTop == 0) {
    ThrowNullPointer();
    return false;
  }
  LObject *object = AsObject(stack.m_pWords[--stack.m_nTop]);
  auto *function = dynamic_cast<LFunctionObj *>(object);
  if (function == nullptr) {
    ThrowNullPointer();
    return false;
  }
  return EnterFunctionObject(function);
}

void LContext::instruction_PushResult(const Word &) {
  if (m_valResult.m_type.m_type > 10) {
    LObject *object = m_valResult.m_pObject.Get();
    Push(AsWord(object));
    if (object != nullptr) object->AddRef();
  } else {
    Push(m_valResult.m_value);
  }
}

uint8_t *LContext::Address(uint64_t slot, uint64_t offset, uint64_t bytes, uint8_t alignment) {
  uint8_t *a = GetPointerAddress(slot, offset, bytes, alignment != 0);
  if (a == nullptr) return nullptr;
  if (alignment != 0 && (reinterpret_cast<uintptr_t>(a) & (alignment - 1u)) != 0) {
    ThrowAlignmentMismatch();
    return nullptr;
  }
  return a;
}

void LContext::instruction_PointerAddress(const Word &w, uint64_t slot, uint64_t offset) {
  const auto bytes = static_cast<uint64_t>(static_cast<uint32_t>(w.imm32));
  uint8_t *a = Address(slot, offset, bytes, w.op3);
  if (a == nullptr) {
    // Without the null check a null pointer is the address 0: comparisons take both sides'
    // addresses, and a missing entry would shift everything below it.
    if (w.op3 == 0 && slot < m_spStack->m_nTop && Slots()[slot] == 0) Push(0);
    return;
  }
  // The address outlives this word: its buffer stays put while the frame holds it.
  PinWindow(slot, a, bytes);
  Push(reinterpret_cast<uint64_t>(a));
}

uint8_t *LContext::RawAddress(uint64_t word, int64_t offset, uint8_t kind) {
  if (word == 0) {
    ThrowNullPointer();
    return nullptr;
  }
  const uintptr_t a = static_cast<uintptr_t>(word) + static_cast<uintptr_t>(offset);
  if (!InPinnedWindow(a, s_nPrimitiveSize[kind])) {
    ThrowNew(kPointerOutOfBoundsException, kPointerOutOfBoundsMessage);
    return nullptr;
  }
  return reinterpret_cast<uint8_t *>(a);
}

void LContext::instruction_NewLocalPointer(const Word &w) {
  LStackBuffer &stack = *m_spStack;
  const int64_t at = stack.m_iFrameBase + w.imm64;
  const auto bytes = static_cast<uint64_t>(static_cast<uint32_t>(w.imm32));
  if (at < 0 || static_cast<uint64_t>(at) > stack.m_nTop ||
      bytes > (stack.m_nTop - static_cast<uint64_t>(at)) * 8) {
    ThrowIndexOutOfBounds();
    return;
  }
  auto *pointer = new LPointerObj(m_pVM != nullptr ? m_pVM->m_pPointerClass : nullptr);
  LObjPtr held = LObjPtr::Adopt(pointer);
  pointer->SetPointer(m_spStack, static_cast<uint64_t>(at) * 8, bytes);
  Push(AsWord(pointer));
  held.Detach();
}

void LContext::instruction_AllocBuffer(const Word &w) {
  auto *pointer = dynamic_cast<LPointerObj *>(AsObject(T(w.op1)));
  const uint64_t bytes = T(w.op2);
  if (pointer == nullptr) {
    ThrowNullPointer();
    return;
  }
  if (bytes > MaxSorvathBufferBytes()) {
    ThrowIndexOutOfBounds();
    return;
  }
  auto storage = LArrayBufStorage::Make(static_cast<size_t>(bytes));
  if (auto *structure = dynamic_cast<LStructureClass *>(reinterpret_cast<LClass *>(w.imm64))) {
    const uint64_t stride = structure->GetDataSize();
    std::shared_ptr<LArrayBufStorage> image = structure->m_arrange.GetBuffer();
    if (stride != 0 && image != nullptr) {
      const uint64_t have = image->size() < stride ? image->size() : stride;
      for (uint64_t at = 0; at < bytes; at += stride) {
        const uint64_t n = bytes - at < have ? bytes - at : have;
        std::memcpy(storage->data() + at, image->data(), static_cast<size_t>(n));
      }
    }
  }
  pointer->SetPointer(storage, 0, bytes);
}

void LContext::instruction_ObjectToNumber(const Word &w) {
  LObject *object = AsObject(T(w.op1));
  uint64_t &result = T(w.op2);
  if (w.opcode == opObjectToDouble) {
    double v = 0;
    if (object != nullptr) object->AsDouble(v);
    if (!m_bRaised) result = W(v);
    return;
  }
  int64_t v = 0;
  if (object != nullptr) object->AsInteger(v);
  if (!m_bRaised) result = static_cast<uint64_t>(v);
}

void LContext::instruction_CloneObject(const Word &w) {
  LObject *object = AsObject(static_cast<uint64_t>(w.imm64));
  LObjPtr clone = LObjPtr::Adopt(object != nullptr ? object->Clone() : nullptr);
  // A copy the heap total refused has raised already, the stack now the handler's: pushed, it
  // would stand in the place of the caught exception.
  if (m_bRaised) return;
  Push(AsWord(clone.Get()));
  clone.Detach();
}

void LContext::instruction_CastObject(const Word &w) {
  uint64_t r = T(w.op1);
  auto *target = reinterpret_cast<LClass *>(w.imm64);
  if (r != 0 && target != nullptr) {
    r = AsWord(AsObject(r)->CastClassTo(target));
    if (m_bRaised) {
      LObject *made = AsObject(r);
      LObject::ReleaseRef(&made);
      return;
    }
  }
  Pop(w.imm32);
  Push(r);
}

void LContext::instruction_ExchangeLocal(const Word &w) {
  const uint8_t k = Kind(w.op3);
  uint64_t &local = L(w.imm64);
  uint64_t &top = T(w.op1);
  const uint64_t old = s_pfnLoadValue[k](&local);
  local = s_pfnSlotToStorage[k](&top);
  top = old;
  Pop(w.imm32);
}

void LContext::instruction_BinaryOperator(const Word &w) {
  const uint64_t left = T(w.op1);
  const uint64_t right = T(w.op2);
  auto fn = reinterpret_cast<LBinaryOperatorFunction>(w.imm64);
  const InlineOperators &ops = Inlined();
  uint64_t r;
  if (fn == ops.lAdd) {
    r = left + right;
  } else if (fn == ops.lSub) {
    r = left - right;
  } else if (fn == ops.lLt) {
    r = S(left) < S(right);
  } else if (fn == ops.lMul) {
    r = left * right;
  } else if (fn == ops.lLe) {
    r = S(left) <= S(right);
  } else if (fn == ops.lGt) {
    r = S(left) > S(right);
  } else if (fn == ops.lGe) {
    r = S(left) >= S(right);
  } else if (fn == ops.lEq) {
    r = left == right;
  } else if (fn == ops.lNe) {
    r = left != right;
  } else if (fn == ops.lAnd) {
    r = left & right;
  } else if (fn == ops.lOr) {
    r = left | right;
  } else if (fn == ops.lXor) {
    r = left ^ right;
  } else if (fn == ops.lShl) {
    r = left << (right & 63);
  } else if (fn == ops.dAdd) {
    r = W(D(left) + D(right));
  } else if (fn == ops.dSub) {
    r = W(D(left) - D(right));
  } else if (fn == ops.dMul) {
    r = W(D(left) * D(right));
  } else if (fn == ops.dDiv) {
    r = W(D(left) / D(right));
  } else if (fn == ops.dLt) {
    r = D(left) < D(right);
  } else if (fn == ops.dLe) {
    r = D(left) <= D(right);
  } else if (fn == ops.dGt) {
    r = D(left) > D(right);
  } else if (fn == ops.dGe) {
    r = D(left) >= D(right);
  } else {
    instruction_OperatorCall(w);
    return;
  }
  Pop(w.imm32);
  Push(r);
  m_nOperatorData = 0;
}

namespace {
// The joins' handlers, read once: every operator call compares its handler with them.
const TextJoinOperators g_textJoins = TextJoins();
}  // namespace

void LContext::instruction_OperatorCall(const Word &w) {
  auto fn = reinterpret_cast<LBinaryOperatorFunction>(w.imm64);
  if (fn == nullptr) {
    ThrowNullPointer();
    return;
  }
  if ((fn == g_textJoins.text || fn == g_textJoins.integer) &&
      m_spStack->m_iHoldChain >= static_cast<int64_t>(m_spStack->m_nTop) - w.imm32 &&
      JoinIntoTemporary(w, fn == g_textJoins.integer)) {
    return;
  }
  const uint64_t r = fn(T(w.op1), T(w.op2), m_nOperatorData);
  if (m_bRaised) return;
  Pop(w.imm32);
  Push(r);
  m_nOperatorData = 0;
}

// `a + b + c`, `s + n + ";"`: a left String made by the join before it, which only the popped
// operands' pair holds, takes the right side's units in place of a new String and the old one's
// release. Anything else (a String a variable, an element or another thread may see, a right
// side not a String, a long text) goes the general way.
bool LContext::JoinIntoTemporary(const Word &w, bool integer) {
  LStackBuffer &stack = *m_spStack;
  const uint64_t top = stack.m_nTop;
  const int32_t popped = w.imm32;
  if (popped <= 0 || static_cast<uint64_t>(popped) > top || w.op1 >= top || w.op2 >= top) return false;
  const auto k = static_cast<int64_t>(top) - popped;
  const auto leftAt = static_cast<int64_t>(top - 1 - w.op1);
  if (leftAt < k || stack.m_iHoldChain < leftAt) return false;
  uint64_t *words = stack.m_pWords;
  // Its one count is to be the pair's the pop lets go of: the slot is linked above the new top.
  for (int64_t at = stack.m_iHoldChain; at != leftAt;) {
    if (at < leftAt || static_cast<uint64_t>(at) + 1 >= stack.m_nCapacity) return false;
    const auto next = static_cast<int64_t>(words[at + 1]);
    // Links only go down; a link that does not would loop.
    if (next >= at) return false;
    at = next;
  }
  auto *left = reinterpret_cast<LObject *>(words[leftAt]);
  if (left == nullptr || left->GetRefCount() != 1 || typeid(*left) != typeid(LStringObj)) return false;
  char32_t digits[LStringObj::kIntegerDigitsRoom];
  const char32_t *units;
  size_t count;
  const uint64_t rightWord = words[top - 1 - w.op2];
  if (integer) {
    units = LStringObj::IntegerDigits(static_cast<int64_t>(rightWord), std::end(digits));
    count = static_cast<size_t>(std::end(digits) - units);
  } else {
    auto *right = reinterpret_cast<LObject *>(rightWord);
    if (right == nullptr || right == left || typeid(*right) != typeid(LStringObj)) return false;
    const std::u32string &tail = static_cast<const LStringObj *>(right)->GetString().Text();
    units = tail.data();
    count = tail.size();
  }
  // Only on the home thread while nothing is shared: no other thread can reach the String.
  if (!LObjectSharing::BeginPlainAtHome()) return false;
  LObjectSharing::EndPlain();
  if (!static_cast<LStringObj *>(left)->AppendInPlace(units, count)) return false;
  if (m_bRaised) return true;  // the charge refused, as the new String's would have been
  words[leftAt] = 0;  // the pair's count is the result's now
  Pop(popped);
  Push(reinterpret_cast<uint64_t>(left));
  m_nOperatorData = 0;
  return true;
}

bool LContext::IsInlinedOperator(uint64_t function) {
  const InlineOperators &ops = Inlined();
  const LBinaryOperatorFunction inlined[] = {ops.lAdd, ops.lSub, ops.lLt, ops.lMul, ops.lLe, ops.lGt, ops.lGe,
                                             ops.lEq,  ops.lNe,  ops.lAnd, ops.lOr, ops.lXor, ops.lShl, ops.dAdd,
                                             ops.dSub, ops.dMul, ops.dDiv, ops.dLt, ops.dLe, ops.dGt, ops.dGe};
  for (LBinaryOperatorFunction each : inlined) {
    if (reinterpret_cast<uint64_t>(each) == function) return true;
  }
  return false;
}

int PlainContainerKindAsked(const LObject *object) {
  PlainContainerTables &kept = g_plainContainerTables;
  uintptr_t table;
  std::memcpy(&table, static_cast<const void *>(object), sizeof table);
  const std::type_info &type = typeid(*object);
  if (type == typeid(LGenericObj)) {
    kept.generic.store(table, std::memory_order_relaxed);
    return 2;
  }
  if (type == typeid(LArrayObj)) {
    kept.array.store(table, std::memory_order_relaxed);
    return 1;
  }
  if (type == typeid(LMapObj)) {
    kept.map.store(table, std::memory_order_relaxed);
    return 2;
  }
  kept.other.store(table, std::memory_order_relaxed);
  return 0;
}

// An element of an Array by its index on the home thread, the usual read, without the registers
// and frame the other ways take: a call in it would make it save them each time.
bool LContext::GetPlainElementInPlace(const Word &w, int how) {
  if (how != 0) return GetPlainElementOutOfLine(w, how);
  LStackBuffer &stack = *m_spStack;
  const uint64_t top = stack.m_nTop;
  const int32_t popped = w.imm32;
  if (popped <= 0 || static_cast<uint64_t>(popped) > top || w.op1 >= top || w.op2 >= top) {
    return popped == 0 ? GetPlainElementKeptInPlace(w) : GetPlainElementOutOfLine(w, how);
  }
  uint64_t *words = stack.m_pWords;
  auto *object = reinterpret_cast<LObject *>(words[top - 1 - w.op1]);
  const auto k = static_cast<int64_t>(top) - popped;
  if (object == nullptr || stack.m_iHoldChain >= k || (!m_vecPins.empty() && m_vecPins.back().frame > k) ||
      PlainContainerKindKept(object) <= 0 || !LObjectSharing::BeginPlainAtHome()) {
    return GetPlainElementOutOfLine(w, how);
  }
  LObject *element = static_cast<LArrayObj *>(object)->GetElementInPlainStep(words[top - 1 - w.op2]);
  LObjectSharing::EndPlain();
  if (stack.m_iFrameEnd > k) stack.m_iFrameEnd = k;
  words[k] = reinterpret_cast<uint64_t>(element);
  stack.m_nTop = static_cast<uint64_t>(k) + 1;
  return true;
}

// The same read where the container and the index stay in the frame (`names[k]` of a global
// or a local by a local), the element pushed above them: nothing popped, nothing let go of.
bool LContext::GetPlainElementKeptInPlace(const Word &w) {
  LStackBuffer &stack = *m_spStack;
  const uint64_t top = stack.m_nTop;
  if (w.op1 >= top || w.op2 >= top || top + 1 > stack.m_nCapacity) return GetPlainElementOutOfLine(w, 0);
  uint64_t *words = stack.m_pWords;
  auto *object = reinterpret_cast<LObject *>(words[top - 1 - w.op1]);
  if (object == nullptr || PlainContainerKindKept(object) <= 0 || !LObjectSharing::BeginPlainAtHome()) {
    return GetPlainElementOutOfLine(w, 0);
  }
  LObject *element = static_cast<LArrayObj *>(object)->GetElementInPlainStep(words[top - 1 - w.op2]);
  LObjectSharing::EndPlain();
  words[top] = reinterpret_cast<uint64_t>(element);
  stack.m_nTop = top + 1;
  return true;
}

bool LContext::GetPlainElementOutOfLine(const Word &w, int how) {
  LStackBuffer &stack = *m_spStack;
  const uint64_t top = stack.m_nTop;
  const int32_t popped = w.imm32;
  if (popped < 0 || static_cast<uint64_t>(popped) > top || w.op1 >= top || w.op2 >= top) return false;
  uint64_t *words = stack.m_pWords;
  auto *object = reinterpret_cast<LObject *>(words[top - 1 - w.op1]);
  if (object == nullptr) return false;
  const auto k = static_cast<int64_t>(top) - popped;
  if (popped == 0) {
    // The container and key stay (a compound store's): a push the stack has room for.
    if (top + 1 > stack.m_nCapacity) return false;
  } else if (stack.m_iHoldChain >= k || (!m_vecPins.empty() && m_vecPins.back().frame > k)) {
    // As Pop finds it when it lets go of nothing: no pair linked, no pin above the new top.
    return false;
  }
  const uint64_t key = words[top - 1 - w.op2];
  LObject *element;
  const int kind = PlainContainerKind(object);
  if (how == 0) {
    if (kind == 0) return false;
    element = static_cast<LArrayObj *>(object)->LArrayObj::GetElementAt(key);
  } else {
    auto *name = reinterpret_cast<LObject *>(key);
    if (kind != 2 || name == nullptr || !IsExactly<LStringObj>(name)) return false;
    element = static_cast<LMapObj *>(object)->GetElementNamed(KeyUnits(name));
  }
  if (popped != 0 && stack.m_iFrameEnd > k) stack.m_iFrameEnd = k;
  words[k] = reinterpret_cast<uint64_t>(element);
  stack.m_nTop = static_cast<uint64_t>(k) + 1;
  return true;
}

void LContext::instruction_GetElement(const Word &w, int how) {
  if (how != 2 && GetPlainElementInPlace(w, how)) return;
  LObject *object = AsObject(T(w.op1));
  const uint64_t key = T(w.op2);
  if (object == nullptr || (how == 1 && key == 0)) {
    ThrowNullPointer();
    return;
  }
  LObjPtr r;
  if (how == 0) {
    r = LObjPtr::Adopt(object->GetElementAt(key));
  } else if (how == 1 && PlainContainerKind(object) == 2 && IsExactly<LStringObj>(AsObject(key))) {
    r = LObjPtr::Adopt(static_cast<LMapObj *>(object)->GetElementNamed(KeyUnits(AsObject(key))));
  } else if (how == 1) {
    std::optional<LString> scratch;
    const char32_t *name = NameText(AsObject(key), scratch);
    if (m_bRaised) return;
    r = LObjPtr::Adopt(object->GetElementAs(name));
  } else {
    LString name;
    const char32_t *found = object->GetElementNameAt(name, key);
    if (found != nullptr && found != name.c_str()) name = LString(found);
    if (found == nullptr) name = LString();
    if (m_bRaised) return;
    r = LObjPtr::Adopt(new LStringObj(m_pVM->m_pStringClass, std::move(name)));
  }
  if (m_bRaised) return;
  Pop(w.imm32);
  Push(AsWord(r.Get()));
  r.Detach();
}

void LContext::instruction_SetElement(const Word &w, bool byName) {
  LObject *object = AsObject(T(w.op1));
  const uint64_t key = T(w.op2);
  LObject *value = AsObject(T(w.op3));
  if (object == nullptr || (byName && key == 0)) {
    ThrowNullPointer();
    return;
  }
  if (value != nullptr) value->AddRef();
  LObject *back;
  if (byName && PlainContainerKind(object) == 2 && IsExactly<LStringObj>(AsObject(key))) {
    back = static_cast<LMapObj *>(object)->SetElementNamed(KeyUnits(AsObject(key)), value);
  } else if (byName) {
    std::optional<LString> scratch;
    back = object->SetElementAs(NameText(AsObject(key), scratch), value);
  } else {
    back = object->SetElementAt(key, value);
  }
  LObject::ReleaseRef(&back);
  if (m_bRaised) return;
  Pop(w.imm32);
}

}  // namespace Sorvath
