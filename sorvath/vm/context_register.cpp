// The register form's run loop. What translation proved (operand places, the stack top and the
// frame end, jump targets, frame arrays inside the frame) is not checked again; what a run can
// change is checked where it can change: the stack's room, object pairs and pins, the break
// flag and the jump budget at every jump, the value register's kind, element indexes, and the
// function objects a call reaches. Anything else goes back to the words at its own place, with
// the stack as the words would have left it, and the words raise what there is to raise.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <typeinfo>

#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/objects/l_map_obj.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_spin_lock.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/objects/object_sharing.h"
#include "sorvath/vm/exact_class.h"
#include "sorvath/vm/global_base_cache.h"
#include "sorvath/vm/in_place_natives.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/member_address.h"
#include "sorvath/vm/plain_container.h"
#include "sorvath/vm/register_code.h"
#include "sorvath/vm/word_fusion.h"

namespace Sorvath {

namespace {

double D(uint64_t w) { return std::bit_cast<double>(w); }
uint64_t W(double d) { return std::bit_cast<uint64_t>(d); }
int64_t S(uint64_t w) { return static_cast<int64_t>(w); }
// An int's word: the low 32 bits, sign-extended.
uint64_t I(uint64_t w) { return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(w))); }

bool PlainWordKind(uint8_t k) { return k >= 7 && k != 9; }

// regConvert's conversion, as the words make it; out of the run loop, whose registers it would
// otherwise share.
#if defined(__GNUC__)
[[gnu::noinline]]
#endif
uint64_t ConvertedNumber(int32_t how, uint64_t v) {
  if (how == kConvertDoubleToLong) return static_cast<uint64_t>(DoubleToInt64(D(v)));
  if (how == kConvertDoubleToULong) return DoubleToUInt64(D(v));
  return W(static_cast<double>(v));
}

// A value of the kind at its place, read or written: a 64-bit kind as the word itself, without
// the kind's function. An aligned word is a relaxed atomic, as the kinds' functions read and
// write it (another script thread may share the field; a plain move on x86-64).
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline uint64_t LoadKindAt(uint8_t kind, const uint8_t *address) {
  if (!PlainWordKind(kind)) return LContext::s_pfnLoadValue[kind](address);
  if (reinterpret_cast<uintptr_t>(address) % 8 == 0) [[likely]] {
    return std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t *>(const_cast<uint8_t *>(address)))
        .load(std::memory_order_relaxed);
  }
  uint64_t value;
  std::memcpy(&value, address, 8);
  return value;
}

#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline void StoreKindAt(uint8_t kind, uint8_t *address, uint64_t value) {
  if (!PlainWordKind(kind)) {
    LContext::s_pfnStoreValue[kind](address, &value);
  } else if (reinterpret_cast<uintptr_t>(address) % 8 == 0) [[likely]] {
    std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t *>(address)).store(value, std::memory_order_relaxed);
  } else {
    std::memcpy(address, &value, 8);
  }
}

// Whether the object is a pointer itself (a subclass answers for its buffer in its own way).
inline bool IsPlainPointerObject(const LObject *object) { return IsExactly<LPointerObj>(object); }

// A frame's locals cleared: most frames have a few, stored one by one without a loop's count.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void ClearLocals(uint64_t *locals, int32_t count) {
  if (count <= 0) return;
  locals[0] = 0;
  if (count == 1) return;
  locals[1] = 0;
  if (count == 2) return;
  locals[2] = 0;
  if (count == 3) return;
  locals[3] = 0;
  for (int32_t k = 4; k < count; ++k) locals[k] = 0;
}

// The value register's type made the plain `kind`; written only where it differs, as the calls
// of a loop give the same kind each time.
inline void MakePlainType(LType &type, uint8_t kind) {
  if (type.m_type != kind || type.m_accMod != 0 || type.m_pClass != nullptr || type.m_pAlias ||
      type.m_pComment != nullptr) {
    type = LType(kind);
  }
}

// The value register's object let go of where another holder outlives it (no finaliser runs in
// the form): false, with the register as it was, where that hold may be the last.
inline bool LetGoOfResultObject(LValue &result) {
  LObject *held = result.m_pObject.Get();
  if (held == nullptr) return true;
  if (!held->ReleaseShared()) return false;
  result.m_pObject.Detach();
  return true;
}

// The value register made the object result `object` (counted), as LoadResult makes it: false,
// with the register as it was, where its former object's release may be the last.
inline bool CountResultObject(LValue &result, LObject *object) {
  if (object != nullptr) object->AddRef();
  LObject *held = result.m_pObject.Get();
  if (held != nullptr && !held->ReleaseShared()) {
    if (object != nullptr) object->ReleaseShared();  // the frame still holds it
    return false;
  }
  result.m_pObject.Detach();
  result.m_pObject = LObjPtr::Adopt(object);
  result.m_value = reinterpret_cast<uintptr_t>(object);
  LClass *cls = object != nullptr ? object->GetClass() : nullptr;
  LType &type = result.m_type;
  if (type.m_type != LType::typeObject || type.m_accMod != 0 || type.m_pClass != cls || type.m_pAlias ||
      type.m_pComment != nullptr) {
    type = LType(LType::typeObject, 0, cls);
  }
  return true;
}

// A callee whose frame entry reads its first argument and goes straight on, without a jump, to
// a return of that argument or of one operator of it (with itself or a constant) that pops
// nothing: its return operation, or null. Such a call leaves nothing behind that anyone reads
// but the value register, so a call that may stop nowhere in between does it without the frame.
const RegisterOp *LeafReturn(const RegisterOp &enter) {
  if (enter.code != regEnter || enter.c != 1 || enter.jumps0 != 0 || enter.to0 == nullptr) return nullptr;
  const RegisterOp &r = *enter.to0;
  if (r.code != regReturn || r.imm != 0 || r.c != 0) return nullptr;
  if (r.preOp == 0) return r.a == enter.dst ? &r : nullptr;
  const bool operands = r.preA == enter.dst && (r.preImmediate != 0 || r.preB == enter.dst);
  const bool value = r.a == r.preDst || (r.a == enter.dst && r.preDst != enter.dst);
  return operands && value ? &r : nullptr;
}

// Whether a run may enter `at` with the hold chain as it is: nothing linked at or above its
// floor, which a pop of the form would drop unreleased; a checked pop looks at that itself.
inline bool LinksBelowFloor(const LStackBuffer &stack, int64_t base, const RegisterOp &at) {
  return stack.m_iHoldChain < base + at.floor || at.code == regCheckedPop;
}

// The pair at the head of the hold chain given back where another holder keeps its object (or
// it holds none): its count taken back and its link cleared. False, and nothing changed, where
// the chain does not go on below it or this was the object's last holder (left to the pop).
[[gnu::always_inline]] inline bool ReleaseLinkedPair(LStackBuffer &stack, int64_t pair) {
  uint64_t *w = stack.m_pWords;
  const auto next = static_cast<int64_t>(w[pair + 1]);
  auto *object = reinterpret_cast<LObject *>(w[pair]);
  if (next >= pair || (object != nullptr && !object->ReleaseShared())) return false;
  stack.m_iHoldChain = next;
  w[pair + 1] = 0;
  return true;
}

// A call's counted receiver pair (`line.size()` on a global) that the words after the call drop
// without reading it, given back at the callee's return as after a native: its count taken back
// where another holder outlives it, and its link. A last holder's release (the callee stored into
// the global) is left to the words' pop. Whether the caller's block may be entered then (a
// checked pop after the call is asked after this, as it looks at the pair itself).
[[gnu::noinline]] bool GiveBackCallPair(LStackBuffer &stack, int64_t pair, const RegisterOp &at, int64_t base) {
  if (!ReleaseLinkedPair(stack, pair)) return false;
  return LinksBelowFloor(stack, base, at);
}

// A checked pop's pair right below what it popped (a call's receiver below its text
// arguments), and any pair linked among the places below the new top that the words behind drop
// plainly (an earlier call's receiver below its result), each given back as after the call where
// another holder outlives it. Whether nothing is linked at or above the pop's floor then.
void GiveBackPlainPairs(LStackBuffer &stack, int64_t top, uint32_t places);

[[gnu::noinline]] bool GaveBackPoppedPair(LStackBuffer &stack, const RegisterOp &pop, int64_t base) {
  const int64_t pair = base + pop.b - 1;
  if (pop.b != 0 && stack.m_iHoldChain == pair) {
    if (GiveBackCallPair(stack, pair, pop, base) && stack.m_iHoldChain < base + pop.floor) return true;
    if (stack.m_iHoldChain == pair) return false;  // its object's last holder: the words' pop
  }
  if (pop.b2 == 0) return false;
  GiveBackPlainPairs(stack, base + pop.depth - pop.imm, static_cast<uint32_t>(pop.b2));
  return stack.m_iHoldChain < base + pop.floor;
}

// After a native's call: the pairs linked at the places below `top` that `places` marks (bit k,
// the place k + 1 below), which the words behind drop plainly (a global receiver below an
// argument's pair, `backOrders.add(it.name)`), given back from the newest while another holder
// keeps each object; a last holder is left to the words' pop.
[[gnu::noinline]] void GiveBackPlainPairs(LStackBuffer &stack, int64_t top, uint32_t places) {
  for (;;) {
    const int64_t pair = stack.m_iHoldChain;
    const int64_t k = top - 1 - pair;
    if (pair < 0 || k < 0 || k >= kPlainPairPlaces || ((places >> k) & 1u) == 0 ||
        static_cast<uint64_t>(pair) + 1 >= stack.m_nCapacity) {
      return;
    }
    if (!ReleaseLinkedPair(stack, pair)) return;
  }
}

// The same, looked up: only a call marked so has a pair behind it.
[[gnu::always_inline]] inline bool GaveBackCallPair(LStackBuffer &stack, int64_t base, const LRegisterCode &form,
                                                    const RegisterOp &at) {
  const auto index = static_cast<size_t>(&at - form.m_vecOps.data());
  if (index >= form.m_vecReturnPairs.size() || form.m_vecReturnPairs[index] == 0) return false;
  const int64_t pair = base + form.m_vecReturnPairs[index] - 1;
  return stack.m_iHoldChain == pair && GiveBackCallPair(stack, pair, at, base);
}

// The same for the places a call marks (a receiver below a global argument's pair,
// `stall.sell(product, q)`): whether the block after the call may be entered then.
[[gnu::noinline]] bool GaveBackReturnPlaces(LStackBuffer &stack, int64_t base, const LRegisterCode &form,
                                            const RegisterOp &at) {
  const auto index = static_cast<size_t>(&at - form.m_vecOps.data());
  if (index >= form.m_vecReturnPlaces.size() || form.m_vecReturnPlaces[index] == 0) return false;
  GiveBackPlainPairs(stack, base + at.depth, static_cast<uint32_t>(form.m_vecReturnPlaces[index]));
  return LinksBelowFloor(stack, base, at);
}

}  // namespace

// A native's twin called on the call's words where they lie (see in_place_natives.h): it reads
// them and runs nothing, so the run goes on at the call's continuation where that may be entered
// with the stack as the call leaves it. The value register's former object is let go of where
// another holder outlives it, and a receiver pair the words drop plainly after the call is
// given back as after the native. 0, with nothing changed, where the native must run; 1 where
// the run goes on at the continuation; 2 where it stops behind the call.
namespace {

// Whether a return's step that may have run a finaliser left the run as the form had it: nothing
// raised or stopped, the stack, the code and the frame where they were.
bool WentOnAtResult(const LContext &context, const LStackBuffer &stack, const uint64_t *words,
                    const LCodeBuffer *running, int64_t fp, const RegisterOp &op) {
  return !context.m_bRaised && context.m_nState == 1 && stack.m_pWords == words && context.m_pCodeBuf == running &&
         stack.m_iFrameBase == fp && context.m_ip == static_cast<int64_t>(op.hereWord) &&
         !context.m_bBreak.load(std::memory_order_relaxed);
}

// The tables of the two number classes, found by their first conversion.
std::atomic<uintptr_t> g_integerTable{0};
std::atomic<uintptr_t> g_doubleTable{0};

// 1 for an Integer, 2 for a Double, 0 for any other object: asked of its type, the table kept.
[[gnu::noinline]] int NumberKindAsked(const LObject *object, uintptr_t table) {
  const std::type_info &type = typeid(*object);
  if (type == typeid(LIntegerObj)) {
    g_integerTable.store(table, std::memory_order_relaxed);
    return 1;
  }
  if (type == typeid(LDoubleObj)) {
    g_doubleTable.store(table, std::memory_order_relaxed);
    return 2;
  }
  return 0;
}

[[gnu::always_inline]] inline int NumberKind(const LObject *object) {
  uintptr_t table;
  std::memcpy(&table, static_cast<const void *>(object), sizeof table);
  if (table == g_integerTable.load(std::memory_order_relaxed)) return 1;
  if (table == g_doubleTable.load(std::memory_order_relaxed)) return 2;
  return NumberKindAsked(object, table);
}

// A number object's value as the conversion word leaves it (`(long) seen` of a Map's count),
// read in line for the two number classes themselves, whose reads run nothing and raise
// nothing; null reads as zero, as in the word. False for any other object, nothing written.
[[gnu::always_inline]] inline bool ReadNumberInLine(uint64_t from, bool toDouble, uint64_t &to) {
  auto *object = reinterpret_cast<LObject *>(from);
  if (object == nullptr) {
    to = 0;
    return true;
  }
  switch (NumberKind(object)) {
    case 1: {
      const int64_t value = static_cast<LIntegerObj *>(object)->m_value;
      to = toDouble ? std::bit_cast<uint64_t>(static_cast<double>(value)) : static_cast<uint64_t>(value);
      return true;
    }
    case 2: {
      const double value = static_cast<LDoubleObj *>(object)->m_value;
      to = toDouble ? std::bit_cast<uint64_t>(value) : static_cast<uint64_t>(DoubleToInt64(value));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// The stack as the words have it at the result's word, so that a finaliser runs above it.
[[gnu::noinline]] bool LContext::ResultMadeAtReturn(const RegisterOp &op, int64_t fp, bool toObject) {
  LStackBuffer &stack = *m_spStack;
  const uint64_t *words = stack.m_pWords;
  const LCodeBuffer *running = m_pCodeBuf;
  UnparkPin();
  stack.m_nTop = static_cast<uint64_t>(fp + op.hereDepth);
  stack.m_iFrameEnd = fp + op.hereFrameEnd;
  m_ip = op.hereWord;
  if (toObject) {
    // The register's former object may have no other holder (a result dropped unread).
    auto *object = reinterpret_cast<LObject *>(words[fp + op.a]);
    m_valResult = LValue(LType(LType::typeObject, 0, object != nullptr ? object->GetClass() : nullptr), object);
  } else {
    m_valResult = LValue();
  }
  if (WentOnAtResult(*this, stack, words, running, fp, op)) return true;
  // The words go on at the result's word, its value on the top where they read it.
  if (stack.m_iFrameBase == fp && op.d2 != 0) stack.m_pWords[fp + op.d2 - 1] = stack.m_pWords[fp + op.a];
  return false;
}

// A last holder among what the frame drops (`Node n = head; head = n.next; return n.job;`): let go
// of as the words' pops let go of it, the result already in the value register.
[[gnu::noinline]] bool LContext::FrameLetGoOfAtReturn(const RegisterOp &op, int64_t fp, int64_t top) {
  LStackBuffer &stack = *m_spStack;
  const uint64_t *words = stack.m_pWords;
  const LCodeBuffer *running = m_pCodeBuf;
  UnparkPin();
  stack.m_nTop = static_cast<uint64_t>(fp + op.hereDepth);
  stack.m_iFrameEnd = fp + op.hereFrameEnd;
  m_ip = op.hereWord;
  UnwindTo(top);
  if (WentOnAtResult(*this, stack, words, running, fp, op)) return true;
  // What was let go of was cleared: an object result's place gets the object back for the
  // words' LoadResult (its count now the register's, and no link left to release it twice).
  if (stack.m_iFrameBase == fp) {
    uint64_t *now = stack.m_pWords + fp;
    if (op.c == kReturnObjectResult) now[op.a] = m_valResult.m_value;
    if (op.d2 != 0) now[op.d2 - 1] = now[op.a];
    stack.m_iFrameEnd = fp + op.hereFrameEnd;
  }
  return false;
}

[[gnu::noinline]] int LContext::CalledInPlace(LStackBuffer &stack, const LFunctionObj &function, const RegisterOp &op,
                                               int64_t fp, int &resultKind) {
  const int64_t at = stack.m_iArgBase;
  const int64_t end = fp + op.hereDepth;
  const RegisterOp &to = *op.to0;
  if (at < 0 || at >= end || to.depth != op.hereDepth || to.frameEnd != op.hereFrameEnd) return 0;
  // A global receiver (a top-level Array's length in a top-level loop) is taken where the words
  // behind drop its pair plainly and it is counted and linked, as the native's call leaves it.
  if (op.d2 != 0 && stack.m_iHoldChain != fp + op.d2 - 1) return 0;
  uint64_t *w = stack.m_pWords;
  int64_t value;
  if (!function.m_pfnInPlace(w + at, static_cast<uint64_t>(end - at), value)) return 0;
  if (resultKind != LType::typeInt64) {
    if (!LetGoOfResultObject(m_valResult)) return 0;
    MakePlainType(m_valResult.m_type, LType::typeInt64);
    resultKind = LType::typeInt64;
  }
  m_valResult.m_value = static_cast<uint64_t>(value);
  if ((op.c & kCallReceiverPairDroppedPlainly) != 0 && stack.m_iHoldChain == fp + op.b - 1) {
    const int64_t pair = fp + op.b - 1;
    ReleaseLinkedPair(stack, pair);
  }
  // A global receiver's counted pair, which the words behind drop plainly: given back the same
  // way (a last holder's release, which cannot come from the twin, would be left to the pop).
  if (op.d2 != 0 && stack.m_iHoldChain == fp + op.d2 - 1) ReleaseLinkedPair(stack, fp + op.d2 - 1);
  // The continuation's own entry check, but for what the run holds already (its frame's room).
  return LinksBelowFloor(stack, fp, to) ? 1 : 2;
}

// Its form is looked up again rather than handed over: a shape passed from the run loop made
// the compiler keep more of the loop's values around the call.
[[gnu::noinline]] int LContext::GetterInPlace(LStackBuffer &stack, const LFunctionObj &function, const RegisterOp &op,
                                            int64_t fp, int &resultKind) {
  // The call's memo checked the entry against the code's size, which every form of the code has.
  const LRegisterCode *form = function.m_spCode->RegisterForm();
  if (form == nullptr || !form->m_getter.valid ||
      form->m_vecEntries[static_cast<size_t>(function.m_iEntry)] != form->m_nGetterEnter) {
    return 0;
  }
  const GetterShape &g = form->m_getter;
  const int64_t calleeTop = form->m_nTop;
  // What the frame's entry, the member's read and the return would check: the frame's room (an
  // overflow raises in the words), pointers to the stack, the value register, the receiver and
  // its data; the block after the call as the return would enter it. The caller's pins stay as
  // they are (the return lets go only of the callee's own, and a getter makes none).
  const RegisterOp &to = *op.to0;
  const int64_t calleeFp = fp + op.hereDepth + 4;
  if (static_cast<uint64_t>(calleeFp + calleeTop) > stack.m_nCapacity || stack.HasLinks() ||
      (g.resultKind != resultKind && m_valResult.m_pObject) || to.depth != op.hereDepth ||
      to.frameEnd != op.hereFrameEnd) {
    return 0;
  }
  uint64_t *w = stack.m_pWords;
  const int64_t base = stack.m_iArgBase;
  const int64_t at = base + g.receiverAt;
  auto *receiver = at >= 0 && at < calleeFp + g.receiverBound ? reinterpret_cast<LObject *>(w[at]) : nullptr;
  // A null receiver raises in the callee's words.
  if (receiver == nullptr) return 0;
  uint64_t member[2] = {0, 0};
  // The usual receiver, an object whose data no pointer has reached, read here; any other
  // through the members' own look-up.
  const LArrayBufStorage *data = nullptr;
  if (&typeid(*receiver) == &typeid(LGenericObj) &&
      static_cast<LGenericObj *>(receiver)->m_pBufPointer.load(std::memory_order_acquire) == nullptr) {
    data = static_cast<LGenericObj *>(receiver)->m_pBuf.get();
  }
  if (data != nullptr) {
    const uint64_t size = data->size();
    const auto at0 = static_cast<uint64_t>(g.offset[0]);
    const uint64_t bytes0 = s_nPrimitiveSize[g.memberKind[0]];
    if (bytes0 > size || at0 > size - bytes0) return 0;
    member[0] = LoadKindAt(g.memberKind[0], data->data() + at0);
    if (g.members > 1) {
      const auto at1 = static_cast<uint64_t>(g.offset[1]);
      const uint64_t bytes1 = s_nPrimitiveSize[g.memberKind[1]];
      if (bytes1 > size || at1 > size - bytes1) return 0;
      member[1] = LoadKindAt(g.memberKind[1], data->data() + at1);
    }
  } else if (!ReadMembersInPlace(receiver, g.offset, g.memberKind, g.members, member)) {
    return 0;
  }
  uint64_t argument = 0;
  if (g.argumentAt >= 0) {
    const int64_t from = base + g.argumentAt;
    argument = from >= 0 && from < calleeFp + g.argumentBound ? w[from] : 0;
  }
  uint64_t first = 0;
  const auto source = [&](uint8_t s) {
    switch (s) {
      case GetterShape::kMember: return member[0];
      case GetterShape::kSecondMember: return member[1];
      case GetterShape::kArgument: return argument;
      case GetterShape::kFirst: return first;
      default: return static_cast<uint64_t>(g.constant);
    }
  };
  if (g.firstOp != 0) {
    const uint64_t right =
        g.firstRight == GetterShape::kConstant ? static_cast<uint64_t>(g.firstConstant) : source(g.firstRight);
    first = ApplyFusedOperation(g.firstOp, source(g.firstLeft), right);
  }
  const uint64_t result = g.preOp != 0 ? ApplyFusedOperation(g.preOp, source(g.left), source(g.right)) : 0;
  if (g.resultKind != resultKind) {
    MakePlainType(m_valResult.m_type, g.resultKind);
    resultKind = g.resultKind;
  }
  m_valResult.m_value = g.returned == GetterShape::kOperator ? result : source(g.returned);
  m_bRaised = false;
  // The stack as the return leaves it, which the words in place behind it start from.
  stack.m_nTop = static_cast<uint64_t>(fp + op.hereDepth);
  stack.m_iFrameEnd = fp + op.hereFrameEnd;
  // The call's counted pair (a global receiver's) that the words behind drop plainly, given back
  // as the return gives it back where another holder keeps the object; else the words go on
  // behind the call.
  const int32_t place = (op.c & kCallReceiverPairDroppedPlainly) != 0 ? op.b
                        : (op.c & kCallPairDroppedPlainly) != 0       ? op.d2
                                                                      : 0;
  const int64_t pair = fp + place - 1;
  if (place != 0 && stack.m_iHoldChain == pair) {
    ReleaseLinkedPair(stack, pair);
  }
  return LinksBelowFloor(stack, fp, to) ? 1 : 2;
}

// The operations in the order of FusedOperation, from fusedLongAdd.
#define SORVATH_REGISTER_OPERATIONS(X)                                                        \
  X(LongAdd, a + b)                                                                           \
  X(LongSub, a - b)                                                                           \
  X(LongMul, a * b)                                                                           \
  X(LongAnd, a & b)                                                                           \
  X(LongOr, a | b)                                                                            \
  X(LongXor, a ^ b)                                                                           \
  X(LongShl, a << (b & 63))                                                                   \
  X(LongShr, static_cast<uint64_t>(S(a) >> (b & 63)))                                       \
  X(DoubleAdd, W(D(a) + D(b)))                                                                \
  X(DoubleSub, W(D(a) - D(b)))                                                                \
  X(DoubleMul, W(D(a) * D(b)))                                                                \
  X(DoubleDiv, W(D(a) / D(b)))                                                                \
  X(LongLt, S(a) < S(b))                                                                      \
  X(LongLe, S(a) <= S(b))                                                                     \
  X(LongGt, S(a) > S(b))                                                                      \
  X(LongGe, S(a) >= S(b))                                                                     \
  X(LongEq, a == b)                                                                           \
  X(LongNe, a != b)                                                                           \
  X(DoubleLt, D(a) < D(b))                                                                    \
  X(DoubleLe, D(a) <= D(b))                                                                   \
  X(DoubleGt, D(a) > D(b))                                                                    \
  X(DoubleGe, D(a) >= D(b))                                                                   \
  X(LongSignCut, static_cast<uint64_t>(S(a << (b & 63)) >> (b & 63)))                         \
  X(IntAdd, I(a + b))                                                                         \
  X(IntSub, I(a - b))                                                                         \
  X(IntMul, I(a * b))                                                                         \
  X(UIntAdd, static_cast<uint32_t>(a + b))                                                    \
  X(UIntSub, static_cast<uint32_t>(a - b))                                                    \
  X(UIntMul, static_cast<uint32_t>(a * b))

static_assert(fusedOperationCount == 30 && fusedLongAdd == 1 && fusedUIntMul == 29);

#if defined(__GNUC__)
#define SORVATH_FORM_INLINE __attribute__((always_inline))
#else
#define SORVATH_FORM_INLINE
#endif

#if defined(__GNUC__) && !defined(__clang__)
// Merging the handlers' tails would bring back the single dispatch point.
__attribute__((optimize("no-crossjumping", "no-gcse")))
#endif
int LContext::RunRegisterCode(int64_t &jumpBudget) {
  if (m_nOperatorData != 0) return 0;
  LStackBuffer &stack = *m_spStack;
  const LRegisterCode *rc = m_pCodeBuf->RegisterForm();
  const RegisterOp *op = rc->m_vecOps.data() + rc->m_vecEntries[static_cast<size_t>(m_ip)];
  uint64_t *const w = stack.m_pWords;  // no operation grows the stack
  int64_t fp = stack.m_iFrameBase;
  uint64_t *f = w + fp;
  // Whether a run may go on in the form at `at`: the stack and frame end are where translation
  // put them, no object pair lies where the form may pop, and the form's slots fit.
  // In line where words run in place, which ask it at every one; a call elsewhere.
  const auto enterableHere = [this, &stack](const LRegisterCode &code, const RegisterOp &at) SORVATH_FORM_INLINE {
    const int64_t base = stack.m_iFrameBase;
    return base >= 0 && static_cast<int64_t>(stack.m_nTop) == base + at.depth &&
           stack.m_iFrameEnd == base + at.frameEnd && LinksBelowFloor(stack, base, at) &&
           static_cast<uint64_t>(base + code.m_nTop) <= stack.m_nCapacity && m_nOperatorData == 0;
  };
  const auto enterable = [&enterableHere](const LRegisterCode &code, const RegisterOp &at) {
    return enterableHere(code, at);
  };
  if (op->code != regEnter && !enterable(*rc, *op)) return 0;
  // The same after a plain count, link or element read run in place, which neither runs code nor
  // moves the stack: the frame base, the form's room and the operator data are as the run found
  // them, and only the stack, the frame end and the hold chain are looked at.
#define SORVATH_ENTERABLE_AFTER_PLAIN(at)                                                        \
  (static_cast<int64_t>(stack.m_nTop) == fp + (at).depth && stack.m_iFrameEnd == fp + (at).frameEnd && \
   LinksBelowFloor(stack, fp, (at)))
  // Whether a word run in place left the run as the words would go on from it: nothing raised
  // or stopped, the stack, the code and the frame where they were, the place behind the word.
  const auto wordWentOn = [this, &stack, w, &fp](const LCodeBuffer *running, uint32_t word) SORVATH_FORM_INLINE {
    return !m_bRaised && m_nState == 1 && stack.m_pWords == w && m_pCodeBuf == running &&
           stack.m_iFrameBase == fp && m_ip == static_cast<int64_t>(word) + 1 &&
           !m_bBreak.load(std::memory_order_relaxed);
  };
  // UnwindSharedTo(top), with nothing linked at or above top, or one pair, done in place.
  const auto releasedSharedTo = [this, &stack, w](int64_t top) SORVATH_FORM_INLINE {
    const int64_t pair = stack.m_iHoldChain;
    if (pair < top || pair < 0) return true;
    if (static_cast<uint64_t>(pair) + 1 < stack.m_nCapacity) [[likely]] {
      const auto next = static_cast<int64_t>(w[pair + 1]);
      auto *held = reinterpret_cast<LObject *>(w[pair]);
      if (next < top && next < pair) [[likely]] {
        // A pair that may be its object's last holder stops UnwindSharedTo at once as well.
        if (held != nullptr && !held->ReleaseShared()) return false;
        w[pair] = 0;
        stack.m_iHoldChain = next;
        return true;
      }
    }
    return UnwindSharedTo(top);
  };
  // A pin parked by a return of this run is let go of however the run ends.
  struct ParkedPinScope {
    LContext *context;
    ~ParkedPinScope() { context->UnparkPin(); }
  } parked{this};
  // The budget in a register: no slot store can alias it.
  int64_t budget = jumpBudget;
  // Calls made in the form during this run, innermost last, with the caller's place after each:
  // nothing but the form ran since such a call, so its return needs no checks of the caller's
  // frame. Calls past the memo's depth are only counted, and return the checked way.
  // Each keeps the caller's form, code and frame base, which its return finds again in the
  // links the call wrote: the caller's form was entered at that frame base, and the stack has
  // not moved (no operation grows it, a native that does ends the run), so its room holds.
  struct ReturnMemo {
    const RegisterOp *to;
    const LRegisterCode *form;
    const LCodeBuffer *code;
    int64_t fp;
  };
  constexpr int kCallMemo = 32;
  ReturnMemo returnTo[kCallMemo];
  int memoCalls = 0;
  int64_t unmemoCalls = 0;
  // The plain kind a return of this run last gave the value register, or -1: while it holds,
  // the register holds no object and its type is that kind (only a native changes it).
  int resultKind = -1;
  // The last function called and what its checks found: nothing changes it during the run.
  // A few of them, so that a call through a base class over objects of several classes (an
  // Array of shapes) finds each of its callees again; replaced in turn.
  struct CalleeMemo {
    const LFunctionObj *function;
    const LRegisterCode *callee;
    const RegisterOp *entry;
    const RegisterOp *leaf;
  };
  // Only the functions are cleared, which no call matches while null (a run's entry is on the
  // path of every call that leaves to the words and comes back, and most runs call nothing).
  constexpr unsigned kCalleeMemo = 4;
  CalleeMemo callees[kCalleeMemo];
  for (CalleeMemo &memo : callees) memo.function = nullptr;
  unsigned nextCallee = 0;
  // The virtual vectors a virtual call found, by the receiver's class and the vector's class:
  // a vector stays where it is while its class lives (classes live as long as the machine), and
  // its function is read from it at each call.
  struct VectorMemo {
    const LClass *receiver;
    const LClass *base;
    LVirtualFunctionTable *vector;
  };
  // Only the receivers are cleared: a virtual call's receiver has a class.
  constexpr unsigned kVectorMemo = 4;
  VectorMemo vectors[kVectorMemo];
  for (VectorMemo &memo : vectors) memo.receiver = nullptr;
  unsigned nextVector = 0;
#define SORVATH_STOP()      \
  do {                      \
    jumpBudget = budget;    \
    return 1;               \
  } while (false)

#define SORVATH_NAMES(NAME, EXPR) &&h_bin_##NAME,
#define SORVATH_NAMES_IMM(NAME, EXPR) &&h_bini_##NAME,
#define SORVATH_NAMES_BR(NAME, EXPR) &&h_br_##NAME,
#define SORVATH_NAMES_BRI(NAME, EXPR) &&h_bri_##NAME,
#define SORVATH_NAMES_STEP(NAME, EXPR) &&h_step_##NAME,
#define SORVATH_NAMES_UPD(NAME, EXPR) &&h_upd_##NAME,
#define SORVATH_NAMES_UPDI(NAME, EXPR) &&h_updi_##NAME,
#define SORVATH_NAMES_UPDB(NAME, EXPR) &&h_updb_##NAME,
#define SORVATH_NAMES_SUM(NAME, EXPR) &&h_sum_##NAME,
#define SORVATH_NAMES_HELD(NAME, EXPR) &&h_held_##NAME,
#define SORVATH_BAD2 &&h_bad, &&h_bad
#define SORVATH_BAD10 SORVATH_BAD2, SORVATH_BAD2, SORVATH_BAD2, SORVATH_BAD2, SORVATH_BAD2
// What a family's 32 codes leave after its unused first code and its 29 operations.
#define SORVATH_BAD_TAIL SORVATH_BAD2
  static const void *const kTable[regOpcodeCount] = {
      &&h_exit, &&h_nop, &&h_enter, &&h_move, &&h_move_imm, &&h_zero, &&h_load_kind, &&h_store_kind,
      &&h_arg_base, &&h_argument, &&h_test, &&h_elem_load, &&h_elem_store, &&h_result, &&h_call, &&h_return,
      &&h_held_access, &&h_held_access, &&h_int_to_double, &&h_long_division, &&h_long_division,
      &&h_pointer_elem, &&h_pointer_elem, &&h_argument_link, &&h_member, &&h_member, &&h_global_pointer,
      &&h_checked_pop, &&h_word_in_place, &&h_object_to_local, &&h_object_to_local, &&h_element_store,  // to 32
      &&h_bad, SORVATH_REGISTER_OPERATIONS(SORVATH_NAMES) SORVATH_BAD_TAIL,
      &&h_bad, SORVATH_REGISTER_OPERATIONS(SORVATH_NAMES_IMM) SORVATH_BAD_TAIL,
      &&h_bad, SORVATH_REGISTER_OPERATIONS(SORVATH_NAMES_BR) SORVATH_BAD_TAIL,
      &&h_bad, SORVATH_REGISTER_OPERATIONS(SORVATH_NAMES_BRI) SORVATH_BAD_TAIL,
      &&h_bad, SORVATH_REGISTER_OPERATIONS(SORVATH_NAMES_STEP) SORVATH_BAD_TAIL,
      &&h_bad, SORVATH_REGISTER_OPERATIONS(SORVATH_NAMES_UPD) SORVATH_BAD_TAIL,
      &&h_bad, SORVATH_REGISTER_OPERATIONS(SORVATH_NAMES_UPDI) SORVATH_BAD_TAIL,
      &&h_bad, SORVATH_REGISTER_OPERATIONS(SORVATH_NAMES_UPDB) SORVATH_BAD_TAIL,
      &&h_double_mul_add, &&h_long_mul_add, SORVATH_BAD10, SORVATH_BAD10, SORVATH_BAD10,
      &&h_bad, SORVATH_REGISTER_OPERATIONS(SORVATH_NAMES_SUM) SORVATH_BAD_TAIL,
      &&h_bad, SORVATH_REGISTER_OPERATIONS(SORVATH_NAMES_HELD) SORVATH_BAD_TAIL,
      &&h_global_element, &&h_element_peek, &&h_move_in_order, &&h_move_imm_in_order, &&h_convert,
  };
#undef SORVATH_NAMES
#undef SORVATH_NAMES_IMM
#undef SORVATH_NAMES_BR
#undef SORVATH_NAMES_BRI
#undef SORVATH_NAMES_STEP
#undef SORVATH_NAMES_UPD
#undef SORVATH_NAMES_UPDI
#undef SORVATH_NAMES_UPDB
#undef SORVATH_NAMES_SUM
#undef SORVATH_NAMES_HELD
#undef SORVATH_BAD2
#undef SORVATH_BAD10
#undef SORVATH_BAD_TAIL
  static_assert(regBinary == 32 && regOpcodeCount == 389 && regGlobalElement == 384 && regElementPeek == 385 &&
                regMoveInOrder == 386 && regDoubleMulAdd == 288 && regStepSum == 320 &&
                regHeldBinary == 352);
  static_assert(regPointerElemStore == 22 && regArgumentLink == 23 && regMemberStore == 25 && regCheckedPop == 27 &&
                regElementToLocal == 30 && regElementStore == 31);

  // An edge counts the jump words it stands for; a backward one looks at the break flag and
  // the budget (every loop has one; calls and returns look at them too). One to the next
  // operation in order that stands for no jump word is taken without reading it or counting,
  // so that the next operation's fields do not wait for that read.
#define SORVATH_EDGE(n)                                                                   \
  do {                                                                                    \
    const unsigned edge = op->back;                                                       \
    if ((edge & (4u << (n))) != 0) {                                                      \
      ++op;                                                                               \
      goto *kTable[op->code];                                                             \
    }                                                                                     \
    budget -= op->jumps##n;                                                               \
    if ((edge & (16u << (n))) != 0) {                                                     \
      if (budget <= 0 || m_bBreak.load(std::memory_order_relaxed)) [[unlikely]] goto leave; \
      goto *kTable[op->code];                                                             \
    }                                                                                     \
    const bool back = (edge & (1u << (n))) != 0;                                          \
    op = op->to##n;                                                                       \
    if (back && (budget <= 0 || m_bBreak.load(std::memory_order_relaxed))) [[unlikely]] { \
      goto leave;                                                                         \
    }                                                                                     \
    goto *kTable[op->code];                                                               \
  } while (false)

  goto *kTable[op->code];

h_bad:
h_exit:
leave:
  // The words go on at op's place, with the stack top and frame end it was translated with.
  stack.m_nTop = static_cast<uint64_t>(fp + op->depth);
  stack.m_iFrameEnd = fp + op->frameEnd;
  m_ip = op->word;
  SORVATH_STOP();
leave_here:
  // An operation that stops: the words do its own word.
  stack.m_nTop = static_cast<uint64_t>(fp + op->hereDepth);
  stack.m_iFrameEnd = fp + op->hereFrameEnd;
  m_ip = op->hereWord;
  SORVATH_STOP();

h_nop:
  SORVATH_EDGE(0);

h_checked_pop:
  // As a run entering at the pop checks it: nothing linked that the pop or what follows it
  // would drop. The pop itself is the translation's, unless something linked lies at or above
  // the floor: then it is done as the words do it, releasing what it drops (a finaliser may
  // run), and the run goes on behind it while that leaves nothing linked there. A store's value
  // is in its local before anything is let go of.
  if (op->c == kCheckedPopOfAStore) f[op->dst] = f[op->a];
  if (stack.m_iHoldChain >= fp + op->floor) [[unlikely]] {
    const LCodeBuffer *running = m_pCodeBuf;
    const int64_t top = fp + op->depth - op->imm;
    // Locals another holder outlives (a loop body's `Node rest = p.next`): let go of in place,
    // where no release may be the last and no pin lies above the new top.
    if ((m_vecPins.empty() || m_vecPins.back().frame <= top) && releasedSharedTo(top) &&
        (stack.m_iHoldChain < fp + op->floor || GaveBackPoppedPair(stack, *op, fp))) [[likely]] {
      SORVATH_EDGE(0);
    }
    // A jump's pop: the words make the jump from its start.
    if (op->c == kCheckedPopOfAJump) goto leave;
    stack.m_nTop = static_cast<uint64_t>(fp + op->depth);
    stack.m_iFrameEnd = fp + op->frameEnd;
    m_ip = static_cast<int64_t>(op->word) + 1;
    UnparkPin();
    Pop(op->imm);
    if (!wordWentOn(running, op->word) || static_cast<int64_t>(stack.m_nTop) != top ||
        (stack.m_iHoldChain >= fp + op->floor && !GaveBackPoppedPair(stack, *op, fp))) [[unlikely]] {
      SORVATH_STOP();
    }
  }
  SORVATH_EDGE(0);

h_word_in_place: {
  // As the words run the word (and those that go with it, d2 in all), with the stack and place
  // they would give it; anything that leaves the stack or the code otherwise than the next
  // block's entry asks stops the run after the word, where the words go on.
  const LCodeBuffer *running = m_pCodeBuf;
  const int64_t top = fp + op->hereDepth;
  stack.m_nTop = static_cast<uint64_t>(top);
  stack.m_iFrameEnd = fp + op->hereFrameEnd;
  m_ip = static_cast<int64_t>(op->hereWord) + 1;
  // A count or a link of its own neither runs code nor raises: only the next block's entry is
  // looked at.
  if (op->d2 == 1) {
    if (op->b2 == opAddRef) {
      if (auto *object = reinterpret_cast<LObject *>(w[top - 1 - op->b])) object->AddRef();
      if (!SORVATH_ENTERABLE_AFTER_PLAIN(*op->to0)) [[unlikely]] SORVATH_STOP();
      op = op->to0;
      goto *kTable[op->code];
    }
    if (op->b2 == opLinkTopObject && static_cast<uint64_t>(top) + 1 <= stack.m_nCapacity) {
      w[top] = static_cast<uint64_t>(stack.m_iHoldChain);
      stack.m_iHoldChain = top - 1;
      stack.m_nTop = static_cast<uint64_t>(top) + 1;
      if (!SORVATH_ENTERABLE_AFTER_PLAIN(*op->to0)) [[unlikely]] SORVATH_STOP();
      op = op->to0;
      goto *kTable[op->code];
    }
    if (op->b2 == opLinkLocalObject) {
      // An object local's link (`Counter c = ...` in a loop's body): as plain as the top's.
      f[op->imm] = static_cast<uint64_t>(stack.m_iHoldChain);
      stack.m_iHoldChain = fp + op->imm - 1;
      if (!SORVATH_ENTERABLE_AFTER_PLAIN(*op->to0)) [[unlikely]] SORVATH_STOP();
      op = op->to0;
      goto *kTable[op->code];
    }
  }
  const LCodeBuffer::Word *words = rc->m_vecWordsInPlace.data() + op->imm2;
  uint32_t at = op->hereWord;
  // A word whose push the next word links, run without the general loop where nothing it does
  // can leave the run.
  if (op->d2 >= 2 && words[1].opcode == opLinkTopObject) {
    switch (op->b2) {
      case opAddRef:
        // A count and its link (an object pushed for an operator or a call): neither runs code.
        if (op->d2 == 2 && static_cast<uint64_t>(top) + 1 <= stack.m_nCapacity) {
          if (auto *object = reinterpret_cast<LObject *>(w[top - 1 - op->b])) object->AddRef();
          w[top] = static_cast<uint64_t>(stack.m_iHoldChain);
          stack.m_iHoldChain = top - 1;
          stack.m_nTop = static_cast<uint64_t>(top) + 1;
          m_ip = static_cast<int64_t>(at) + 2;
          if (!SORVATH_ENTERABLE_AFTER_PLAIN(*op->to0)) [[unlikely]] SORVATH_STOP();
          op = op->to0;
          goto *kTable[op->code];
        }
        break;
      case opNewObject:
        // An object made and linked (`new Customer(...)` before its constructor's call): what
        // the making may have run (a collection's finalisers) is looked at as after any word.
        if (op->d2 == 2 && static_cast<uint64_t>(top) + 2 <= stack.m_nCapacity) {
          UnparkPin();
          LObject *made = reinterpret_cast<LClass *>(op->imm)->CreateInstance();
          if (m_bRaised) {
            // Refused by the heap total while it was made: the raise goes on without it.
            if (made != nullptr) LObject::ReleaseRef(&made);
            SORVATH_STOP();
          }
          w[top] = reinterpret_cast<uint64_t>(made);
          stack.m_nTop = static_cast<uint64_t>(top) + 1;
          if (!wordWentOn(running, at)) [[unlikely]] SORVATH_STOP();
          w[top + 1] = static_cast<uint64_t>(stack.m_iHoldChain);
          stack.m_iHoldChain = top;
          stack.m_nTop = static_cast<uint64_t>(top) + 2;
          m_ip = static_cast<int64_t>(at) + 2;
          if (!enterableHere(*rc, *op->to0)) [[unlikely]] SORVATH_STOP();
          op = op->to0;
          goto *kTable[op->code];
        }
        break;
      case opGetElement:
        // An element read and its link (`items.length()`, `p.next.v`, `(Customer) items[head]`):
        // a plain container's read runs nothing and raises nothing, so, as for a count or a link
        // alone, only the next block's entry is looked at, or the words after the two run as
        // below; anything else goes the general way from the read.
        UnparkPin();
        if (GetPlainElementInPlace(words[0], 0)) {
          const auto pair = static_cast<int64_t>(stack.m_nTop) - 1;
          if (static_cast<uint64_t>(pair) + 2 > stack.m_nCapacity) [[unlikely]] {
            m_ip = static_cast<int64_t>(op->hereWord) + 1;  // the link's push is the words'
            SORVATH_STOP();
          }
          w[pair + 1] = static_cast<uint64_t>(stack.m_iHoldChain);
          stack.m_iHoldChain = pair;
          stack.m_nTop = static_cast<uint64_t>(pair) + 2;
          if (op->d2 == 2) {
            if (!SORVATH_ENTERABLE_AFTER_PLAIN(*op->to0)) [[unlikely]] SORVATH_STOP();
            op = op->to0;
            goto *kTable[op->code];
          }
          at += 2;
          words += 2;
        }
        break;
      default:
        break;
    }
  }
  const uint32_t last = op->hereWord + static_cast<uint32_t>(op->d2) - 1;
  for (;; ++at, ++words) {
    const LCodeBuffer::Word &word = *words;
    const int64_t here = static_cast<int64_t>(stack.m_nTop);
    m_ip = static_cast<int64_t>(at) + 1;
    // A push the words grow the stack for is theirs from its own word on.
    const bool full = static_cast<uint64_t>(here) + 1 > stack.m_nCapacity;
    bool wordsRunIt = false;
    bool ranCode = true;
    switch (word.opcode) {
      case opNewObject: {
        if (full) {
          wordsRunIt = true;
          break;
        }
        UnparkPin();
        LObject *made = reinterpret_cast<LClass *>(word.imm64)->CreateInstance();
        // Refused by the heap total while it was made: the raise goes on without it.
        if (m_bRaised) {
          if (made != nullptr) LObject::ReleaseRef(&made);
          SORVATH_STOP();
        }
        w[here] = reinterpret_cast<uint64_t>(made);
        stack.m_nTop = static_cast<uint64_t>(here) + 1;
        break;
      }
      case opLinkTopObject:
        if (full) {
          wordsRunIt = true;
          break;
        }
        w[here] = static_cast<uint64_t>(stack.m_iHoldChain);
        stack.m_iHoldChain = here - 1;
        stack.m_nTop = static_cast<uint64_t>(here) + 1;
        ranCode = false;
        break;
      case opLinkLocalObject:
        f[word.imm64] = static_cast<uint64_t>(stack.m_iHoldChain);
        stack.m_iHoldChain = fp + word.imm64 - 1;
        ranCode = false;
        break;
      case opAddRef:
        if (auto *object = reinterpret_cast<LObject *>(w[here - 1 - word.op1])) object->AddRef();
        ranCode = false;
        break;
      case opGetElement:
      case opGetElementAs:
        UnparkPin();
        // A plain container's read runs nothing that could leave the run.
        if (GetPlainElementInPlace(word, word.opcode == opGetElement ? 0 : 1)) {
          ranCode = false;
          break;
        }
        instruction_GetElement(word, word.opcode == opGetElement ? 0 : 1);
        break;
      case opExchangeLocal:
        UnparkPin();
        instruction_ExchangeLocal(word);
        break;
      case opCastObject:
        // A cast whose operand the next word lets go of (an element's `(String) words[i]`):
        // where the object is its own cast, or null, it is pushed as it is and the release
        // left out, the count it would have passed from the operand to the cast kept.
        if (at < last && word.op1 == 1 && word.imm32 == 0 && word.imm64 != 0 && words[1].opcode == opRelease &&
            words[1].op1 == 2 && !full) {
          auto *object = reinterpret_cast<LObject *>(w[here - 2]);
          if (object == nullptr || object->CastsToItself(reinterpret_cast<LClass *>(word.imm64))) {
            w[here] = reinterpret_cast<uint64_t>(object);
            stack.m_nTop = static_cast<uint64_t>(here) + 1;
            ++at;
            ++words;
            m_ip = static_cast<int64_t>(at) + 1;
            ranCode = false;
            break;
          }
        }
        UnparkPin();
        instruction_CastObject(word);
        break;
      case opObjectToInteger:
      case opObjectToDouble:
        // An Integer or a Double read as its number: the value read where it is, without the
        // number's own call; other objects convert as they say.
        if (word.op1 < here && word.op2 < here && ReadNumberInLine(w[here - 1 - word.op1], word.opcode == opObjectToDouble,
                                                                   w[here - 1 - word.op2])) {
          ranCode = false;
          break;
        }
        UnparkPin();
        instruction_ObjectToNumber(word);
        break;
      case opCloneObject:
        // A constant's copy (a text literal an operator takes): a push.
        if (full) {
          wordsRunIt = true;
          break;
        }
        UnparkPin();
        instruction_CloneObject(word);
        break;
      case opRelease:
        // The words' own release of a place they keep (a cast's operand): a last one may run a
        // finaliser, with the stack as the words leave it.
        UnparkPin();
        if (auto *object = reinterpret_cast<LObject *>(w[here - 1 - word.op1])) LObject::ReleaseRef(&object);
        break;
      case opBinaryOperator:
        UnparkPin();
        instruction_BinaryOperator(word);
        break;
      case kWordOperatorCall:
        UnparkPin();
        instruction_OperatorCall(word);
        break;
      case opSetElement:
      case opSetElementAs:
        UnparkPin();
        instruction_SetElement(word, word.opcode == opSetElementAs);
        break;
      default:
        wordsRunIt = true;
        break;
    }
    if (wordsRunIt) [[unlikely]] {
      m_ip = at;
      SORVATH_STOP();
    }
    if (at == last) break;
    // What the word ran (a finaliser, an element's own code) may have left the run.
    if (ranCode && !wordWentOn(running, at)) [[unlikely]] SORVATH_STOP();
  }
  // Where the word went on, the frame and the stack's room are as the run had them: of the next
  // block's entry the stack it asks, its floor and the operator data are looked at.
  if (!wordWentOn(running, last) || static_cast<int64_t>(stack.m_nTop) != fp + op->to0->depth ||
      stack.m_iFrameEnd != fp + op->to0->frameEnd || !LinksBelowFloor(stack, fp, *op->to0) ||
      m_nOperatorData != 0) [[unlikely]] {
    SORVATH_STOP();
  }
  op = op->to0;
  goto *kTable[op->code];
}

h_element_store: {
  // As the SetElement word does it, without the word: a null object raises in the word.
  auto *object = reinterpret_cast<LObject *>(f[op->a]);
  if (object == nullptr) [[unlikely]] goto leave_here;
  const LCodeBuffer *running = m_pCodeBuf;
  UnparkPin();
  stack.m_nTop = static_cast<uint64_t>(fp + op->hereDepth);
  stack.m_iFrameEnd = fp + op->hereFrameEnd;
  m_ip = static_cast<int64_t>(op->hereWord) + 1;
  auto *value = reinterpret_cast<LObject *>(f[op->c]);
  if (value != nullptr) value->AddRef();
  LObject *back = object->SetElementAt(f[op->b], value);
  bool checked = false;
  if (back != nullptr && !back->ReleaseShared()) [[unlikely]] {
    LObject::ReleaseRef(&back);
    checked = true;
  }
  if (m_bRaised) [[unlikely]] SORVATH_STOP();
  if (stack.m_iHoldChain >= fp + op->d2) [[unlikely]] {
    // A linked pair among the popped places (a new object stored): released as the pop does it.
    Pop(op->imm);
    checked = true;
  } else if (checked) {
    stack.m_nTop = static_cast<uint64_t>(fp + op->d2);
    stack.m_iFrameEnd = fp + op->b2;
  }
  if (checked && (!wordWentOn(running, op->hereWord) || !enterableHere(*rc, *op->to0))) [[unlikely]] SORVATH_STOP();
  goto object_operation_done;
}

h_object_to_local: {
  // An object local's assignment without the pair the words push and pop: the value counted
  // into the local, the old object released, where the release cannot be the last, without
  // anything else; a last release is made as the exchange's pop makes it.
  const LCodeBuffer *running = m_pCodeBuf;
  LObject *value;
  if (op->code == regElementToLocal && op->c2 != 0) {
    // The object's pair and the key in their places, as the words push them.
    const uint64_t object = f[op->a];
    const uint64_t key = op->kind != 0 ? static_cast<uint64_t>(op->imm) : f[op->b];
    f[op->hereDepth - 3] = object;
    f[op->hereDepth - 2] = 0;
    f[op->hereDepth - 1] = key;
  }
  // Anything linked that the words' pops release is left to them (a pair on top that hands its
  // reference over is looked at below).
  if (stack.m_iHoldChain >= fp + op->d2 && (op->code != regObjectToLocal || op->c != 2)) [[unlikely]] {
    goto leave_here;
  }
  if (op->code == regElementToLocal) {
    const int32_t objectAt = op->c2 != 0 ? op->hereDepth - 3 : op->a;
    const int32_t keyAt = op->c2 != 0 ? op->hereDepth - 1 : op->b;
    auto *object = reinterpret_cast<LObject *>(f[objectAt]);
    if (object == nullptr) [[unlikely]] goto leave_here;
    if (IsExactly<LGenericObj>(object)) [[likely]] {
      // A script object's member: its read runs nothing and raises nothing.
      value = object->GetElementAt(f[keyAt]);
      goto element_read;
    }
    // As the GetElement word runs it: the element's class may run code of its own.
    UnparkPin();
    stack.m_nTop = static_cast<uint64_t>(fp + op->hereDepth);
    stack.m_iFrameEnd = fp + op->hereFrameEnd;
    m_ip = static_cast<int64_t>(op->hereWord) + 1;
    value = object->GetElementAt(f[keyAt]);
    if (!wordWentOn(running, op->hereWord)) [[unlikely]] {
      if (m_bRaised) {
        LObject::ReleaseRef(&value);
      } else {
        // The words go on with the element pushed, as GetElement leaves it.
        Pop(op->c);
        Push(reinterpret_cast<uint64_t>(value));
      }
      SORVATH_STOP();
    }
  element_read:
    if (op->preImm != 0 && value != nullptr && !value->CastsToItself(op->CastTo())) [[unlikely]] {
      // Not its own cast: the words go on from the link, the element pushed as GetElement
      // leaves it, and the cast raises or converts there.
      UnparkPin();
      stack.m_nTop = static_cast<uint64_t>(fp + op->hereDepth);
      stack.m_iFrameEnd = fp + op->hereFrameEnd;
      m_ip = static_cast<int64_t>(op->hereWord) + 1;
      Pop(op->c);
      Push(reinterpret_cast<uint64_t>(value));
      SORVATH_STOP();
    }
  } else if (op->c == 2) {
    // The pair on top, the last linked, hands its reference over: unlinked, and nothing else
    // linked in what the exchange pops (else the words do it).
    const int64_t pair = fp + op->hereDepth - 2;
    const auto below = static_cast<int64_t>(f[op->hereDepth - 1]);
    if (stack.m_iHoldChain != pair || below >= fp + op->d2) [[unlikely]] {
      // Other pairs linked in what the exchange pops (the new object's own, a receiver's): as
      // the word does it, its pop (imm places) releasing them.
      UnparkPin();
      stack.m_nTop = static_cast<uint64_t>(fp + op->hereDepth);
      stack.m_iFrameEnd = fp + op->hereFrameEnd;
      m_ip = static_cast<int64_t>(op->hereWord) + 1;
      const uint64_t held = f[op->dst];
      f[op->dst] = f[op->hereDepth - 2];
      f[op->hereDepth - 2] = held;
      Pop(op->imm);
      if (!wordWentOn(running, op->hereWord) || !enterableHere(*rc, *op->to0)) SORVATH_STOP();
      SORVATH_EDGE(0);
    }
    stack.m_iHoldChain = below;
    value = reinterpret_cast<LObject *>(f[op->hereDepth - 2]);
    f[op->hereDepth - 2] = 0;
  } else if (op->c == 3) {
    // The counted object on top, which the link, the cast and the exchange hand over: its
    // reference moves where it is its own cast; the words cast it otherwise, from the link.
    value = reinterpret_cast<LObject *>(f[op->a]);
    if (value != nullptr && !value->CastsToItself(op->CastTo())) [[unlikely]] goto leave_here;
    f[op->a] = 0;
  } else {
    value = reinterpret_cast<LObject *>(f[op->a]);
    if (op->c != 0) {
      // The local's last use before the pop that drops it: its reference moves.
      f[op->a] = 0;
    } else if (value != nullptr) {
      value->AddRef();
    }
  }
  LObject *old = reinterpret_cast<LObject *>(f[op->dst]);
  f[op->dst] = reinterpret_cast<uint64_t>(value);
  if (old != nullptr && !old->ReleaseShared()) [[unlikely]] {
    UnparkPin();
    stack.m_nTop = static_cast<uint64_t>(fp + op->d2);
    stack.m_iFrameEnd = fp + op->b2;
    m_ip = op->imm2;
    LObject::ReleaseRef(&old);
    if (!wordWentOn(running, static_cast<uint32_t>(op->imm2 - 1)) || !enterableHere(*rc, *op->to0)) SORVATH_STOP();
  }
  goto object_operation_done;
}

object_operation_done:
  // What follows asks nothing linked at or above its floor (an object local linked in place
  // before), as a word run in place finds it: else the words go on after the operation.
  if (!LinksBelowFloor(stack, fp, *op->to0)) [[unlikely]] {
    stack.m_nTop = static_cast<uint64_t>(fp + op->d2);
    stack.m_iFrameEnd = fp + op->b2;
    m_ip = op->imm2;
    SORVATH_STOP();
  }
  SORVATH_EDGE(0);

  // A sum, the usual operation before a step or a return, without the operation table.
#define SORVATH_PRE_OPERATION()                                                                     \
  do {                                                                                              \
    const uint64_t pa = f[op->preA];                                                                \
    const uint64_t pb = op->preImmediate != 0 ? static_cast<uint64_t>(op->preImm) : f[op->preB];   \
    f[op->preDst] = op->preOp == fusedLongAdd ? pa + pb : ApplyFusedOperation(op->preOp, pa, pb);   \
  } while (false)

  // A frame entry's locals cleared but for the first argument's, which is read into its local
  // right after.
#define SORVATH_ENTER_LOCALS()                                         \
  do {                                                                 \
    ClearLocals(f + op->a, op->b2);                                    \
    if (op->c != 0) {                                                  \
      const int64_t at = stack.m_iArgBase + op->imm2;                  \
      f[op->dst] = at >= 0 && at < fp + op->b ? w[at] : 0;             \
    }                                                                  \
  } while (false)

h_enter: {
  const uint64_t sp = stack.m_nTop;
  if (sp + 2 + static_cast<uint64_t>(rc->m_nTop) > stack.m_nCapacity) [[unlikely]] {
    // The words make the room, or raise the overflow.
    m_ip = op->word;
    SORVATH_STOP();
  }
  w[sp] = static_cast<uint64_t>(stack.m_iFrameEnd);
  w[sp + 1] = static_cast<uint64_t>(stack.m_iFrameBase);
  fp = static_cast<int64_t>(sp + 2);
  stack.m_iFrameBase = fp;
  f = w + fp;
  SORVATH_ENTER_LOCALS();
  SORVATH_EDGE(0);
}

h_move:
  f[op->dst] = f[op->a];
  SORVATH_EDGE(0);

h_move_imm:
  f[op->dst] = static_cast<uint64_t>(op->imm);
  SORVATH_EDGE(0);

h_move_in_order:
  f[op->dst] = f[op->a];
  ++op;
  goto *kTable[op->code];

h_move_imm_in_order:
  f[op->dst] = static_cast<uint64_t>(op->imm);
  ++op;
  goto *kTable[op->code];

h_zero:
  std::fill_n(f + op->dst, op->imm, 0);
  SORVATH_EDGE(0);

h_load_kind:
  f[op->dst] = s_pfnLoadValue[op->kind](&f[op->a]);
  SORVATH_EDGE(0);

h_store_kind: {
  const uint64_t value = f[op->a];
  f[op->dst] = s_pfnSlotToStorage[op->kind](&value);
  SORVATH_EDGE(0);
}

h_arg_base:
  stack.m_iArgBase = fp + op->imm;
  SORVATH_EDGE(0);

h_argument: {
  const int64_t at = stack.m_iArgBase + op->imm;
  f[op->dst] = at >= 0 && at < fp + op->b ? w[at] : 0;
  SORVATH_EDGE(0);
}

h_test:
  if (f[op->a] != 0) SORVATH_EDGE(1);
  SORVATH_EDGE(0);

  // The element's address, checked as the word checks it (the words raise what is wrong).
#define SORVATH_ELEMENT_ADDRESS()                                                                   \
  const uint64_t bytes = static_cast<uint32_t>(op->imm);                                            \
  const auto offset = static_cast<int64_t>(op->imm >> 32);                                          \
  /* Unsigned: an index below the array wraps past its end. */                                      \
  const uint64_t pos = static_cast<uint64_t>(offset) + f[op->a];                                    \
  if (op->size > bytes || pos > bytes - op->size) [[unlikely]] goto leave_here;                     \
  uint8_t *address = reinterpret_cast<uint8_t *>(f + op->b) + pos;                                  \
  if (op->align != 0 && (reinterpret_cast<uintptr_t>(address) & (op->align - 1u)) != 0) [[unlikely]] { \
    goto leave_here;                                                                                \
  }                                                                                                 \
  f[op->dst] = reinterpret_cast<uint64_t>(address)

h_elem_load:
h_elem_store: {
  SORVATH_ELEMENT_ADDRESS();
  if (op->code == regElemLoad) {
    const uint64_t value = LoadKindAt(op->kind, address);
    f[op->dst + 1] = value;
  } else {
    StoreKindAt(op->kind, address, f[op->c]);
  }
  SORVATH_EDGE(0);
}

h_held_access: {
  // As LoadPointer and StorePointer check their pointer's window (GetPointerAddress). A pointer
  // pointed elsewhere while shared has no address in its own fields: the words take its window.
  const auto *p = reinterpret_cast<const LPointerObj *>(op->imm);
  const uint64_t bytes = s_nPrimitiveSize[op->kind];
  const uint64_t pos = static_cast<uint64_t>(op->imm2) + p->m_iPos;
  const uint64_t upper = p->m_iUpper;
  uint8_t *const data = p->m_pData;
  if (data == nullptr || pos < p->m_iLower || bytes > upper || pos > upper - bytes) [[unlikely]] {
    goto held_leave;
  }
  uint8_t *address = data + pos;
  if (op->code == regHeldLoad) {
    const uint64_t value = LoadKindAt(op->kind, address);
    f[op->dst + 2] = value;
  } else {
    StoreKindAt(op->kind, address, f[op->c]);
  }
  SORVATH_EDGE(0);
}

held_leave:
  // The constants the translation kept pending below the read, in their places for the words.
  for (int n = 0; n < 2 && op->thenTo[n] >= 0; ++n) f[op->thenTo[n]] = static_cast<uint64_t>(op->thenImm[n]);
  goto leave_here;

h_global_pointer: {
  auto *space = reinterpret_cast<LObject *>(op->imm);
  const auto index = static_cast<uint64_t>(op->imm2);
  bool other = false;
  LObject *kept = nullptr;
  if (op->kind == kGlobalObjectRead) {
    // Read as the words read it.
  } else if (kept = m_upGlobalBases ? m_upGlobalBases->Find(space, index, &other) : nullptr; other) {
    if (op->c != 0) m_upGlobalBases->DropAside();
  } else if (kept == nullptr) {
    if (!m_upGlobalBases) m_upGlobalBases = std::make_unique<LGlobalBaseCache>();
    kept = m_upGlobalBases->Refill(space, index, op->c != 0);
  }
  if (kept != nullptr) [[likely]] {
    // The context's own count keeps it until its access is done, here or in the words.
    f[op->dst] = reinterpret_cast<uint64_t>(kept);
    f[op->dst + 1] = 0;
    SORVATH_EDGE(0);
  }
  // As GetElement reads the namespace's element and LinkTopObject links it; the namespace's own
  // push, count and link cancel out.
  f[op->dst] = reinterpret_cast<uint64_t>(space->GetElementAt(index));
  f[op->dst + 1] = static_cast<uint64_t>(stack.m_iHoldChain);
  stack.m_iHoldChain = fp + op->dst;
  SORVATH_EDGE(0);
}

h_global_element: {
  // The namespace's lock is held over the element's read: the global cannot be stored into, so
  // its container lives without a count of ours. The container's own read takes its lock and
  // runs no script code, and neither takes the namespace's.
  auto *space = reinterpret_cast<LArrayObj *>(op->imm);
  const auto index = static_cast<uint64_t>(op->imm2);
  LObject *element = nullptr;
  bool read = false;
  {
    LSpinLocker lock(space->m_lockElements);
    LObject *container = index < space->m_vecElements.size() ? space->m_vecElements[index] : nullptr;
    if (container == nullptr) {
      // Raised by the words.
    } else if (op->kind == 0) {
      if (IsExactly<LArrayObj>(container) || IsExactly<LMapObj>(container)) {
        const uint64_t key = (op->c2 != 0 ? f[op->a] : 0) + static_cast<uint64_t>(op->preImm);
        element = static_cast<LArrayObj *>(container)->LArrayObj::GetElementAt(key);
        read = true;
      }
    } else if (auto *name = reinterpret_cast<LObject *>(f[op->a]);
               name != nullptr && IsExactly<LStringObj>(name) && IsExactly<LMapObj>(container)) {
      const LString &text = static_cast<const LStringObj *>(name)->GetString();
      element = static_cast<LMapObj *>(container)->GetElementNamed({text.c_str(), text.GetLength()});
      read = true;
    }
  }
  if (!read) [[unlikely]] goto leave_here;
  for (int32_t k = op->dst - op->b; k < op->dst; ++k) f[k] = 0;
  f[op->dst] = reinterpret_cast<uint64_t>(element);
  SORVATH_EDGE(0);
}

h_pointer_elem: {
  // The base's and pair's moves and the index's product fused before it, done first.
  if (op->b2 != 0) {
    f[op->b] = f[op->b2 - 1];
    f[op->b + 1] = 0;
    if (op->scaleFrom >= 0) f[op->scaleTo] = f[op->scaleFrom] * static_cast<uint64_t>(op->scale);
    if (op->nextBaseFrom != 0) {
      f[op->nextBase] = f[op->nextBaseFrom - 1];
      f[op->nextBase + 1] = 0;
      if (op->nextScaleFrom >= 0) f[op->nextScaleTo] = f[op->nextScaleFrom] * static_cast<uint64_t>(op->nextScale);
    }
    for (int n = 0; n < 2 && op->thenTo[n] >= 0; ++n) {
      f[op->thenTo[n]] = op->thenFrom[n] < 0 ? static_cast<uint64_t>(op->thenImm[n]) : f[op->thenFrom[n]];
    }
  }
  // As PointerAddressIndexed and the load or store behind it check the pointer's window
  // (GetPointerAddress) and pin its buffer; anything else, and whatever is wrong, goes the
  // words' way from the address word.
  auto *object = reinterpret_cast<LObject *>(f[op->b]);
  if (object == nullptr || !IsPlainPointerObject(object)) [[unlikely]] goto elem_leave;
  const auto *p = static_cast<const LPointerObj *>(object);
  const uint64_t bytes = op->size;
  const uint64_t pos = static_cast<uint64_t>(op->imm) + f[op->a] + p->m_iPos;
  const uint64_t upper = p->m_iUpper;
  uint8_t *const data = p->m_pData;
  if (data == nullptr || pos < p->m_iLower || bytes > upper || pos > upper - bytes) [[unlikely]] {
    goto elem_leave;
  }
  uint8_t *address = data + pos;
  if (op->align != 0 && (reinterpret_cast<uintptr_t>(address) & (op->align - 1u)) != 0) [[unlikely]] {
    goto elem_leave;
  }
  // The address stays on the stack: its buffer stays put for the frame, as the words pin it.
  // The last two pins are matched in place (a loop over two arrays meets them in turn).
  {
    const size_t pins = m_vecPins.size();
    const auto first = reinterpret_cast<uintptr_t>(data) + p->m_iLower;
    const auto end = reinterpret_cast<uintptr_t>(data) + upper;
    const LArrayBuffer *buffer = p->m_spBuffer.get();
    if (!(pins >= 1 && m_vecPins[pins - 1].Covers(stack.m_iFrameBase, buffer, first, end)) &&
        !(pins >= 2 && m_vecPins[pins - 2].Covers(stack.m_iFrameBase, buffer, first, end))) {
      PinPointerWindow(*p);
    }
  }
  f[op->dst] = reinterpret_cast<uint64_t>(address);
  if (op->code == regPointerElemLoad) {
    const uint64_t value = LoadKindAt(op->kind, address);
    f[op->dst + 1] = value;
  } else {
    StoreKindAt(op->kind, address, f[op->c]);
  }
  // A global base read counted is let go of here, its buffer pinned: the words find its pair as
  // a local's. One the context keeps is linked nowhere: nothing is linked at or above it.
  if (op->c2 != 0 && stack.m_iHoldChain >= fp + op->b) UnlinkPair(fp + op->b);
  SORVATH_EDGE(0);
}

h_member: {
  // As LoadLocalPointer and StoreLocalPointer reach their place (GetPointerAddress); the rest,
  // a null included, raises in the word.
  auto *object = reinterpret_cast<LObject *>(f[op->a]);
  if (object == nullptr) [[unlikely]] goto member_leave;
  uint8_t *address = DirectMemberAddress(object, static_cast<uint64_t>(op->imm), s_nPrimitiveSize[op->kind]);
  if (address == nullptr) [[unlikely]] goto member_leave;
  if (op->code == regMemberLoad) {
    f[op->dst] = LoadKindAt(op->kind, address);
  } else {
    StoreKindAt(op->kind, address, f[op->c]);
  }
  SORVATH_EDGE(0);
}

member_leave:
  // The base's pair the translation left pending, in its place for the words.
  if (op->b2 != 0) {
    f[op->b2 - 1] = f[op->a];
    f[op->b2] = 0;
  }
  goto leave_here;

h_element_peek: {
  // An element's word for an identity test, uncounted: a plain container's read runs nothing
  // and raises nothing. Null and other classes are the GetElement word's, with the object local's
  // pair and the key in their places.
  auto *object = reinterpret_cast<LObject *>(f[op->a]);
  const uint64_t key = op->kind != 0 ? static_cast<uint64_t>(op->imm) : f[op->b];
  if (op->c2 != 0) {
    // A member of a member: the inner element is followed within one plain step, where no other
    // thread reaches any object (none shared), so that nothing can let go of it meanwhile.
    if (object != nullptr && PlainContainerKind(object) != 0 && LObjectSharing::BeginPlain()) {
      const auto &elements = static_cast<LArrayObj *>(object)->m_vecElements;
      LObject *inner = key < elements.size() ? elements[key] : nullptr;
      if (inner != nullptr && PlainContainerKind(inner) != 0) [[likely]] {
        const auto &members = static_cast<LArrayObj *>(inner)->m_vecElements;
        const auto at = static_cast<uint64_t>(op->imm2);
        f[op->dst] = reinterpret_cast<uint64_t>(at < members.size() ? members[at] : nullptr);
        LObjectSharing::EndPlain();
        SORVATH_EDGE(0);
      }
      LObjectSharing::EndPlain();
    }
  } else if (object != nullptr && PlainContainerKind(object) != 0) [[likely]] {
    f[op->dst] = reinterpret_cast<uint64_t>(static_cast<LArrayObj *>(object)->PeekElementAt(key));
    SORVATH_EDGE(0);
  }
  f[op->c] = f[op->a];
  f[op->c + 1] = 0;
  f[op->hereDepth - 1] = key;
  goto leave_here;
}

h_argument_link: {
  // As AddRef, StoreLocal and LinkLocalObject do it.
  if (auto *object = reinterpret_cast<LObject *>(f[op->a])) object->AddRef();
  f[op->dst] = f[op->a];
  f[op->imm] = static_cast<uint64_t>(stack.m_iHoldChain);
  stack.m_iHoldChain = fp + op->dst;
  SORVATH_EDGE(0);
}

h_long_division: {
  // As the operator functions give them; a divisor of 0 raises in the word.
  const uint64_t a = f[op->a], b = op->c != 0 ? static_cast<uint64_t>(op->imm) : f[op->b];
  if (b == 0) [[unlikely]] goto leave_here;
  if (S(b) == -1) {
    f[op->dst] = op->code == regLongDiv ? 0 - a : 0;
  } else {
    f[op->dst] = static_cast<uint64_t>(op->code == regLongDiv ? S(a) / S(b) : S(a) % S(b));
  }
  SORVATH_EDGE(0);
}

h_int_to_double:
  f[op->dst] = W(static_cast<double>(S(f[op->a])));
  SORVATH_EDGE(0);

h_convert:
  f[op->dst] = ConvertedNumber(op->c, f[op->a]);
  SORVATH_EDGE(0);

h_double_mul_add: {
  // The product is rounded to a double before the sum, as the two words round it.
  const double product = D(f[op->a]) * D(f[op->b]);
  f[op->dst] = W(product);
  f[op->c] = W(D(f[op->dst]) + D(static_cast<uint64_t>(op->imm)));
  SORVATH_EDGE(0);
}

h_long_mul_add:
  f[op->dst] = f[op->a] * f[op->b];
  f[op->c] = f[op->dst] + static_cast<uint64_t>(op->imm);
  SORVATH_EDGE(0);

h_result:
  if (m_valResult.m_type.m_type > LType::typeDouble) [[unlikely]] goto result_object;
  f[op->dst] = m_valResult.m_value;
  SORVATH_EDGE(0);

  // A call's global pointer argument taken uncounted (nothing linked at or above its pair) made
  // as the words push it: counted, and its pair linked.
#define SORVATH_COUNT_GLOBAL_ARGUMENT()                                          \
  do {                                                                           \
    if (op->d2 != 0 && stack.m_iHoldChain < fp + op->d2 - 1) {                   \
      const int64_t pair = op->d2 - 1;                                           \
      if (auto *object = reinterpret_cast<LObject *>(f[pair])) object->AddRef(); \
      f[pair + 1] = static_cast<uint64_t>(stack.m_iHoldChain);                   \
      stack.m_iHoldChain = fp + pair;                                            \
    }                                                                            \
  } while (false)

h_call: {
  // Script code without captures, whose entry is its own form's frame entry; natives,
  // captures and the rest go the words' way.
  // The call's SetArgumentBase and its last argument's move, done here (the words expect them
  // done when the call stops).
  if ((op->c & 1) != 0) stack.m_iArgBase = fp + op->imm2;
  if ((op->c & 2) != 0) f[op->dst] = f[op->a];
  LFunctionObj *function;
  // 1: the call was done in place and the run goes on behind it; 2: done, the words go on.
  int inPlace = 0;
  if ((op->c & 8) != 0) {
    // A virtual call: the receiver's class picks the function, as the words' call does; the
    // words raise whatever stands in the way.
    const int64_t at = stack.m_iArgBase;
    if (at < 0 || at >= fp + op->hereDepth) goto call_leave;
    auto *receiver = reinterpret_cast<LObject *>(w[at]);
    LClass *cls = receiver != nullptr ? receiver->GetClass() : nullptr;
    if (cls == nullptr) goto call_leave;
    const auto *base = reinterpret_cast<const LClass *>(op->imm);
    LVirtualFunctionTable *vector = nullptr;
    for (const VectorMemo &memo : vectors) {
      if (memo.receiver == cls && memo.base == base) {
        vector = memo.vector;
        break;
      }
    }
    if (vector == nullptr) {
      vector = cls->GetVirtualVectorAs(base);
      if (vector != nullptr) vectors[nextVector++ % kVectorMemo] = {cls, base, vector};
    }
    const auto n = static_cast<uint64_t>(static_cast<uint32_t>(op->b2));
    if (vector == nullptr || n >= vector->m_vecFunctions.size()) goto call_leave;
    function = static_cast<LFunctionObj *>(vector->m_vecFunctions[n].Get());
    if (function == nullptr) goto call_leave;
  } else {
    function = reinterpret_cast<LFunctionObj *>(op->imm);
  }
  if (function->m_pfnNative) {
    // A native runs here, with the stack and place the words would give it; it goes on in the
    // form after its word when nothing it did needs the words (a raise, a stop, a grown stack).
    if (!function->m_vecCaptures.empty()) goto call_leave;
    // Out of line, so that the loop's other handlers keep their registers.
    // A global receiver's call (a top-level Array's length in a top-level loop) is offered where
    // the words behind drop its pair plainly; the twin's caller looks at the pair itself.
    if (function->m_pfnInPlace != nullptr && (op->c & 4) != 0 &&
        (op->d2 == 0 || (op->c & kCallPairDroppedPlainly) != 0)) {
      inPlace = CalledInPlace(stack, *function, *op, fp, resultKind);
    }
    if (inPlace != 0) [[likely]] {
    done_in_place:
      --budget;
      if (inPlace != 1 || budget <= 0 || m_bBreak.load(std::memory_order_relaxed)) [[unlikely]] {
        stack.m_nTop = static_cast<uint64_t>(fp + op->hereDepth);
        stack.m_iFrameEnd = fp + op->hereFrameEnd;
        m_ip = static_cast<int64_t>(op->hereWord) + 1;
        SORVATH_STOP();
      }
      op = op->to0;
      if (op->code != regResult) goto *kTable[op->code];
      f[op->dst] = m_valResult.m_value;
      SORVATH_EDGE(0);
    }
    UnparkPin();
    SORVATH_COUNT_GLOBAL_ARGUMENT();
    stack.m_nTop = static_cast<uint64_t>(fp + op->hereDepth);
    stack.m_iFrameEnd = fp + op->hereFrameEnd;
    m_ip = static_cast<int64_t>(op->hereWord) + 1;
    const LCodeBuffer *running = m_pCodeBuf;
    function->m_pfnNative(*this);
    resultKind = -1;
    if ((op->c & kCallPairDroppedPlainly) != 0 && !m_bRaised && stack.m_pWords == w &&
        stack.m_iHoldChain == fp + op->d2 - 1) {
      // Nothing reaches the pair's object before its pop: its count is taken back where another
      // holder outlives it, and the pop meets no link.
      auto *object = reinterpret_cast<LObject *>(f[op->d2 - 1]);
      if (object == nullptr || object->ReleaseShared()) {
        stack.m_iHoldChain = static_cast<int64_t>(f[op->d2]);
        f[op->d2] = 0;
      }
    }
    if ((op->c & kCallReceiverPairDroppedPlainly) != 0 && !m_bRaised && stack.m_pWords == w &&
        stack.m_iHoldChain == fp + op->b - 1) {
      // The same for the receiver's pair; a last holder's release is left to the words' pop,
      // where a finaliser would run.
      ReleaseLinkedPair(stack, fp + op->b - 1);
    }
    if (m_nState != 1) m_bBreak.store(true, std::memory_order_relaxed);
    --budget;
    if ((op->c & 4) == 0 || budget <= 0 || m_bBreak.load(std::memory_order_relaxed) || stack.m_pWords != w ||
        m_pCodeBuf != running || stack.m_iFrameBase != fp || !enterable(*rc, *op->to0)) [[unlikely]] {
      // A pair in the way of the block after the call that the words behind drop plainly is
      // given back, and the block asked again.
      if ((op->c & 4) == 0 || op->nextBase == 0 || budget <= 0 || m_bBreak.load(std::memory_order_relaxed) ||
          m_bRaised || stack.m_pWords != w || m_pCodeBuf != running || stack.m_iFrameBase != fp) {
        SORVATH_STOP();
      }
      GiveBackPlainPairs(stack, fp + op->hereDepth, static_cast<uint32_t>(op->nextBase));
      if (!enterable(*rc, *op->to0)) SORVATH_STOP();
    }
    op = op->to0;
    goto *kTable[op->code];
  }
  const CalleeMemo *known = nullptr;
  for (const CalleeMemo &memo : callees) {
    if (memo.function == function) {
      known = &memo;
      break;
    }
  }
  if (known == nullptr) {
    const LCodeBuffer *code = function->m_spCode.get();
    const LRegisterCode *form = code != nullptr ? code->RegisterForm() : nullptr;
    if (form == nullptr || function->m_pfnNative || !function->m_vecCaptures.empty() ||
        function->m_iEntry < 0 || static_cast<uint64_t>(function->m_iEntry) >= code->m_code.size() ||
        form->m_nWords != code->m_code.size()) {
      goto call_leave;
    }
    const uint32_t at = form->m_vecEntries[static_cast<size_t>(function->m_iEntry)];
    if (at == LRegisterCode::kNoEntry || form->m_vecOps[at].code != regEnter) goto call_leave;
    const RegisterOp *start = &form->m_vecOps[at];
    CalleeMemo &memo = callees[nextCallee++ % kCalleeMemo];
    memo = CalleeMemo{function, form, start, LeafReturn(*start)};
    known = &memo;
  }
  // A getter done in place, where the frame would be made: a global receiver's pair left
  // uncounted (d2) stays so, as nothing runs that could let go of it.
  if (known->callee->m_getter.valid && (op->c & 4) != 0 && (op->d2 == 0 || known->entry->c2 != 0) &&
      (inPlace = GetterInPlace(stack, *function, *op, fp, resultKind)) != 0) {
    --budget;  // the call; the return's is counted as a native's
    goto done_in_place;
  }
  const LRegisterCode *callee = known->callee;
  const RegisterOp *entry = known->entry;
  const RegisterOp *lastLeaf = known->leaf;
  // A pointer argument taken uncounted goes only to an entry that counts it at once.
  if (op->d2 != 0 && entry->c2 == 0) goto call_leave;
  const auto sp = static_cast<uint64_t>(fp + op->hereDepth);
  if (lastLeaf != nullptr && (op->c & 4) != 0) {
    // A one-operation callee done in place: what its frame entry, its operator and its return
    // would check is checked here (the frame's room, the budget and the break flag of both,
    // pins, pointers to the stack, the hold chain below the block after the call, the value
    // register), and anything else takes the frame.
    const RegisterOp &enter = *entry;
    const RegisterOp &r = *lastLeaf;
    const RegisterOp *to = op->to0;
    if (sp + 4 + static_cast<uint64_t>(callee->m_nTop) <= stack.m_nCapacity && budget > 2 &&
        !m_bBreak.load(std::memory_order_relaxed) && m_vecPins.empty() && !stack.HasLinks() &&
        LinksBelowFloor(stack, fp, *to) && (r.kind == resultKind || !m_valResult.m_pObject)) [[likely]] {
      const int64_t at = stack.m_iArgBase + enter.imm2;
      const uint64_t argument = at >= 0 && at < static_cast<int64_t>(sp + 4) + enter.b ? w[at] : 0;
      uint64_t value = argument;
      if (r.preOp != 0) {
        const uint64_t b = r.preImmediate != 0 ? static_cast<uint64_t>(r.preImm) : argument;
        const uint64_t result = r.preOp == fusedLongAdd ? argument + b : ApplyFusedOperation(r.preOp, argument, b);
        if (r.a == r.preDst) value = result;
      }
      if (r.kind != resultKind) {
        MakePlainType(m_valResult.m_type, r.kind);
        resultKind = r.kind;
      }
      m_valResult.m_value = value;
      m_bRaised = false;
      budget -= 2;  // the call and the return
      op = to;
      if (op->code != regResult) goto *kTable[op->code];
      f[op->dst] = value;
      SORVATH_EDGE(0);
    }
  }
  if (sp + 2 > stack.m_nCapacity) goto call_leave;
  w[sp] = op->hereWord + 1;
  w[sp + 1] = reinterpret_cast<uint64_t>(m_pCodeBuf);
  // The stack top and frame end as the call leaves them are written only where the run stops
  // at the callee's entry: nothing in the form reads them before it leaves, which writes its own.
  const int64_t frameEnd = fp + op->hereFrameEnd;
  if (unmemoCalls == 0 && memoCalls < kCallMemo) {
    returnTo[memoCalls++] = {(op->c & 4) != 0 ? op->to0 : nullptr, rc, m_pCodeBuf, fp};
  } else {
    ++unmemoCalls;
  }
  m_pCodeBuf = function->m_spCode.get();
  m_bRaised = false;
  rc = callee;
  op = entry;
  // Calls count like jumps.
  if (--budget <= 0 || m_bBreak.load(std::memory_order_relaxed)) [[unlikely]] {
    stack.m_nTop = sp + 2;
    stack.m_iFrameEnd = frameEnd;
    m_ip = function->m_iEntry;
    SORVATH_STOP();
  }
  // The callee's frame entry, with what the call knows: the stack top, frame end and base.
  if (sp + 4 + static_cast<uint64_t>(callee->m_nTop) > stack.m_nCapacity) [[unlikely]] {
    // The words make the room, or raise the overflow.
    stack.m_nTop = sp + 2;
    stack.m_iFrameEnd = frameEnd;
    m_ip = op->word;
    SORVATH_STOP();
  }
  w[sp + 2] = static_cast<uint64_t>(frameEnd);
  w[sp + 3] = static_cast<uint64_t>(fp);
  fp = static_cast<int64_t>(sp + 4);
  stack.m_iFrameBase = fp;
  f = w + fp;
  SORVATH_ENTER_LOCALS();
  SORVATH_EDGE(0);
}

elem_leave:
  // An element read before a call's global pointer argument, which waits above it uncounted.
  SORVATH_COUNT_GLOBAL_ARGUMENT();
  goto leave_here;

result_object: {
  // An object result is pushed counted, as PushResult pushes it; its link is the next word's.
  LObject *object = m_valResult.m_pObject.Get();
  if (object != nullptr) object->AddRef();
  f[op->dst] = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object));
  SORVATH_EDGE(0);
}

call_leave:
  // The words make the call, which may reach a native: a global pointer argument the form took
  // uncounted is counted and linked as the words push it.
  SORVATH_COUNT_GLOBAL_ARGUMENT();
  goto leave_here;

h_return: {
  if (op->preOp != 0) SORVATH_PRE_OPERATION();
  // LoadResult of a plain value or an object (or none), then the frame left as LeaveFunction
  // leaves it, then Return; the words take every other case. The objects the
  // frame links (an object argument, the receiver) are released here when each has another
  // holder, so that no finaliser runs from the form; its pins are released as LeaveFunction
  // releases them.
  if (fp < 4) [[unlikely]] goto return_leave;
  const auto savedFp = static_cast<int64_t>(w[fp - 1]);
  const auto savedLp = static_cast<int64_t>(w[fp - 2]);
  auto *code = reinterpret_cast<LCodeBuffer *>(w[fp - 3]);
  const auto ip = static_cast<int64_t>(w[fp - 4]);
  const int64_t top = fp - 4 - op->imm;
  if (top < 0) [[unlikely]] goto return_leave;
  // A plain result over a plain value register; else the register kept as it is, or an object
  // result (`return c;`) counted into it before the frame lets go of anything, so that the
  // frame's own hold on it is never the last.
  const bool plainResult = op->c == 0;
  uint64_t value;
  if (plainResult) [[likely]] {
    // The calls of a loop set the same plain type each time: it is looked at only when it may
    // differ.
    if (op->kind != resultKind) {
      if (!LetGoOfResultObject(m_valResult) && !ResultMadeAtReturn(*op, fp, false)) [[unlikely]] SORVATH_STOP();
      MakePlainType(m_valResult.m_type, op->kind);
      resultKind = op->kind;
    }
    value = f[op->a];
  } else {
    if (op->c == kReturnObjectResult) {
      if (!CountResultObject(m_valResult, reinterpret_cast<LObject *>(f[op->a])) &&
          !ResultMadeAtReturn(*op, fp, true)) [[unlikely]] {
        SORVATH_STOP();
      }
      resultKind = -1;
    }
    value = m_valResult.m_value;
  }
  if (stack.m_iHoldChain >= top) {
    // A lone pair, the usual object argument, let go of in place as UnwindSharedTo does it.
    const int64_t pair = stack.m_iHoldChain;
    const auto next = static_cast<int64_t>(w[pair + 1]);
    auto *held = reinterpret_cast<LObject *>(w[pair]);
    if (next < top && next < pair && static_cast<uint64_t>(pair) + 1 < stack.m_nCapacity &&
        (held == nullptr || held->ReleaseShared())) [[likely]] {
      w[pair] = 0;
      stack.m_iHoldChain = next;
    } else if (!UnwindSharedTo(top) && !FrameLetGoOfAtReturn(*op, fp, top)) [[unlikely]] {
      SORVATH_STOP();
    }
  }
  // Only the frame's own pins are parked or let go of: a callee reading its caller's pinned
  // array has none.
  if (!m_vecPins.empty() && m_vecPins.back().frame >= fp) ParkPinsFrom(fp);
  if (plainResult) m_valResult.m_value = value;
  stack.m_nTop = static_cast<uint64_t>(top);
  const int64_t frameEnd = op->imm > 0 ? std::min(savedLp, top) : savedLp;
  stack.m_iFrameEnd = frameEnd;
  if (stack.HasLinks()) stack.NotifyPointers();
  m_pCodeBuf = code;
  m_bRaised = false;
  --budget;
  // Back in the caller's form when a call of this run left it here: the links are the call's
  // own, and the caller's block may be entered with the stack the return left.
  const ReturnMemo *memo = nullptr;
  if (unmemoCalls > 0) {
    --unmemoCalls;
  } else if (memoCalls > 0) {
    memo = &returnTo[--memoCalls];
  }
  if (memo != nullptr && memo->to != nullptr && memo->code == code && memo->fp == savedFp) {
    const RegisterOp *to = memo->to;
    if (top == savedFp + to->depth && frameEnd == savedFp + to->frameEnd &&
        (stack.m_iHoldChain < savedFp + to->floor || GaveBackCallPair(stack, savedFp, *memo->form, *to) ||
         to->code == regCheckedPop)) [[likely]] {
      fp = savedFp;
      stack.m_iFrameBase = fp;
      f = w + fp;
      if (budget <= 0 || m_bBreak.load(std::memory_order_relaxed)) [[unlikely]] {
        m_ip = ip;
        SORVATH_STOP();
      }
      rc = memo->form;
      op = to;
      if (op->code != regResult || !plainResult) goto *kTable[op->code];
      // The result taken straight into its slot: the value is plain, of the kind just set.
      f[op->dst] = value;
      SORVATH_EDGE(0);
    }
  }
  fp = savedFp >= 0 && savedFp <= fp ? savedFp : 0;
  stack.m_iFrameBase = fp;
  f = w + fp;
  m_ip = ip;
  if (code == nullptr || ip < 0 || static_cast<uint64_t>(ip) >= code->m_code.size()) SORVATH_STOP();
  const LRegisterCode *caller = code->RegisterForm();
  if (caller == nullptr || caller->m_nWords != code->m_code.size()) SORVATH_STOP();
  const uint32_t entry = caller->m_vecEntries[static_cast<size_t>(ip)];
  if (entry == LRegisterCode::kNoEntry || budget <= 0 || m_bBreak.load(std::memory_order_relaxed)) SORVATH_STOP();
  const RegisterOp &at = caller->m_vecOps[entry];
  if (at.code == regEnter) SORVATH_STOP();
  // A return into a caller this run did not call from (a method called at a program's top level,
  // whose run began in the callee) gives back the pairs in the way as a return to a call of the
  // run does.
  if (!enterable(*caller, at) &&
      !((GaveBackCallPair(stack, fp, *caller, at) || GaveBackReturnPlaces(stack, fp, *caller, at)) &&
        enterable(*caller, at))) {
    SORVATH_STOP();
  }
  rc = caller;
  op = &at;
  goto *kTable[op->code];
}
return_leave:
  // The words load the result from the top of the stack.
  if (op->d2 != 0) f[op->d2 - 1] = f[op->a];
  goto leave_here;

  // The rounds of a counted sum in registers (sum, a the counter, b the bound): each adds, steps
  // and tests, then counts its jump and looks at the budget and the break flag as its edge would.
#define SORVATH_SUM_ROUNDS(ADDEND, EXPR)                                  \
  do {                                                                    \
    sum += (ADDEND);                                                      \
    a += step;                                                            \
    more = (EXPR) != 0;                                                   \
    if (!more) break;                                                     \
    budget -= jumps;                                                      \
  } while (budget > 0 && !m_bBreak.load(std::memory_order_relaxed))

  // A branch's condition that a later test reads again (the left side of `&&` or `||`), stored
  // where the words keep it: d2 and b2 are the slots + 1.
#define SORVATH_KEEP_CONDITION(R) \
  do {                            \
    if (op->d2 != 0) {            \
      f[op->d2 - 1] = (R);        \
      if (op->b2 != 0) f[op->b2 - 1] = (R); \
    }                             \
  } while (false)

#define SORVATH_HANDLERS(NAME, EXPR)                    \
  h_bin_##NAME: {                                       \
    const uint64_t a = f[op->a], b = f[op->b];          \
    f[op->dst] = static_cast<uint64_t>(EXPR);           \
    SORVATH_EDGE(0);                                    \
  }                                                     \
  h_bini_##NAME: {                                      \
    const uint64_t a = f[op->a];                        \
    const auto b = static_cast<uint64_t>(op->imm);      \
    f[op->dst] = static_cast<uint64_t>(EXPR);           \
    SORVATH_EDGE(0);                                    \
  }                                                     \
  h_br_##NAME: {                                        \
    const uint64_t a = f[op->a], b = f[op->b];          \
    const auto r = static_cast<uint64_t>(EXPR);         \
    SORVATH_KEEP_CONDITION(r);                          \
    if (r != 0) SORVATH_EDGE(1);                        \
    SORVATH_EDGE(0);                                    \
  }                                                     \
  h_bri_##NAME: {                                       \
    const uint64_t a = f[op->a];                        \
    const auto b = static_cast<uint64_t>(op->imm);      \
    const auto r = static_cast<uint64_t>(EXPR);         \
    SORVATH_KEEP_CONDITION(r);                          \
    if (r != 0) SORVATH_EDGE(1);                        \
    SORVATH_EDGE(0);                                    \
  }                                                     \
  h_upd_##NAME:                                         \
  h_updi_##NAME:                                        \
  h_updb_##NAME: {                                      \
    if (op->scaleFrom >= 0) {                           \
      f[op->scaleTo] = f[op->scaleFrom] * static_cast<uint64_t>(op->scale); \
      f[op->scaleCopy] = f[op->scaleTo];                \
    }                                                   \
    SORVATH_ELEMENT_ADDRESS();                          \
    const uint64_t value = LoadKindAt(op->kind, address); \
    f[op->dst + 1] = value;                             \
    uint64_t a, b;                                      \
    if (op->code >= regElemUpdateBefore) {              \
      a = f[op->b2];                                    \
      b = value;                                        \
    } else {                                            \
      a = value;                                        \
      b = op->code >= regElemUpdateImm ? static_cast<uint64_t>(op->imm2) : f[op->b2]; \
    }                                                   \
    const auto r = static_cast<uint64_t>(EXPR);         \
    f[op->c] = r;                                       \
    f[op->d2] = reinterpret_cast<uint64_t>(address);    \
    StoreKindAt(op->kind, address, r);                  \
    SORVATH_EDGE(0);                                    \
  }                                                     \
  h_sum_##NAME: {                                       \
    /* s += x and the step, looping on itself: the sum and the counter in registers. */ \
    uint64_t sum = f[op->preDst], a = f[op->dst];     \
    const uint64_t step = static_cast<uint64_t>(op->imm); \
    const uint64_t b = op->c != 0 ? f[op->b] : static_cast<uint64_t>(op->imm2); \
    const unsigned jumps = op->jumps1;                \
    bool more;                                        \
    if (op->preImmediate == 0 && op->preB == op->dst) { \
      SORVATH_SUM_ROUNDS(a, EXPR);                      \
    } else {                                          \
      const uint64_t x = op->preImmediate != 0 ? static_cast<uint64_t>(op->preImm) : f[op->preB]; \
      SORVATH_SUM_ROUNDS(x, EXPR);                      \
    }                                                 \
    f[op->preDst] = sum;                              \
    f[op->dst] = a;                                   \
    if (more) goto leave;                             \
    SORVATH_EDGE(0);                                  \
  }                                                     \
  h_held_##NAME: {                                      \
    /* As h_held_access reads the value, then the operator of the operation behind. */ \
    const auto *p = reinterpret_cast<const LPointerObj *>(op->imm); \
    const uint64_t bytes = s_nPrimitiveSize[op->kind];  \
    const uint64_t pos = static_cast<uint64_t>(op->imm2) + p->m_iPos; \
    const uint64_t upper = p->m_iUpper;                 \
    uint8_t *const data = p->m_pData;                   \
    if (data == nullptr || pos < p->m_iLower || bytes > upper || pos > upper - bytes) [[unlikely]] { \
      goto held_leave;                                  \
    }                                                   \
    f[op->dst + 2] = LoadKindAt(op->kind, data + pos);  \
    const uint64_t a = f[op->a];                        \
    const uint64_t b = op->preImmediate != 0 ? static_cast<uint64_t>(op->preImm) : f[op->b]; \
    f[op->c] = static_cast<uint64_t>(EXPR);             \
    SORVATH_EDGE(0);                                    \
  }                                                     \
  h_step_##NAME: {                                      \
    if (op->preOp != 0) SORVATH_PRE_OPERATION();        \
    const uint64_t a = f[op->a] + static_cast<uint64_t>(op->imm); \
    f[op->dst] = a;                                     \
    const uint64_t b = op->c != 0 ? f[op->b] : static_cast<uint64_t>(op->imm2); \
    if ((EXPR) != 0) SORVATH_EDGE(1);                   \
    SORVATH_EDGE(0);                                    \
  }
  SORVATH_REGISTER_OPERATIONS(SORVATH_HANDLERS)
#undef SORVATH_HANDLERS
#undef SORVATH_KEEP_CONDITION
#undef SORVATH_SUM_ROUNDS
#undef SORVATH_EDGE
#undef SORVATH_ENTER_LOCALS
#undef SORVATH_PRE_OPERATION
#undef SORVATH_ELEMENT_ADDRESS
#undef SORVATH_COUNT_GLOBAL_ARGUMENT
#undef SORVATH_ENTERABLE_AFTER_PLAIN
#undef SORVATH_STOP
}

#undef SORVATH_REGISTER_OPERATIONS

}  // namespace Sorvath
