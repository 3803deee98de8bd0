#include "lindrel/runtime/context/naked/naked_call_natives.h"

#include <cstdint>

#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/naked/naked_text.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/strings/string_natives.h"
#include "vm/machine/heap_access_scope.h"
#include "vm/natives/native_call.h"

namespace BVSNaked {

namespace {

using Processor = BVSMovena2Processor::Context;

const wchar_t kNullRead[] = L"null object からの読み込みです";
const wchar_t kPoppedNull[] = L"object スタックからヌルを取得しました";
const wchar_t kNotInteger[] = L"object を整数に変換出来ませんでした";
const wchar_t kNotReal[] = L"object を実数に変換出来ませんでした";
const wchar_t kNotBoolean[] = L"object を boolean に変換出来ませんでした";
const wchar_t kNoSize[] = L"object の sizeof は定義されていません";
const wchar_t kNoContext[] = L"naked call outside a script context";

uint64_t Argument(Processor *processor, uint64_t *arguments, uint32_t index) {
  return BVSMovena2::NativeArguments(processor, arguments)[index];
}

uint64_t Bits(double value) {
  uint64_t bits;
  static_assert(sizeof bits == sizeof value);
  __builtin_memcpy(&bits, &value, sizeof bits);
  return bits;
}

BVSObject *ScriptObjectAt(BVSContext &context, uint64_t address) {
  return context.FindObjectAtAddress(address);
}

#define NAKED_CONTEXT(processor)                                   \
  BVSContext *context = BVSContext::FromProcessor(processor);      \
  if (context == nullptr) return kNoContext

void PushIntOnto(BVSContext &context, uint64_t word) {
  context.PushObject(BVSInteger::Create(&context, static_cast<int64_t>(word), BVSInteger::kFull));
}

void PushDoubleOnto(BVSContext &context, uint64_t bits) {
  double value;
  __builtin_memcpy(&value, &bits, sizeof value);
  context.PushObject(BVSReal::Create(&context, value));
}

const wchar_t *PushInt(Processor *processor, uint64_t *arguments) {
  NAKED_CONTEXT(processor);
  PushIntOnto(*context, Argument(processor, arguments, 0));
  context->KeepMappingAcrossCall();
  return nullptr;
}

const wchar_t *PushDouble(Processor *processor, uint64_t *arguments) {
  NAKED_CONTEXT(processor);
  PushDoubleOnto(*context, Argument(processor, arguments, 0));
  context->KeepMappingAcrossCall();
  return nullptr;
}

const wchar_t *PushString(Processor *processor, uint64_t *arguments) {
  NAKED_CONTEXT(processor);
  const uint64_t address = Argument(processor, arguments, 0);
  EWideString text;
  if (BVSObject *memory = ScriptObjectAt(*context, address)) {
    if (!ReadTextZ(text, memory, static_cast<uint32_t>(address))) text = L"";
  }
  context->PushObject(CreateString(context, text.GetText() != nullptr ? text.GetText() : L""));
  return nullptr;
}

// Objects that only show another's bytes: references, pointers and views. Chains of them are
// followed this far at most.
constexpr int kStandInLimit = 64;

bool IsStandIn(const BVSObject *object) {
  const int32_t kind = object->GetKind();
  return kind == BVSKind::kReference || kind == BVSKind::kPointer || kind == BVSKind::kPointerReference;
}

// A machine address names a byte: its low word is the offset inside the object found. The
// address of a script object (a heap object, an object-stack element) has offset 0 and gives a
// plain reference or a pointer to it; an address inside a naked block (a naked function's local
// on the machine stack, a member of a naked global) keeps its offset, so that object code
// reaches the same bytes: a pointer at that offset, or the object view a pointer with that
// offset dereferences to.
//
// Objects that only show another's bytes (a reference, a pointer, a view: what object code
// hands naked code for an argument, or as `this`) are seen through, to the object and offset
// whose bytes the address reaches: a naked function's result naming its argument names the
// caller's object then, not the stand-in, which is given back right after the call.
void SeeThroughStandIns(BVSObject *&target, int64_t &offset) {
  for (int steps = 0; target != nullptr && steps < kStandInLimit; ++steps) {
    if (!IsStandIn(target)) return;
    BVSObject *next = static_cast<BVSReference *>(target)->GetTarget();
    if (next == nullptr) return;
    int64_t moved = offset;
    if (target->GetKind() != BVSKind::kReference) moved += static_cast<BVSPointerReference *>(target)->GetByteOffset();
    if (moved < INT32_MIN || moved > INT32_MAX) return;
    target = next;
    offset = moved;
  }
}

const wchar_t *PushReference(Processor *processor, uint64_t *arguments) {
  NAKED_CONTEXT(processor);
  const uint64_t address = Argument(processor, arguments, 0);
  BVSObject *target = ScriptObjectAt(*context, address);
  int64_t seen = static_cast<int32_t>(BVSMovena2::OffsetOf(address));
  SeeThroughStandIns(target, seen);
  const auto offset = static_cast<int32_t>(seen);
  if (target != nullptr && offset != 0) {
    auto *view = static_cast<BVSPointerReference *>(context->NewTemporary(BVSKind::kPointerReference));
    if (view == nullptr) view = new BVSPointerReference;
    view->SetReference(target, context, 0, -1, 0, nullptr, 0);
    view->SetByteOffset(offset);
    view->SetElementType(0);
    view->SetFlag(0);
    context->PushObject(view);
    return nullptr;
  }
  auto *reference = static_cast<BVSReference *>(context->NewTemporary(BVSKind::kReference));
  if (reference == nullptr) reference = new BVSReference;
  if (target != nullptr) reference->SetReference(target, context, 0, -1, 0, nullptr, 0);
  context->PushObject(reference);
  return nullptr;
}

const wchar_t *PushPointer(Processor *processor, uint64_t *arguments) {
  NAKED_CONTEXT(processor);
  const uint64_t address = Argument(processor, arguments, 0);
  BVSObject *target = ScriptObjectAt(*context, address);
  int64_t seen = static_cast<int32_t>(BVSMovena2::OffsetOf(address));
  SeeThroughStandIns(target, seen);
  auto *pointer = static_cast<BVSPointer *>(context->NewTemporary(BVSKind::kPointer));
  if (pointer == nullptr) pointer = new BVSPointer;
  pointer->SetByteOffset(target != nullptr ? static_cast<int32_t>(seen) : 0);
  if (target != nullptr) pointer->SetReference(target, context, 0, -1, 0, nullptr, 0);
  context->PushObject(pointer);
  return nullptr;
}

const wchar_t *PushType(Processor *processor, uint64_t *arguments) {
  NAKED_CONTEXT(processor);
  const auto code = static_cast<uint32_t>(Argument(processor, arguments, 0));
  BVSObject *object = context->CreateObject(code, nullptr, nullptr);
  if (object == nullptr) return L"オブジェクトの生成に失敗しました";
  context->PushObject(object);
  return nullptr;
}

const wchar_t *PushNew(Processor *processor, uint64_t *arguments) {
  NAKED_CONTEXT(processor);
  const auto index = static_cast<uint32_t>(Argument(processor, arguments, 0));
  BVSClassInfo *info = context->image != nullptr ? context->image->GetClasses().GetAt(index) : nullptr;
  if (info == nullptr) return L"クラス情報が見つかりません";
  BVSObject *object = context->CreateClassObject(info);
  if (object == nullptr) return L"クラスの生成に失敗しました";
  context->PushObject(object);
  return nullptr;
}

// The conversions through which values reach r0.
enum class Conversion { kInteger, kReal, kBoolean, kSize };

// The object's value as an r0 word, or the failure text.
const wchar_t *Convert(BVSObject *object, Conversion conversion, uint64_t &word) {
  switch (conversion) {
    case Conversion::kInteger: {
      int64_t value = 0;
      if (object->ToInteger(&value) != nullptr) return kNotInteger;
      word = static_cast<uint64_t>(value);
      return nullptr;
    }
    case Conversion::kReal: {
      double value = 0;
      if (object->ToReal(&value) != nullptr) return kNotReal;
      word = Bits(value);
      return nullptr;
    }
    case Conversion::kBoolean: {
      int32_t truth = 0;
      if (object->ToBoolean(&truth) != nullptr) return kNotBoolean;
      word = static_cast<uint64_t>(static_cast<int64_t>(truth));
      return nullptr;
    }
    case Conversion::kSize: {
      int64_t size = 0;
      if (object->SizeOf(&size) != nullptr) return kNoSize;
      word = static_cast<uint64_t>(size);
      return nullptr;
    }
  }
  return kNoSize;
}

// Converts a popped element into r0 and gives it back whatever the conversion gave.
const wchar_t *ConvertAndRelease(BVSContext &context, BVSObject *top, Conversion conversion) {
  uint64_t word = 0;
  const wchar_t *failure = Convert(top, conversion, word);
  context.ReleaseTemporary(top);
  if (failure == nullptr) context.registers[0] = word;
  return failure;
}

// The same for an Integer or Real nobody refers to, let go in line.
const wchar_t *ConvertNumber(BVSContext &context, BVSObject *number, Conversion conversion) {
  uint64_t word = 0;
  const wchar_t *failure = Convert(number, conversion, word);
  context.ReleaseNumber(number, number->GetKind());
  if (failure == nullptr) context.registers[0] = word;
  return failure;
}

// Pops an element, converts it into r0 and gives it back whatever the conversion gave.
const wchar_t *PopConverted(Processor *processor, Conversion conversion) {
  NAKED_CONTEXT(processor);
  BVSObject *top = context->PopAboveFrame();
  if (top == nullptr) return kPoppedNull;
  // A number's own conversion runs no script code and letting it go touches no machine object;
  // another object's may do either.
  const int32_t kind = top->GetKind();
  const bool plain = kind == BVSKind::kInteger || kind == BVSKind::kReal;
  const wchar_t *failure = ConvertAndRelease(*context, top, conversion);
  if (plain) context->KeepMappingAcrossCall();
  return failure;
}

// Converts the object at the address into r0.
const wchar_t *GetConverted(Processor *processor, uint64_t *arguments, Conversion conversion) {
  NAKED_CONTEXT(processor);
  BVSObject *object = ScriptObjectAt(*context, Argument(processor, arguments, 0));
  if (object == nullptr) return kNullRead;
  uint64_t word = 0;
  const wchar_t *failure = Convert(object, conversion, word);
  if (failure == nullptr) processor->registers[0] = word;
  return failure;
}

const wchar_t *PopInt(Processor *processor, uint64_t *) {
  return PopConverted(processor, Conversion::kInteger);
}
const wchar_t *PopDouble(Processor *processor, uint64_t *) {
  return PopConverted(processor, Conversion::kReal);
}

// A reference or pointer that leads to no object: null handed over.
bool LeadsNowhere(BVSObject *object) {
  for (int steps = 0; object != nullptr && steps < kStandInLimit; ++steps) {
    if (!IsStandIn(object)) return false;
    object = static_cast<BVSReference *>(object)->GetTarget();
  }
  return object == nullptr;
}

const wchar_t *PopNew(Processor *processor, uint64_t *) {
  NAKED_CONTEXT(processor);
  BVSObject *top = context->PopAboveFrame();
  uint64_t address = 0;
  // Null reaches naked code as the address 0, which it compares with null; a stand-in of its
  // own would be an address there, leading nowhere.
  if (top != nullptr && LeadsNowhere(top)) {
    context->ReleaseTemporary(top);
    top = nullptr;
  }
  if (top != nullptr && context->image != nullptr) {
    BVSMovena2::HeapAccessScope access;
    address = context->image->AddObject(top, 0);
  }
  // An object the heap did not take stays ours to give back.
  if (top != nullptr && address == 0) context->ReleaseTemporary(top);
  processor->registers[0] = address;
  return nullptr;
}

const wchar_t *StackFree(Processor *processor, uint64_t *arguments) {
  NAKED_CONTEXT(processor);
  const auto count = static_cast<uint32_t>(Argument(processor, arguments, 0));
  for (uint32_t i = 0; i < count; ++i) {
    BVSObject *top = context->PopAboveFrame();
    if (top == nullptr) break;
    context->ReleaseTemporary(top);
  }
  return nullptr;
}

uint64_t StackAddress(const BVSContext &context, uint32_t element) {
  return uint64_t{element} << 32 | context.stackSegmentTag;
}

const wchar_t *GetStackAt(Processor *processor, uint64_t *arguments) {
  NAKED_CONTEXT(processor);
  const auto index = static_cast<int32_t>(Argument(processor, arguments, 0));
  const uint32_t count = context->objectStack.GetCount();
  uint32_t element;
  if (index < 0) {
    element = count + static_cast<uint32_t>(index);
  } else {
    const BVSStack::EStackBlock *frame = context->objectStack.GetCurrentBlock();
    element = (frame != nullptr ? frame->base : 0) + static_cast<uint32_t>(index);
  }
  processor->registers[0] = StackAddress(*context, element);
  return nullptr;
}

const wchar_t *GetStackLast(Processor *processor, uint64_t *arguments) {
  NAKED_CONTEXT(processor);
  const auto index = static_cast<uint32_t>(Argument(processor, arguments, 0));
  processor->registers[0] = StackAddress(*context, context->objectStack.GetCount() - 1 - index);
  return nullptr;
}

const wchar_t *GetBoolean(Processor *processor, uint64_t *arguments) {
  return GetConverted(processor, arguments, Conversion::kBoolean);
}
const wchar_t *GetInt(Processor *processor, uint64_t *arguments) {
  return GetConverted(processor, arguments, Conversion::kInteger);
}
const wchar_t *GetDouble(Processor *processor, uint64_t *arguments) {
  return GetConverted(processor, arguments, Conversion::kReal);
}
const wchar_t *SizeOf(Processor *processor, uint64_t *arguments) {
  return GetConverted(processor, arguments, Conversion::kSize);
}

#undef NAKED_CONTEXT

const NakedCall kObjectCalls[kObjectNakedCallCount] = {
    PushInt,  PushDouble, PushString, PushReference, PushPointer, PushType,
    PushNew,  PopInt,     PopDouble,  PopNew,        StackFree,   GetStackAt,
    GetStackLast, GetBoolean, GetInt, GetDouble,     SizeOf,
};

// Keep in the order of the engine's naked-call name table.
const wchar_t *const kNames[BVSRuntime::kNakedCallCount] = {
    L"bvs_nakedcall_object_push_int",        L"bvs_nakedcall_object_push_double",
    L"bvs_nakedcall_object_push_string",     L"bvs_nakedcall_object_push_reference",
    L"bvs_nakedcall_object_push_pointer",    L"bvs_nakedcall_object_push_type",
    L"bvs_nakedcall_object_push_new",        L"bvs_nakedcall_object_pop_int",
    L"bvs_nakedcall_object_pop_double",      L"bvs_nakedcall_object_pop_new",
    L"bvs_nakedcall_object_stack_free",      L"bvs_nakedcall_object_get_stack_at",
    L"bvs_nakedcall_object_get_stack_last",  L"bvs_nakedcall_object_get_boolean",
    L"bvs_nakedcall_object_get_int",         L"bvs_nakedcall_object_get_double",
    L"bvs_nakedcall_object_size_of",         L"bvs_nakedcall_String_GetLength",
    L"bvs_nakedcall_String_GetBuffer",       L"bvs_nakedcall_String_SetString",
    L"bvs_nakedcall_String_AppendString",    L"bvs_nakedcall_String_AppendInteger",
    L"bvs_nakedcall_String_AppendHexInteger", L"bvs_nakedcall_String_AppendReal",
    L"bvs_nakedcall_String_LockBuffer",      L"bvs_nakedcall_String_UnlockBuffer",
};

}  // namespace

PlainCall PlainCallOf(const void *native) {
  if (native == nullptr) return PlainCall::kNone;
  if (native == reinterpret_cast<const void *>(&PushInt)) return PlainCall::kPushInt;
  if (native == reinterpret_cast<const void *>(&PushDouble)) return PlainCall::kPushDouble;
  if (native == reinterpret_cast<const void *>(&PopInt)) return PlainCall::kPopInt;
  if (native == reinterpret_cast<const void *>(&PopDouble)) return PlainCall::kPopDouble;
  return PlainCall::kNone;
}

const wchar_t *RunPlainCall(PlainCall call, BVSContext &context, uint64_t word, BVSObject *popped) {
  switch (call) {
    case PlainCall::kPushInt: context.BVSContext::PushNewInteger(static_cast<int64_t>(word)); return nullptr;
    case PlainCall::kPushDouble: PushDoubleOnto(context, word); return nullptr;
    case PlainCall::kPopInt: return ConvertNumber(context, popped, Conversion::kInteger);
    case PlainCall::kPopDouble: return ConvertNumber(context, popped, Conversion::kReal);
    default: return nullptr;
  }
}

NakedCall ObjectNakedCall(int index) {
  return index >= 0 && index < kObjectNakedCallCount ? kObjectCalls[index] : nullptr;
}

const wchar_t *NakedCallName(int index) {
  return index >= 0 && index < BVSRuntime::kNakedCallCount ? kNames[index] : nullptr;
}

void *NakedCallAddress(int index) {
  if (NakedCall call = ObjectNakedCall(index)) return reinterpret_cast<void *>(call);
  return BVSRuntime::NakedCallAddress(index);
}

void RegisterNakedCalls(BVSMovena2::StandardVM &machine) {
  for (int i = 0; i < BVSRuntime::kNakedCallCount; ++i) {
    if (void *address = NakedCallAddress(i)) machine.RegisterNative(kNames[i], address);
  }
}

}  // namespace BVSNaked
