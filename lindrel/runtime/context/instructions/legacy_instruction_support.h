// What the legacy instruction handlers share: the operand reader over the context's code, the
// bounded pop and the push of the object stack, temporaries, composed messages, and the steps
// of the call protocol (argument collection, unwinding, return addresses, try frames).
#pragma once

#include <cstdint>
#include <string>

#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/instructions/legacy_code_reader.h"
#include "lindrel/runtime/context/instructions/loaded_number.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/strings/bvs_string.h"

class BVSClassInfo;
class BVSInteger;
class BVSPointer;
class BVSReal;
class BVSPointerReference;
class BVSReference;
class BVSString;

namespace BVSLegacy {

// Messages shared by several instructions.
extern const char kNoThis[];           // "this オブジェクトが見つかりません。"
extern const char kMissingArgument[];  // "関数呼出し命令で引数が取得できませんでした。"
extern const char kBadReturnAddress[];  // "関数の復帰アドレスが不正です。"
extern const char kNoSpecialOperand[];  // "特殊演算子にオペランドが指定されていません。"
extern const char kUndefinedSpecial[];  // "定義されていない特殊演算子です。"
extern const char kOutOfMemory[];       // "メモリが不足しています。"

// The operand reader at the context's instruction pointer, or at another position.
inline CodeReader OperandsAt(BVSContext &c, uint32_t &position) {
  return CodeReader(c.GetCode(), c.GetCodeLength(), position);
}
inline CodeReader Operands(BVSContext &c) { return OperandsAt(c, c.ip); }
// The failure of a cut operand or a target outside the code.
inline const char *OutsideCode() { return BVSContext::kCodeOutOfRange; }

// The local of the running frame at a non-negative index, as the stack's own index and element
// steps find it; null for a place that holds nothing (which the general steps then report or
// fill from a template).
inline BVSObject *LocalAt(BVSContext &c, int32_t subscript) {
  const BVSStack::EStackBlock *frame = c.objectStack.GetCurrentBlock();
  return c.objectStack.Elements().GetAt(static_cast<uint32_t>(subscript) + (frame != nullptr ? frame->base : 0));
}

// The top entry, not taken (null when the stack is empty).
inline BVSObject *Top(BVSContext &c) {
  ObjectList &elements = c.objectStack.Elements();
  return elements.count != 0 ? elements.items[elements.count - 1] : nullptr;
}
// Appends to the object stack; when it cannot grow the object is released and the message
// returned.
const char *PushFailed(BVSContext &c, BVSObject *object);
inline const char *Push(BVSContext &c, BVSObject *object) {
  if (object != nullptr && c.objectStack.Elements().Add(object) >= 0) [[likely]] return nullptr;
  return PushFailed(c, object);
}

// A String nobody refers to, let go as ReleaseTemporary lets it go: emptied into its pool, else
// (the pool full) the general way. In line for the scopes that let one go on every pass.
inline void ReleaseQuietString(BVSContext &c, BVSString *text) {
  BVSContext::ETemporaryStack &strings = c.GetPool(BVSContext::kStringPool);
  if (strings.IsFull()) {
    c.ReleaseTemporary(text);
    return;
  }
  text->RecycleText();
  strings.Push(text);
}
// Temporaries from the context's pools (new when a pool is empty); null only without memory.
BVSReference *NewReference(BVSContext &c, BVSObject *target);
BVSInteger *NewInteger(BVSContext &c, int64_t value);
// As BVSReal::Create makes it (a pooled Real keeps its precision code), the pool taken by kind.
BVSReal *NewReal(BVSContext &c, double value);
BVSPointer *NewPointer(BVSContext &c);
BVSPointerReference *NewPointerReference(BVSContext &c);
BVSString *NewString(BVSContext &c, const wchar_t *text);
// NewString with room for `more` characters appended after the text (a join's left side).
BVSString *NewStringWithRoom(BVSContext &c, const wchar_t *text, uint32_t more);
// A join's left side and its right in one: NewStringWithRoom for tail's text, with tail's text
// written after it in the same step where both fit a pooled String's parked room and the length
// limit (*joined true). Otherwise *joined is false and the caller appends tail as ever, which
// reports a text past the limit. Null when no String could be had.
BVSString *NewJoinedString(BVSContext &c, const wchar_t *text, const BVSString &tail, bool *joined);
// Pushes a new temporary; the out-of-memory message when it cannot be made.
const char *PushReference(BVSContext &c, BVSObject *target);
const char *PushInteger(BVSContext &c, int64_t value);

// ---- steps joined to the one before them ----
// A handler may run the instruction after its own as part of its step where that saves a
// temporary or a dispatch and changes nothing a script sees: the joined step is traced and
// counted as its own (NoteJoinedStep), its failures are its own, at its own position. No
// joined step joins a further one that could jump back, so every loop still passes the run
// loop's checks.

// Whether the instruction at the context's position is `opcode` and may be joined.
inline bool NextIs(BVSContext &c, uint8_t opcode) {
  return c.ip < c.GetCodeLength() && c.GetCode()[c.ip] == opcode && c.JoinsSteps();
}
// Runs the instruction at the context's position (NextIs said it is `opcode`) by its handler.
inline const char *RunJoined(BVSContext &c, uint8_t opcode, const char *(*handler)(BVSContext &)) {
  c.NoteJoinedStep(c.ip, opcode);
  ++c.ip;
  return handler(c);
}

// The same for an instruction the readers of the trace find right after the step at `before`
// (a call's callee, the instruction after an entry: RunStepEnd), traced in
// the slot that step's trace ends with (a load with the run it starts). Position 0, which the
// readers cannot tell from none, is traced on its own.
const char *LoadAfter(BVSContext &c, uint32_t before);
// The load after the entry of a direct call's callee (past its opcode), the call at `call`, with
// the run it starts: the call's own slot, which the call left to it (the call traces itself
// when dispatched), stands for the call, the entry, the load and the run.
const char *LoadAfterCall(BVSContext &c, uint32_t call);
// A load run inside the step before it, traced by that step (RunJoined): the table's OpLoad
// traces itself, as the dispatched step.
const char *LoadJoined(BVSContext &c);
// The load at the target of the jump at `jump` (past its opcode), with the run it starts,
// traced with the jump, which traces itself (BVSContext::NoteJumpSteps).
const char *LoadAfterJump(BVSContext &c, uint32_t jump);
inline const char *RunJoinedAfter(BVSContext &c, uint32_t before, uint8_t opcode, const char *(*handler)(BVSContext &)) {
  if (c.ip == 0) return RunJoined(c, opcode, handler);
  ++c.ip;
  if (opcode == kOpLoad) return LoadAfter(c, before);
  c.NoteJoinedStepAfter(before, c.ip - 1, opcode);
  return handler(c);
}

// When the instruction at the context's position is an operator or a comparison that takes
// this number as its right operand, on a number left on the stack, a store of it into an
// Integer or Real variable, or an element reference with it as the index, runs it at once
// without a temporary for the number, as its own handler would; the position then stands past
// it and *failed holds its result. False (nothing changed) when that handler would take
// another path.
bool JoinOperator(BVSContext &c, const LoadedNumber &right, const char **failed);
// The run of number steps that starts with the load at the context's position (number_groups.h),
// done at once: true when it ran (the position then stands after it, or where its jump went,
// *failed holds null and *further the steps it ran after the load, for the caller to trace);
// false with nothing changed when there is no such run or one of its steps would leave the
// number path. The look-up is in line: most loads start no run, and the run's own frame is
// large.
bool RunNumberGroupAt(BVSContext &c, const NumberGroup &group, const char **failed, uint32_t *further);
// Whether an entry pushed now would lie above the innermost frame's base, where a pop finds it.
inline bool PushLandsAboveFrame(BVSContext &c) {
  const uint32_t blocks = c.objectStack.GetBlockCount();
  const BVSStack::EStackBlock *innermost = blocks != 0 ? c.objectStack.GetBlock(blocks - 1) : nullptr;
  return innermost == nullptr || c.objectStack.Elements().count >= innermost->base;
}
inline bool RunNumberGroup(BVSContext &c, const char **failed, uint32_t *further) {
  const NumberGroup *run = c.NumberRuns().At(c.GetCode(), c.GetCodeLength(), c.ip - 1);
  if (run == nullptr || !c.JoinsSteps() || !PushLandsAboveFrame(c)) return false;
  return RunNumberGroupAt(c, *run, failed, further);
}
struct FrameEntryRecipe;
struct RememberedDeclaration;
// A remembered declaration of an Integer, Real or String local, or of a class object the
// context keeps whole for its class (BVSContext::TakeKeptStructure), done without a step of its
// own (a run's): the local made and named as the declaration makes it (the position is the
// caller's to move); false with nothing changed for another type or where it cannot be made
// so, which the declaration's own step then does.
bool DeclareLocal(BVSContext &c, const RememberedDeclaration &declaration);
// The same for a remembered unnamed scope whose entry's operands start at `position` and end at
// `end`: its block pushed as the entry's own step pushes it; false with nothing changed where
// that step would take another way (not remembered, the depth limit).
bool EnterScopeInRun(BVSContext &c, uint32_t position, uint32_t end);
// The leave of the innermost scope where it lets its locals go quietly (no destructor, nobody
// referring to them); false otherwise, with nothing changed but the quiet numbers and texts on
// its top let go, which nobody sees.
bool LeaveScopeInRun(BVSContext &c);
// The number constant of that type at `bytes` (ConstantSize(type) of them).
LoadedNumber ConstantAt(uint8_t type, const uint8_t *bytes);
bool JoinStore(BVSContext &c, const LoadedNumber &source, const char **failed);
// The same for an element reference by a computed index that takes an Integer as the index.
bool JoinIndexedElement(BVSContext &c, const LoadedNumber &index, const char **failed);
// The element reference by a computed index with the index an Integer's value: the container
// popped, the element (or its reference) pushed, as OpIndirectElementReference does.
const char *IndirectElementByInteger(BVSContext &c, int64_t subscript);
// The two, with the opcode after the load looked at first (most loads are followed by
// another load).
inline bool UseLoadedNumber(BVSContext &c, const LoadedNumber &number, const char **failed) {
  if (c.ip >= c.GetCodeLength()) return false;
  const uint8_t next = c.GetCode()[c.ip];
  if (next == kOpOperate || next == kOpCompare) return JoinOperator(c, number, failed);
  if (next == kOpIndirectElementReference) return JoinIndexedElement(c, number, failed);
  return next == kOpStore && JoinStore(c, number, failed);
}
// A local's number about to be pushed as a left operand: when the next instruction loads a
// number constant or local and the one after is an operator or comparison on the two that
// takes its number path, the three run at once, with the outcome pushed as the operator
// would push it and no temporary for either operand; false (nothing changed) otherwise.
bool JoinOperandPair(BVSContext &c, const LoadedNumber &left, const char **failed);
// A variable's Integer or Real whose reference the next instruction would only take the value
// of (the special operation that copies a reference's target: an argument or a value made of
// a variable): the copy is pushed at once, as that step would push it; false (nothing changed)
// otherwise.
bool JoinValueCopy(BVSContext &c, BVSObject *element, const char **failed);
// The size of the value operand of a number constant of that type; 0 for another type.
inline uint32_t ConstantSize(uint8_t type) {
  switch (type) {
    case kTypeBoolean:
    case kTypeInt8:
    case kTypeUInt8: return 1;
    case kTypeInt16:
    case kTypeUInt16: return 2;
    case kTypeInt32:
    case kTypeInt32Narrow:
    case kTypeUInt32: return 4;
    case kTypeInt64:
    case kTypeReal: return 8;
    default: return 0;
  }
}
// Where the instruction after a load at the context's position stands when that load is of a
// number constant or a local by index and `after` bytes of code follow it; 0 otherwise.
inline uint32_t NumberLoadEnd(BVSContext &c, uint32_t after) {
  const uint8_t *code = c.GetCode();
  const uint32_t at = c.ip, length = c.GetCodeLength();
  if (length < 3 + after || at > length - 3 - after || code[at] != kOpLoad) return 0;
  const uint8_t storage = code[at + 1], selector = code[at + 2];
  const uint32_t size = storage == kImmediate ? ConstantSize(selector)
                        : storage == kObjectStack && selector == kSelectIndex ? 4 : 0;
  if (size == 0 || size > length - 3 - after - at) return 0;
  return at + 3 + size;
}
// Whether the instruction at the context's position loads a number constant or a local by
// index and an operator or a comparison follows it: the shape JoinOperandPair takes.
inline bool NextIsOperandLoad(BVSContext &c) {
  const uint32_t next = NumberLoadEnd(c, 2);
  return next != 0 && (c.GetCode()[next] == kOpOperate || c.GetCode()[next] == kOpCompare);
}
// A variable's Integer or Real (a local, an element) about to be pushed by reference as a
// store's destination: when the next instruction loads a number constant or local and a store
// of it (on the store's number path) and the discard that ends the statement follow, they run
// at once on the variable, with nothing pushed (`i += 1`, `j += step`, `flags[j] := 1`); false
// (nothing changed) otherwise.
bool JoinVariableStore(BVSContext &c, BVSObject *destination, const char **failed);
// Whether the instruction at the context's position loads a number constant or a local by
// index and a store follows it: the shape JoinVariableStore takes.
inline bool NextIsStoredLoad(BVSContext &c) {
  const uint32_t next = NumberLoadEnd(c, 3);
  return next != 0 && c.GetCode()[next] == kOpStore;
}
// After a comparison: the conditional jump that usually follows it, joined.
const char *JoinConditionalJump(BVSContext &c);
// After an operator that pushed a new number (nobody refers to it): the store of it into the
// Integer or Real variable that the reference below it names, with the discard after it,
// joined where the store would take its number path (`x := x * 3 + 1`); null, or the failure
// of the discard.
const char *JoinResultStore(BVSContext &c);
// After a store: the discard of its destination that ends an assignment statement, joined.
const char *JoinDiscard(BVSContext &c);
// An image's String constant whose load the operator `+` follows, on a String or a reference to
// one (`name + " Smith"`, each `+ ","` of a join): appended as that operator appends it, into the
// String temporary on the left in place, else into a copy of the variable's text, without the
// String the load would push. The position stands at the operator; false, nothing changed, for
// any other shape.
bool JoinConstantAppend(BVSContext &c, const BVSString *constant, const char **failed);

// The operand as a name: the interned text, or the constant's. False when the operand is cut.
bool ReadName(BVSContext &c, CodeReader &in, const wchar_t *&text);
// The operand as a new temporary string (a constant's text and its stream state copied);
// null with *cut set when the operand is cut, null alone without memory.
BVSString *ReadStringValue(BVSContext &c, CodeReader &in, bool *cut);

// The image's class of that index, or null.
BVSClassInfo *ClassAt(BVSContext &c, uint32_t index);
// The object in the this slot, or null.
BVSObject *ThisSlot(BVSContext &c);

// A message composed in the context's error text.
class Message {
 public:
  Message &Add(const char *utf8);
  Message &Add(const wchar_t *text);
  // A result's text (a code replaced by its text).
  Message &AddResult(const char *result);
  Message &AddNumber(int64_t value);
  const char *Store(BVSContext &c) const { return c.SetErrorText(text_.c_str()); }

 private:
  std::string text_;
};

// ---- the call protocol ----

// The index below which the innermost frame's objects begin (0 without frames). In line: every
// call and member call asks.
inline uint32_t FrameFloor(BVSContext &c) {
  const uint32_t frames = c.objectStack.GetBlockCount();
  BVSStack::EStackBlock *frame = frames != 0 ? c.objectStack.GetBlock(frames - 1) : nullptr;
  return frame != nullptr ? frame->base : 0;
}

// Empties the argument array and moves `count` objects off the stack into it, the first
// pushed becoming argument 0. The count is checked against the objects above the innermost
// frame before any storage is reserved. With keepLocals (a tail call) references to locals of
// the frames about to be left become copies.
const char *CollectArguments(BVSContext &c, uint32_t count, bool keepLocals);
// Pushes the return address, marks the innermost frame as a call boundary and goes to target
// (which must name a byte of the code).
const char *EnterCall(BVSContext &c, uint32_t target);
// A direct call (its opcode at `call`, the position past its operands) of `count` arguments
// into the function at `address`, when its entry is remembered and takes only Integer
// parameters and each argument is a full Integer nobody refers to (a value worked out for the
// call): the arguments become the parameters where they stand and the return address goes in
// below them, as collecting them, entering the call and binding them would leave the stack and
// the trace, and *result is the entry's joined step's. False, with nothing changed, otherwise.
bool CallWithPlainIntegers(BVSContext &c, uint32_t call, uint32_t count, uint32_t address, const char **result);
// As CallWithPlainIntegers, into a function of Integer, String and Real parameters (not all
// Integers) with full Integers, texts and numbers as their arguments: a String parameter takes
// a String of its own nobody refers to as itself and a variable's or a reference's text as a
// copy, a Real parameter a Real of its own with its argument's number (a Real's or an
// Integer's), as the entry's binding would leave them. CallWithPlainIntegers hands it the
// calls it finds entries of such parameters for (its first checks made).
bool CallWithValuesInPlace(BVSContext &c, uint32_t call, uint32_t count, uint32_t address, const char **result);
// A member call (the position past its operands) of `count` objects on the stack into the
// class's function of that index, when the receiver is a variable's plain reference, the
// member is the image's own function whose entry is remembered and takes the this reference
// and Integer parameters, and each argument after the receiver is a full Integer nobody refers
// to: the receiver takes the member's view and becomes the this parameter where it stands, the
// Integers the parameters, the return address goes in below them, as collecting them, entering
// the call and binding them would leave the stack and the trace (the entry a step of its own),
// and *result is the entry's joined step's. False, with nothing changed, otherwise, and
// *refusal says how far it went: kLookedUp where the member was looked up on the receiver
// (*looked holds its record, which the general path takes instead of looking again),
// kOtherParameters as kLookedUp where the member's entry takes Strings or Reals after this,
// kOtherArguments where an argument after the receiver was a text or a Real (or a reference
// leading to one) and nothing was looked up, else kBefore.
enum class InPlaceRefusal : uint8_t { kBefore, kLookedUp, kOtherArguments, kOtherParameters };
bool CallMemberInPlace(BVSContext &c, uint32_t count, uint32_t index, const char **result,
                       MemberFunctionHandle *looked, InPlaceRefusal *refusal);
// The callee's frame of a call bound in place, made where its `count` parameters stand from
// `first` on (every parameter bound, a member call's receiver pointed), the return address
// `back` put below them; the context left at the entry's end.
void BindCallFrameInPlace(BVSContext &c, const FrameEntryRecipe &recipe, uint32_t first, uint32_t count,
                          BVSInteger *back);
// As CallMemberInPlace, with Strings and Reals among the parameters and arguments too (a
// variable's text or a String reference leads to, or a String of its own; a Real's or an
// Integer's number): String parameters take them as copies of a variable's text or the String
// of its own itself, Real parameters as Reals of their own, as the entry's binding would
// leave them. Handed a refusal of kOtherParameters, it takes the receiver's record as looked
// up; a refusal it leaves says what CallMemberInPlace's would.
bool CallMemberWithValuesInPlace(BVSContext &c, uint32_t count, uint32_t index, const char **result,
                                 MemberFunctionHandle *looked, InPlaceRefusal *refusal);
// Pops frames to the innermost call boundary, whose bit is cleared.
void UnwindToCaller(BVSContext &c);
// The Integer a call pushes as its return address: taken from the pool in line, made out of
// line (NewInteger) when the pool is empty.
inline BVSInteger *NewReturnAddress(BVSContext &c, int64_t address) {
  if (BVSObject *pooled = c.GetPool(BVSContext::kIntegerPool).Take()) {
    auto *integer = static_cast<BVSInteger *>(pooled);
    integer->Set(address, BVSInteger::kFull);
    return integer;
  }
  return NewInteger(c, address);
}
// A popped return address that is no Integer: deleted, with the failure.
const char *DropBadReturnAddress(BVSObject *top);
// The return address, popped; *present false when there is none. Fails for a non-integer. In
// line: every return pops one.
inline const char *PopReturnAddress(BVSContext &c, bool *present, int64_t *address) {
  *present = false;
  ObjectList &elements = c.objectStack.Elements();
  if (elements.count == 0 || elements.count <= FrameFloor(c)) return nullptr;
  BVSObject *top = elements.items[elements.count - 1];
  elements.items[--elements.count] = nullptr;
  // Only the Integer class has the Integer kind: no cast needed.
  if (top == nullptr || top->GetKind() != BVSKind::kInteger) return DropBadReturnAddress(top);
  auto *integer = static_cast<BVSInteger *>(top);
  *present = true;
  *address = integer->GetValue();
  // A call's own return address nobody refers to goes straight back to the pool.
  if (integer->GetReferrers() == nullptr) {
    c.ReleaseNumber(integer, BVSKind::kInteger);
  } else {
    c.ReleaseTemporary(integer);
  }
  return nullptr;
}
// A reference to a local of the frames being left becomes a copy of the local; `position` is
// where the value stood on the stack.
BVSObject *KeepReturnedLocalAlive(BVSContext &c, BVSObject *value, uint32_t position);
// A returned reference to a member or element of an object that goes with the frames being
// left (a temporary receiver or argument the frame holds alone, a local structure, array or
// hash, at any depth), or a view of a naked local's bytes, becomes a copy of what it names, as
// a returned local does; anything else is handed back as it is.
BVSObject *KeepReferencedMemberOfLeavingObject(BVSContext &c, BVSObject *value);
// Most returns hand back a value of their own: told in line, before the look out of line sets up
// its frame.
inline BVSObject *KeepMemberOfLeavingObject(BVSContext &c, BVSObject *value) {
  if (value == nullptr || (value->GetKind() != BVSKind::kReference && value->GetKind() != BVSKind::kPointerReference)) {
    return value;
  }
  return KeepReferencedMemberOfLeavingObject(c, value);
}
// Both for a value that leaves by a throw: objects of the stack from `kept` up are the ones
// the unwinding releases.
BVSObject *KeepUnwoundLocalAlive(BVSContext &c, BVSObject *value, uint64_t kept);
// The base index of the running function's first frame (0 when none).
uint32_t FunctionBase(BVSContext &c);
// Calls a constructor at once: the return address comes back here, the object's reference is
// the only argument.
const char *CallConstructor(BVSContext &c, BVSObject *object, int32_t constructor);
// Unwinds to the innermost try frame and continues at its handler; false when there is none.
// A handler outside the code fails.
const char *ThrowToTryFrame(BVSContext &c, bool *caught);

}  // namespace BVSLegacy
