// Steps joined to the one before them. A variable's value copied by its load, and an
// operator, comparison or store run by the load of its right operand: `i < n`, `x * 1103`,
// `v / 3.0`, `i += 1`, `F( y )` read the number where it lies (a local, a global, a member by
// index, a constant) instead of pushing a temporary reference or value that the next step
// would only read and give back. Each is done only where that step's own handler would take
// its number path, and leaves the stack, the result's kind and mask and the trace as the two
// steps would; anything else is left to the handler. A comparison's conditional jump and a
// store's discard run without a dispatch of their own.
#include <cstring>
#include "lindrel/runtime/context/hot_code.h"

#include "lindrel/runtime/context/instructions/legacy_handlers.h"
#include "lindrel/runtime/context/instructions/legacy_instruction_support.h"
#include "lindrel/runtime/context/instructions/legacy_number_operands.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/references/bvs_reference.h"

namespace BVSLegacy {

namespace {

// The top entry when it lies above the innermost frame's base and is not null, not taken
// (what the operator's pop of its left operand would find).
BVSObject *TopAboveFrame(BVSContext &c) {
  ObjectList &elements = c.objectStack.Elements();
  if (elements.count == 0) return nullptr;
  const uint32_t blocks = c.objectStack.GetBlockCount();
  const BVSStack::EStackBlock *innermost = blocks != 0 ? c.objectStack.GetBlock(blocks - 1) : nullptr;
  if (innermost != nullptr && elements.count <= innermost->base) return nullptr;
  return elements.items[elements.count - 1];
}

// The left operand is replaced by the outcome, as the operator's pops and push would.
const char *ReplaceLeft(BVSContext &c, BVSObject *left, BVSObject *outcome) {
  ObjectList &elements = c.objectStack.Elements();
  elements.items[--elements.count] = nullptr;
  c.ReleaseTemporary(left);
  return Push(c, outcome);
}

}  // namespace

namespace {

// The value at `bytes` as a T, widened.
template <class T>
int64_t Widened(const uint8_t *bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return static_cast<int64_t>(value);
}

}  // namespace

LoadedNumber ConstantAt(uint8_t type, const uint8_t *bytes) {
  LoadedNumber number{false, 0, 0};
  switch (type) {
    case kTypeBoolean:
    case kTypeInt8: number.integer = Widened<int8_t>(bytes); break;
    case kTypeUInt8: number.integer = Widened<uint8_t>(bytes); break;
    case kTypeInt16: number.integer = Widened<int16_t>(bytes); break;
    case kTypeUInt16: number.integer = Widened<uint16_t>(bytes); break;
    case kTypeInt32:
    case kTypeInt32Narrow: number.integer = Widened<int32_t>(bytes); break;
    case kTypeUInt32: number.integer = Widened<uint32_t>(bytes); break;
    case kTypeInt64: number.integer = Widened<int64_t>(bytes); break;
    default:
      number.isReal = true;
      std::memcpy(&number.real, bytes, 8);
      break;
  }
  return number;
}

namespace {

// The load at the context's position, when it is a number constant or a local of the running
// frame by a non-negative index followed by at least `after` bytes of code: the number it would
// push (read without running it; false when the local holds no Integer or Real) and where the
// instruction after it stands.
bool PeekNumberLoad(BVSContext &c, uint32_t after, LoadedNumber &number, uint32_t &nextAt) {
  nextAt = NumberLoadEnd(c, after);
  if (nextAt == 0) return false;
  const uint8_t *code = c.GetCode();
  const uint32_t position = c.ip;
  const uint8_t *operand = code + position + 3;
  if (code[position + 1] == kImmediate) {
    number = ConstantAt(code[position + 2], operand);
    return true;
  }
  // A negative index counts from the top, which a push before it would move.
  int32_t subscript;
  std::memcpy(&subscript, operand, 4);
  return subscript >= 0 && NumberIn(LocalAt(c, subscript), number);
}

// The same load when an operator or a comparison follows it, and where that stands.
bool PeekOperandLoad(BVSContext &c, LoadedNumber &number, uint32_t &operatorAt) {
  if (!PeekNumberLoad(c, 2, number, operatorAt)) return false;
  const uint8_t next = c.GetCode()[operatorAt];
  return next == kOpOperate || next == kOpCompare;
}

}  // namespace

bool JoinOperator(BVSContext &c, const LoadedNumber &right, const char **failed) {
  const uint32_t at = c.ip;
  const uint32_t length = c.GetCodeLength();
  if (!c.JoinsSteps() || length < 2 || at > length - 2) return false;
  const uint8_t opcode = c.GetCode()[at];
  if (opcode != kOpOperate && opcode != kOpCompare) return false;
  const uint8_t operation = c.GetCode()[at + 1];
  BVSObject *left = TopAboveFrame(c);
  if (left == nullptr) return false;
  BVSObject *x = FollowReferences(left);
  LoadedNumber v{}, outcome{};
  if (!NumberIn(x, v) || !NumberOutcome(opcode, operation, v, right, outcome)) return false;
  c.NoteJoinedStep(at, opcode);
  c.ip = at + 2;
  // The outcome goes where the handler puts it: into the left operand when that is a
  // temporary number of the outcome's kind (an Integer keeping its mask for arithmetic, taking
  // the full width for a comparison), else into a new full-width one.
  if (x == left && outcome.isReal == v.isReal) {
    if (outcome.isReal) {
      static_cast<BVSReal *>(left)->SetValue(outcome.real);
    } else if (opcode == kOpOperate) {
      static_cast<BVSInteger *>(left)->SetValue(outcome.integer);
    } else {
      static_cast<BVSInteger *>(left)->Set(outcome.integer, BVSInteger::kFull);
    }
    *failed = nullptr;
  } else if (outcome.isReal) {
    *failed = ReplaceLeft(c, left, NewReal(c, outcome.real));
  } else {
    *failed = ReplaceLeft(c, left, NewInteger(c, outcome.integer));
  }
  if (*failed == nullptr) *failed = opcode == kOpCompare ? JoinConditionalJump(c) : JoinResultStore(c);
  return true;
}

bool JoinOperandPair(BVSContext &c, const LoadedNumber &left, const char **failed) {
  if (!c.JoinsSteps() || !PushLandsAboveFrame(c)) return false;
  const uint32_t load = c.ip;
  uint32_t at = 0;
  LoadedNumber right{}, outcome{};
  if (!PeekOperandLoad(c, right, at)) return false;
  const uint8_t opcode = c.GetCode()[at];
  if (!NumberOutcome(opcode, c.GetCode()[at + 1], left, right, outcome)) return false;
  c.NoteJoinedStep(load, kOpLoad);
  c.NoteJoinedStep(at, opcode);
  c.ip = at + 2;
  // The left operand would have been a reference: the outcome is a new full-width number.
  *failed = outcome.isReal ? Push(c, NewReal(c, outcome.real)) : PushInteger(c, outcome.integer);
  if (*failed == nullptr) *failed = opcode == kOpCompare ? JoinConditionalJump(c) : JoinResultStore(c);
  return true;
}

bool JoinStore(BVSContext &c, const LoadedNumber &source, const char **failed) {
  const uint32_t at = c.ip;
  const uint32_t length = c.GetCodeLength();
  if (!c.JoinsSteps() || length < 2 || at > length - 2) return false;
  const uint8_t code = c.GetCode()[at + 1];
  // The destination is the entry below the source the store would pop; the source must lie
  // above the innermost frame's base for that pop.
  ObjectList &elements = c.objectStack.Elements();
  if (elements.count == 0 || !PushLandsAboveFrame(c)) return false;
  BVSObject *destination = elements.items[elements.count - 1];
  if (destination == nullptr || destination->GetKind() != BVSKind::kReference) return false;
  // A reference's assignment and operators are its target's.
  if (!StoreNumber(static_cast<BVSReference *>(destination)->GetTarget(), code, source)) return false;
  c.NoteJoinedStep(at, kOpStore);
  c.ip = at + 2;
  *failed = JoinDiscard(c);
  return true;
}

bool JoinVariableStore(BVSContext &c, BVSObject *destination, const char **failed) {
  // The reference the load would push must lie above the innermost frame's base, where the
  // discard pops it.
  if (!c.JoinsSteps() || !PushLandsAboveFrame(c)) return false;
  const uint32_t load = c.ip;
  LoadedNumber source{};
  uint32_t at = 0;
  // the store's two bytes and the discard's one
  if (!PeekNumberLoad(c, 3, source, at)) return false;
  const uint8_t *code = c.GetCode();
  if (code[at] != kOpStore || code[at + 2] != kOpDiscard) return false;
  if (!StoreNumber(destination, code[at + 1], source)) return false;
  c.NoteJoinedStep(load, kOpLoad);
  c.NoteJoinedStep(at, kOpStore);
  c.NoteJoinedStep(at + 2, kOpDiscard);
  c.ip = at + 3;
  *failed = nullptr;
  return true;
}

RUXAL_LINDREL_HOT const char *JoinResultStore(BVSContext &c) {
  if (!NextIs(c, kOpStore) || c.GetCodeLength() - c.ip < 2) return nullptr;
  const uint32_t at = c.ip;
  ObjectList &elements = c.objectStack.Elements();
  // The store pops the outcome (which must lie above the innermost frame's base) and stores
  // into the reference below it.
  BVSObject *source = TopAboveFrame(c);
  if (source == nullptr || elements.count < 2 || source->GetReferrers() != nullptr) return nullptr;
  BVSObject *destination = elements.items[elements.count - 2];
  LoadedNumber number{};
  if (destination == nullptr || destination->GetKind() != BVSKind::kReference || !NumberIn(source, number)) return nullptr;
  if (!StoreNumber(static_cast<BVSReference *>(destination)->GetTarget(), c.GetCode()[at + 1], number)) return nullptr;
  c.NoteJoinedStep(at, kOpStore);
  c.ip = at + 2;
  elements.items[--elements.count] = nullptr;
  c.ReleaseTemporary(source);
  return JoinDiscard(c);
}

bool JoinIndexedElement(BVSContext &c, const LoadedNumber &index, const char **failed) {
  // A Real index is converted by the general path; the index would be popped above the frame.
  if (index.isReal || !c.JoinsSteps() || !PushLandsAboveFrame(c)) return false;
  c.NoteJoinedStep(c.ip, kOpIndirectElementReference);
  ++c.ip;
  *failed = IndirectElementByInteger(c, index.integer);
  return true;
}

bool JoinValueCopy(BVSContext &c, BVSObject *element, const char **failed) {
  constexpr uint8_t kTakeValue = 6;
  const uint32_t at = c.ip;
  const uint32_t length = c.GetCodeLength();
  if (!c.JoinsSteps() || length < 2 || at > length - 2) return false;
  if (c.GetCode()[at] != kOpSpecialOperate || c.GetCode()[at + 1] != kTakeValue) return false;
  // The reference the load would push is what the copy pops: it must land above the frame.
  if (!PushLandsAboveFrame(c)) return false;
  BVSObject *copy = nullptr;
  if (BVSInteger *integer = AsInteger(element)) {
    // The pool's Integer with the variable's value and width.
    BVSInteger *number = NewInteger(c, integer->GetValue());
    if (number != nullptr && integer->GetMask() != BVSInteger::kFull) number->Set(integer->GetValue(), integer->GetMask());
    copy = number;
  } else if (BVSReal *real = AsReal(element)) {
    copy = NewReal(c, real->GetValue());
  } else {
    return false;
  }
  c.NoteJoinedStep(at, kOpSpecialOperate);
  c.ip = at + 2;
  *failed = Push(c, copy);
  return true;
}

const char *JoinConditionalJump(BVSContext &c) {
  return NextIs(c, kOpJumpIf) ? RunJoined(c, kOpJumpIf, OpJumpIf) : nullptr;
}

RUXAL_LINDREL_HOT const char *JoinDiscard(BVSContext &c) {
  if (!NextIs(c, kOpDiscard)) return nullptr;
  c.NoteJoinedStep(c.ip, kOpDiscard);
  ++c.ip;
  // OpDiscard's pop in line: nearly every statement that is no run of numbers ends here.
  ObjectList &elements = c.objectStack.Elements();
  if (elements.count == 0) return nullptr;
  const uint32_t blocks = c.objectStack.GetBlockCount();
  const BVSStack::EStackBlock *innermost = blocks != 0 ? c.objectStack.GetBlock(blocks - 1) : nullptr;
  if (innermost != nullptr && elements.count <= innermost->base) return nullptr;
  // As PopAboveFrame pops: an empty entry on top stays where it is.
  BVSObject *top = elements.items[elements.count - 1];
  if (top == nullptr) return nullptr;
  elements.items[--elements.count] = nullptr;
  c.ReleaseTemporary(top);
  return nullptr;
}

}  // namespace BVSLegacy
