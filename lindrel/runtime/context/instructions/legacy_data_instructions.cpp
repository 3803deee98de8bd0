// Opcodes 0, 1, 2, 3 and 21: creating variables, loading values and references, storing,
// discarding and reordering the stack.
#include <cstring>
#include "lindrel/runtime/context/hot_code.h"
#include <new>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/instructions/legacy_handlers.h"
#include "lindrel/runtime/context/instructions/legacy_instruction_support.h"
#include "lindrel/runtime/context/instructions/remembered_declarations.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"

namespace BVSLegacy {

namespace {

const char kBadClass[] = "不正なクラスを指定しています。";
const char kClassNotCreated[] = "クラスの作成に失敗しました。";
const char kVariableNotCreated[] = "変数の作成に失敗しました。";
const char kBadCreateStorage[] = "変数作成命令の記憶クラスが不正です。";
const char kImmediateNotCreated[] = "即値をロードできませんでした。";
const char kNoClassInfo[] = "クラス情報が見つかりません。";
const char kClassNotMade[] = "クラスの生成に失敗しました。";
const char kBadElementReference[] = "不正な要素参照です。";
const char kBadStorage[] = "不正な記憶クラスです。";
const char kNoVariable[] = "変数が見つかりません。";
const char kNoStoreSource[] = "ストア命令にソースオペランドが見つかりません。";
const char kNoStoreDestination[] = "ストア命令にデスティネーションオペランドが見つかりません。";
const char kSwapFailed[] = "swap 命令が失敗しました。";

}  // namespace

namespace {

// A number or text local as the context's creation makes it, without the way through the kinds;
// null for another type (or without memory). A number comes from its pool in line, as NewInteger
// and NewReal take it: most locals are numbers, declared on every pass of their scope.
inline BVSObject *NewValueLocal(BVSContext &c, uint8_t type) {
  if (type == kTypeInt32 || type == kTypeInt64) {
    if (BVSObject *pooled = c.GetPool(BVSContext::kIntegerPool).Take()) [[likely]] {
      static_cast<BVSInteger *>(pooled)->Set(0, BVSInteger::kFull);
      return pooled;
    }
    return NewInteger(c, 0);
  }
  if (type == kTypeReal) {
    if (BVSObject *pooled = c.GetPool(BVSContext::kRealPool).Take()) [[likely]] {
      static_cast<BVSReal *>(pooled)->SetValue(0.0);
      return pooled;
    }
    return NewReal(c, 0.0);
  }
  if (type != kTypeString) return nullptr;
  if (BVSObject *pooled = c.GetPool(BVSContext::kStringPool).Take()) [[likely]] return pooled;
  return c.NewTemporary(BVSKind::kString);
}

}  // namespace

RUXAL_LINDREL_HOT bool DeclareLocal(BVSContext &c, const RememberedDeclaration &declaration) {
  // A class's object only where the last one a loop body let go is kept for it whole.
  BVSClassInfo *info = declaration.type == kTypeClass ? ClassAt(c, declaration.classIndex) : nullptr;
  BVSObject *object = info != nullptr ? c.TakeKeptStructure(info) : NewValueLocal(c, declaration.type);
  if (object == nullptr) return false;
  if (c.objectStack.AddNamedElement(declaration.name, object) != nullptr) {
    c.ReleaseTemporary(object);
    return false;
  }
  return true;
}

namespace {

// A local of a remembered declaration of a type the kinds make (or a number without memory for
// it): made as the declaration makes it, without reading it. Out of line: the kinds' creation
// takes the address of a local.
[[gnu::noinline]] const char *DeclareRemembered(BVSContext &c, const RememberedDeclaration &declaration) {
  int32_t constructor = -1;
  BVSObject *object = c.CreateObject(declaration.type, nullptr, &constructor);
  c.ip = declaration.end;
  if (object == nullptr) return kVariableNotCreated;
  if (const char *failed = c.objectStack.AddNamedElement(declaration.name, object)) {
    c.ReleaseTemporary(object);
    return failed;
  }
  if (object->GetKind() == BVSKind::kReference) static_cast<BVSReference *>(object)->SetDeclared(true);
  if (constructor != -1) return CallConstructor(c, object, constructor);
  // A local declared with its first value: the load that statement starts with runs with the
  // declaration.
  return NextIs(c, kOpLoad) ? RunJoinedAfter(c, declaration.position - 1, kOpLoad, LoadJoined) : nullptr;
}

// A declaration read from the code, remembered for next time where it can be.
[[gnu::noinline]] const char *CreateVariableFromCode(BVSContext &c) {
  const uint32_t position = c.ip;
  CodeReader in = Operands(c);
  uint8_t storage = 0;
  uint8_t type = 0;
  if (!in.Byte(storage) || !in.Byte(type)) return OutsideCode();
  BVSObject *object = nullptr;
  int32_t constructor = -1;
  const wchar_t *name = nullptr;
  uint32_t index = 0;
  if (type == kTypeClass) {
    if (!in.UInt32(index)) return OutsideCode();
    BVSClassInfo *info = ClassAt(c, index);
    if (info == nullptr) return kBadClass;
    object = c.CreateClassObject(info);
    if (object == nullptr) return kClassNotCreated;
    if (!ReadName(c, in, name)) {
      c.ReleaseTemporary(object);
      return OutsideCode();
    }
  } else {
    const wchar_t *typeName = nullptr;
    if (type == kTypeByName && !ReadName(c, in, typeName)) return OutsideCode();
    if (!ReadName(c, in, name)) return OutsideCode();
    object = c.CreateObject(type, typeName, &constructor);
    if (object == nullptr) return kVariableNotCreated;
  }

  const char *failed = nullptr;
  if (storage == kThisSlot) {
    BVSObject *self = FollowReferences(ThisSlot(c));
    auto *structure =
        self != nullptr ? static_cast<BVSStructure *>(self->DynamicCast(BSL_RUNTIME_CLASS(BVSStructure)))
                        : nullptr;
    failed = structure != nullptr ? structure->AddMember(name, object) : kNoThis;
  } else if (storage == kObjectStack) {
    failed = c.objectStack.AddNamedElement(name, object);
    // A local of a type the code names by its code (a class by its index) is declared from
    // memory next time.
    const wchar_t *kept = type != kTypeByName ? c.FindNamedString(name) : nullptr;
    if (failed == nullptr && kept != nullptr) {
      c.Declarations().Remember(RememberedDeclaration{c.GetCode(), position, c.ip, type, kept, index});
    }
  } else {
    failed = kBadCreateStorage;
  }
  if (failed != nullptr) {
    c.ReleaseTemporary(object);
    return failed;
  }
  if (object->GetKind() == BVSKind::kReference) static_cast<BVSReference *>(object)->SetDeclared(true);
  return constructor != -1 ? CallConstructor(c, object, constructor) : nullptr;
}

}  // namespace

// A remembered number, text or class local is made here (no reference to mark declared, no
// constructor to call), so that the load the declaration's statement starts with ends this step
// without a frame of its own; other types as DeclareRemembered makes them.
RUXAL_LINDREL_HOT const char *OpCreateVariable(BVSContext &c) {
  const RememberedDeclaration *declaration = c.Declarations().Find(c.GetCode(), c.ip);
  if (declaration == nullptr) [[unlikely]] return CreateVariableFromCode(c);
  BVSObject *object = NewValueLocal(c, declaration->type);
  if (object == nullptr) {
    if (declaration->type != kTypeClass) return DeclareRemembered(c, *declaration);
    // A class's object is taken by its index every time: the class table is the image's.
    BVSClassInfo *info = ClassAt(c, declaration->classIndex);
    if (info == nullptr) return kBadClass;
    object = c.CreateClassObject(info);
    if (object == nullptr) return kClassNotCreated;
  }
  c.ip = declaration->end;
  if (const char *failed = c.objectStack.AddNamedElement(declaration->name, object)) [[unlikely]] {
    c.ReleaseTemporary(object);
    return failed;
  }
  return NextIs(c, kOpLoad) ? RunJoinedAfter(c, declaration->position - 1, kOpLoad, LoadJoined) : nullptr;
}

RUXAL_LINDREL_HOT const char *OpDiscard(BVSContext &c) {
  c.ReleaseTemporary(c.PopAboveFrame());
  return nullptr;
}

namespace {

// A constant number: taken by the operator after it where that can be, else pushed.
const char *LoadInteger(BVSContext &c, int64_t value) {
  const char *failed = nullptr;
  if (UseLoadedNumber(c, LoadedNumber{false, value, 0}, &failed)) return failed;
  return PushInteger(c, value);
}

const char *LoadReal(BVSContext &c, double value) {
  const char *failed = nullptr;
  if (UseLoadedNumber(c, LoadedNumber{true, 0, value}, &failed)) return failed;
  return Push(c, NewReal(c, value));
}

// A variable's number, taken by the operator after it (as its right operand, or as its left
// one with the right operand's load between), or the variable stored into by the store after
// its source's load; a String variable's text stored by the store after it: true when it was.
// A String variable's text stored or appended, as the store after its load would take it,
// into the String that the reference below leads to (`before := c`, `slug += c`), the discard
// after it included: without the operand reference of the variable. False (nothing changed)
// for any other shape, the variable itself as the target among them.
[[gnu::noinline]] bool JoinTextStore(BVSContext &c, const BVSString *text, const char **failed) {
  const uint32_t at = c.ip;
  const uint32_t length = c.GetCodeLength();
  if (!c.JoinsSteps() || length < 3 || at > length - 3) return false;
  const uint8_t *code = c.GetCode();
  const uint8_t operation = code[at + 1];
  if (code[at] != kOpStore || (operation != 255 && operation != BVSOp::kAdd) || code[at + 2] != kOpDiscard) {
    return false;
  }
  // The reference the load would push is what the store pops: it must land above the frame.
  if (!PushLandsAboveFrame(c)) return false;
  BVSObject *destination = Top(c);
  if (destination == nullptr || destination->GetKind() != BVSKind::kReference) return false;
  BVSObject *target = static_cast<BVSReference *>(destination)->GetTarget();
  if (target == nullptr || target == text || target->GetKind() != BVSKind::kString) return false;
  auto *into = static_cast<BVSString *>(target);
  if (operation == BVSOp::kAdd && (into->GetResult() != nullptr || destination->GetResult() != nullptr)) return false;
  c.NoteJoinedStep(at, kOpStore);
  c.ip = at + 2;
  if (operation == 255) {
    into->Stream() = text->Stream();
  } else if ((*failed = into->AppendText(*text)) != nullptr) {
    return true;
  }
  *failed = JoinDiscard(c);
  return true;
}

// An image's String constant stored or appended by the store after its load (`s := ""`,
// `line += " "`), as JoinTextStore takes a variable's text, or appended by the `+` after it
// (JoinConstantAppend): read where it lies, without the String the load would push. The
// position stands at the load's operand (its mark and index), the store's or the operator's
// opcode after it; false, nothing changed, for any other shape.
[[gnu::noinline]] bool JoinedConstantText(BVSContext &c, const char **failed) {
  const uint8_t *code = c.GetCode();
  const uint32_t at = c.ip;
  uint32_t mark = 0, index = 0;
  std::memcpy(&mark, code + at, 4);
  std::memcpy(&index, code + at + 4, 4);
  const BVSExecutionImage *image = c.GetImage();
  if (mark != kConstantStringMark || image == nullptr) return false;
  const BVSString *constant = image->GetConstantStrings().GetAt(index);
  if (constant == nullptr) return false;
  c.ip = at + 8;
  if (JoinTextStore(c, constant, failed) || JoinConstantAppend(c, constant, failed)) return true;
  c.ip = at;
  return false;
}

bool JoinedWithOperator(BVSContext &c, BVSObject *element, const char **failed) {
  LoadedNumber number{};
  switch (element->GetKind()) {
    case BVSKind::kString:
      // Most String loads are no store's source: told in line.
      return NextIs(c, kOpStore) && JoinTextStore(c, static_cast<const BVSString *>(element), failed);
    case BVSKind::kInteger:
      number = LoadedNumber{false, static_cast<BVSInteger *>(element)->GetValue(), 0};
      break;
    case BVSKind::kReal:
      number = LoadedNumber{true, 0, static_cast<BVSReal *>(element)->GetValue()};
      break;
    default:
      return false;
  }
  if (UseLoadedNumber(c, number, failed)) return true;
  if (NextIsOperandLoad(c)) return JoinOperandPair(c, number, failed);
  if (NextIsStoredLoad(c)) return JoinVariableStore(c, element, failed);
  return NextIs(c, kOpSpecialOperate) && JoinValueCopy(c, element, failed);
}

const char *LoadImmediate(BVSContext &c, CodeReader &in, uint8_t type) {
  switch (type) {
    case kTypeByName: {
      const wchar_t *typeName = nullptr;
      if (!ReadName(c, in, typeName)) return OutsideCode();
      int32_t constructor = -1;
      BVSObject *object = c.CreateObject(kTypeByName, typeName, &constructor);
      if (object == nullptr) return kImmediateNotCreated;
      if (const char *failed = Push(c, object)) return failed;
      return constructor != -1 ? CallConstructor(c, object, constructor) : nullptr;
    }
    case kTypeReference:
      return PushReference(c, nullptr);
    case kTypeArray:
      return Push(c, new (std::nothrow) BVSArray());
    case kTypeHash:
      return Push(c, new (std::nothrow) BVSHash());
    case kTypePointer:
      return Push(c, NewPointer(c));
    case kTypeInt32:
    case kTypeInt32Narrow: {
      int32_t v = 0;
      return in.Int32(v) ? LoadInteger(c, v) : OutsideCode();
    }
    case kTypeInt64: {
      int64_t v = 0;
      return in.Int64(v) ? LoadInteger(c, v) : OutsideCode();
    }
    case kTypeBoolean:
    case kTypeInt8: {
      int8_t v = 0;
      return in.SignedByte(v) ? LoadInteger(c, v) : OutsideCode();
    }
    case kTypeUInt8: {
      uint8_t v = 0;
      return in.Byte(v) ? LoadInteger(c, v) : OutsideCode();
    }
    case kTypeInt16: {
      int16_t v = 0;
      return in.Int16(v) ? LoadInteger(c, v) : OutsideCode();
    }
    case kTypeUInt16: {
      uint16_t v = 0;
      return in.UInt16(v) ? LoadInteger(c, v) : OutsideCode();
    }
    case kTypeUInt32: {
      uint32_t v = 0;
      return in.UInt32(v) ? LoadInteger(c, v) : OutsideCode();
    }
    case kTypeReal: {
      double v = 0;
      return in.Double(v) ? LoadReal(c, v) : OutsideCode();
    }
    case kTypeString: {
      // Most constants are no store's source and no operator's right operand: told in line by
      // the opcode after the operand.
      // (The reader stands within the code: the length less the position does not wrap.)
      if (const uint32_t at = c.ip;
          c.GetCodeLength() - at > 8 && (c.GetCode()[at + 8] == kOpStore || c.GetCode()[at + 8] == kOpOperate)) {
        if (const char *joined = nullptr; JoinedConstantText(c, &joined)) return joined;
      }
      bool cut = false;
      BVSString *string = ReadStringValue(c, in, &cut);
      return cut ? OutsideCode() : Push(c, string);
    }
    case kTypeClass: {
      uint32_t index = 0;
      if (!in.UInt32(index)) return OutsideCode();
      BVSClassInfo *info = ClassAt(c, index);
      if (info == nullptr) return kNoClassInfo;
      BVSObject *object = c.CreateClassObject(info);
      return object != nullptr ? Push(c, object) : kClassNotMade;
    }
    default:
      return BVSContext::kInvalidTypeInfo;
  }
}

BVSObject *ContainerOf(BVSContext &c, uint8_t storage) {
  switch (storage) {
    case kObjectStack:
      return &c.objectStack;
    case kThisSlot:
      return ThisSlot(c);
    default:
      return c.GetStorageRoot(storage);
  }
}

}  // namespace

namespace {

// A load that starts no run of number steps.
RUXAL_LINDREL_HOT const char *LoadOperand(BVSContext &c) {
  // Most loads are of a 32-bit constant or a local of the running frame by index: the operand
  // is read whole and the local found in the stack's list, as the stack's own index and
  // element steps find it (a place that holds nothing takes the general path, which reports
  // it).
  const uint8_t *code = c.GetCode();
  const uint32_t at = c.ip, length = c.GetCodeLength();
  if (length >= 6 && at <= length - 6 && code[at] == kImmediate && code[at + 1] == kTypeInt32) {
    int32_t value = 0;
    std::memcpy(&value, code + at + 2, 4);
    c.ip = at + 6;
    return LoadInteger(c, value);
  }
  if (length >= 6 && at <= length - 6 && code[at] == kObjectStack && code[at + 1] == kSelectIndex) {
    int32_t subscript = 0;
    std::memcpy(&subscript, code + at + 2, 4);
    BVSObject *element = subscript >= 0 ? LocalAt(c, subscript) : nullptr;
    if (element != nullptr) {
      c.ip = at + 6;
      const char *failed = nullptr;
      if (JoinedWithOperator(c, element, &failed)) return failed;
      return PushReference(c, element);
    }
  }
  CodeReader in = Operands(c);
  uint8_t storage = 0;
  uint8_t selector = 0;
  if (!in.Byte(storage) || !in.Byte(selector)) return OutsideCode();
  if (storage == kImmediate) return LoadImmediate(c, in, selector);
  if (storage == kElementOfTop) return kBadElementReference;
  if (storage > kElementOfTop) return kBadStorage;
  BVSObject *container = ContainerOf(c, storage);
  if (container == nullptr) return storage == kThisSlot ? kNoThis : kNoVariable;

  BVSObject *element = container;
  if (selector == kSelectIndex || selector == kSelectName) {
    int32_t index = 0;
    if (selector == kSelectIndex) {
      uint32_t subscript = 0;
      if (!in.UInt32(subscript)) return OutsideCode();
      // The object stack's own functions without a virtual call: most loads are of locals.
      const char *failed = storage == kObjectStack
                               ? c.objectStack.BVSStack::ResolveElementIndex(&index, static_cast<int32_t>(subscript))
                               : container->ResolveElementIndex(&index, static_cast<int32_t>(subscript));
      if (failed != nullptr) {
        if (storage == kThisSlot) c.TraceRestore("this-index-failed");
        return failed;
      }
    } else {
      const wchar_t *name = nullptr;
      if (!ReadName(c, in, name)) return OutsideCode();
      if (const char *failed = container->ResolveElementName(&index, name)) {
        return Message().Add("変数参照：").Add(name).Add("\n").AddResult(failed).Store(c);
      }
    }
    element = storage == kObjectStack ? c.objectStack.BVSStack::GetElementAt(index) : container->GetElementAt(index);
    if (element == nullptr) return kNoVariable;
    const char *failed = nullptr;
    if (JoinedWithOperator(c, element, &failed)) return failed;
  } else if (selector != kSelectWhole) {
    return kBadElementReference;
  }
  return PushReference(c, element);
}

}  // namespace

// Dispatched: the load traces itself, in one slot with the run it starts (the dispatcher of a
// context that traces its steps leaves the load's slot to it).
RUXAL_LINDREL_HOT const char *OpLoad(BVSContext &c) {
  const char *joined = nullptr;
  uint32_t further = 0;
  const uint32_t load = c.ip - 1;
  if (RunNumberGroup(c, &joined, &further)) {
    // Traced here, outside the run's own code, which keeps its values in registers so.
    c.NoteOwnRun(load, kOpLoad, further);
    return joined;
  }
  // The load on its own may fail: traced before it.
  c.NoteOwnStep(load, kOpLoad);
  return LoadOperand(c);
}

const char *LoadJoined(BVSContext &c) {
  const char *joined = nullptr;
  uint32_t further = 0;
  const uint32_t load = c.ip - 1;
  if (RunNumberGroup(c, &joined, &further)) {
    c.NoteJoinedSteps(load, further);
    return joined;
  }
  return LoadOperand(c);
}

RUXAL_LINDREL_HOT const char *LoadAfter(BVSContext &c, uint32_t before) {
  const char *joined = nullptr;
  uint32_t further = 0;
  const uint32_t load = c.ip - 1;
  if (RunNumberGroup(c, &joined, &further)) {
    c.NoteJoinedStepsAfter(before, load, 1 + further);
    return joined;
  }
  c.NoteJoinedStepAfter(before, load, kOpLoad);
  return LoadOperand(c);
}

// A run of at most kMostSteps (and the member call after it) with the call, entry and load
// before it fits one slot.
static_assert(NumberGroup::kMostSteps + 4 <= 256);

RUXAL_LINDREL_HOT const char *LoadAfterCall(BVSContext &c, uint32_t call) {
  const char *joined = nullptr;
  uint32_t further = 0;
  const uint32_t load = c.ip - 1;
  if (RunNumberGroup(c, &joined, &further)) {
    c.NoteOwnRun<2>(call, kOpCallDirect, further);
    return joined;
  }
  // The load on its own may fail: the call, its entry and the load are traced before it.
  c.NoteOwnSteps(call, kOpCallDirect, 3, load);
  return LoadOperand(c);
}

RUXAL_LINDREL_HOT const char *LoadAfterJump(BVSContext &c, uint32_t jump) {
  ++c.ip;
  const char *joined = nullptr;
  uint32_t further = 0;
  if (RunNumberGroup(c, &joined, &further)) {
    // Nothing a run does is seen before it ends: the jump, the load and the run in one slot.
    c.NoteJumpLoadRun(jump, further);
    return joined;
  }
  // The load on its own may fail: the jump is traced before it.
  c.NoteJumpSteps(jump, 1);
  c.NoteJoinedStepAfter(jump, c.ip - 1, kOpLoad);
  return LoadOperand(c);
}

RUXAL_LINDREL_HOT const char *OpStore(BVSContext &c) {
  CodeReader in = Operands(c);
  uint8_t code = 0;
  if (!in.Byte(code)) return OutsideCode();
  BVSObject *source = c.PopAboveFrame();
  if (source == nullptr) return kNoStoreSource;
  BVSObject *destination = Top(c);
  if (destination == nullptr) {
    c.ReleaseTemporary(source);
    return kNoStoreDestination;
  }
  if (code == 255) {
    // Text into a String variable through its reference (`line := "a" + b`): the text copied
    // as the String's assignment copies it, without the calls through the reference and the
    // String.
    BVSObject *target = destination->GetKind() == BVSKind::kReference
                            ? static_cast<BVSReference *>(destination)->GetTarget()
                            : nullptr;
    BVSObject *from = target != nullptr && target->GetKind() == BVSKind::kString ? FollowReferences(source) : nullptr;
    if (from != nullptr && from->GetKind() == BVSKind::kString) {
      if (from != target) static_cast<BVSString *>(target)->Stream() = static_cast<BVSString *>(from)->Stream();
      if (source != target) c.ReleaseTemporary(source);
      return JoinDiscard(c);
    }
    const char *failed = destination->Assign(&c, source);
    if (failed != nullptr) {
      c.ReleaseTemporary(source);
      return failed;
    }
    return JoinDiscard(c);
  }
  if (code == BVSOp::kAdd && destination->GetKind() == BVSKind::kReference) {
    // Text appended to a String variable through its reference (`line += " " + word`): as the
    // String's own operator appends it, without the calls through the reference and the
    // String, where neither holds a result the general path would hand on.
    BVSObject *target = static_cast<BVSReference *>(destination)->GetTarget();
    BVSObject *from = target != nullptr && target->GetKind() == BVSKind::kString ? FollowReferences(source) : nullptr;
    if (from != nullptr && from != target && from->GetKind() == BVSKind::kString && target->GetResult() == nullptr &&
        destination->GetResult() == nullptr) {
      const char *failed = static_cast<BVSString *>(target)->AppendText(*static_cast<const BVSString *>(from));
      c.ReleaseTemporary(source);
      return failed != nullptr ? failed : JoinDiscard(c);
    }
  }
  if (const char *failed = destination->BinaryOperation(&c, code, source)) {
    c.ReleaseTemporary(source);
    return failed;
  }
  BVSObject *replacement = destination->TakeResult();
  if (replacement == nullptr) return JoinDiscard(c);
  const char *failed = destination->Assign(&c, replacement);
  if (failed != nullptr) {
    c.ReleaseTemporary(replacement);
    return failed;
  }
  return JoinDiscard(c);
}

const char *OpSwap(BVSContext &c) {
  CodeReader in = Operands(c);
  uint32_t a = 0;
  uint32_t b = 0;
  if (!in.Skip(1) || !in.UInt32(a) || !in.UInt32(b)) return OutsideCode();
  const uint32_t frames = c.objectStack.GetBlockCount();
  BVSStack::EStackBlock *frame = frames != 0 ? c.objectStack.GetBlock(frames - 1) : nullptr;
  if (frame == nullptr) return kSwapFailed;
  ObjectList &elements = c.objectStack.Elements();
  const int64_t free = int64_t{elements.count} - frame->base - frame->count;
  // Depths are positions above the frame's named locals: a negative one would reach past the
  // top of the stack.
  if (int64_t{a} >= free || int64_t{b} >= free) return kSwapFailed;
  BVSObject *&x = elements.items[elements.count - 1 - a];
  BVSObject *&y = elements.items[elements.count - 1 - b];
  BVSObject *held = x;
  x = y;
  y = held;
  return nullptr;
}

}  // namespace BVSLegacy
