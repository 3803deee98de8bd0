#include "calmeth/corelib/cm_array_class.h"

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/array/cm_array.h"
#include "system/memory/script_limits.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMArrayClass, "Calmeth::CMArrayClass", CMClass)

namespace {

constexpr uint64_t kUnlimited = 0x7FFFFFFF;
constexpr const wchar_t *kOutOfBounds = L"ArrayIndexOutOfBoundsException";

CMArray *ArrayThis(CMContext *ctx, CMObject *thisValue, const wchar_t *method) {
  auto *array = BSLCast<CMArray>(thisValue);
  if (array == nullptr) RaiseWrongThis(ctx, L"Array", method);
  return array;
}

bool AtLimit(CMArray *array) { return array->GetElementCount() >= array->GetLimit(); }

enum class Opened { kYes, kAtLimit, kNoMemory };

// Opens a null slot at index. The cap on elements refuses like the array's own limit; any other
// refusal is the heap total's, which is the out-of-memory exception and never a quiet miss.
Opened OpenSlot(CMArray *array, uint32_t index) {
  if (AtLimit(array)) return Opened::kAtLimit;
  if (array->InsertSlot(index)) return Opened::kYes;
  return array->GetElementCount() >= SSystem::MaxScriptElements() ? Opened::kAtLimit : Opened::kNoMemory;
}

CMObject *RaiseNotOpened(CMContext *ctx, Opened why, const wchar_t *limitMessage) {
  if (why == Opened::kNoMemory) return RaiseOnce(ctx, CMContext::kOutOfMemoryMessage);
  return RaiseOnce(ctx, limitMessage, kOutOfBounds);
}

// The index argument cut to 32 bits, widened with its sign: a negative one is out of range.
uint64_t IndexOf(const CMNativeArguments &args, uint32_t i) {
  return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(args.GetInteger(i, 0))));
}

// Stores the value argument at index of an opened slot: a typed array converts it (raising and
// storing null when it cannot).
void StoreValue(CMContext *ctx, CMArray *array, uint32_t index, CMObject *value) {
  CMObject::AddRef(value);
  ctx->ReleaseObject(array->SetElement(ctx, static_cast<int32_t>(index), value));
}

CMObject *ArrayLength(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  if (thisValue == nullptr) return nullptr;
  return ctx->NewInteger(thisValue->GetElementCount(), 7);
}

CMObject *ArrayClear(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  if (CMArray *array = ArrayThis(ctx, thisValue, L"clear")) array->SetLength(ctx, 0);
  return nullptr;
}

CMObject *ArrayIndexOf(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  if (thisValue == nullptr) return ctx->NewInteger(-1, 7);
  CMNativeArguments args(arguments, count);
  CMObject *wanted = args.GetObject(0);
  const uint32_t n = thisValue->GetElementCount();
  // A negative start counts from the first element.
  int64_t from = args.GetInteger(1, 0);
  if (from < 0) from = 0;
  for (int64_t i = from; i < n; ++i) {
    CMObject *element = thisValue->GetElement(ctx, static_cast<int32_t>(i));
    CMObject *value = element != nullptr ? element->Dereference() : nullptr;
    bool match;
    if (wanted == nullptr) {
      match = value == nullptr || value->Equals(nullptr);
    } else {
      match = value != nullptr && value->Equals(wanted);
    }
    ctx->ReleaseObject(element);
    if (ctx->GetPendingException() != nullptr) return nullptr;
    if (match) return ctx->NewInteger(i, 7);
  }
  return ctx->NewInteger(-1, 7);
}

CMObject *ArrayAdd(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  CMArray *array = ArrayThis(ctx, thisValue, L"add");
  if (array == nullptr) return nullptr;
  CMNativeArguments args(arguments, count);
  if (count < 2) {
    const Opened opened = OpenSlot(array, array->GetElementCount());
    if (opened == Opened::kAtLimit) return ctx->NewBoolean(false);
    if (opened == Opened::kNoMemory) return RaiseOnce(ctx, CMContext::kOutOfMemoryMessage);
    StoreValue(ctx, array, array->GetElementCount() - 1, args.GetObject(0));
    return ctx->NewBoolean(true);
  }
  const uint64_t index = IndexOf(args, 0);
  const Opened opened =
      index > array->GetElementCount() ? Opened::kAtLimit : OpenSlot(array, static_cast<uint32_t>(index));
  if (opened != Opened::kYes) {
    return RaiseNotOpened(ctx, opened, L"指標が範囲内でないか配列長を拡張できません");
  }
  StoreValue(ctx, array, static_cast<uint32_t>(index), args.GetObject(1));
  return nullptr;
}

CMObject *ArrayRemove(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  CMArray *array = ArrayThis(ctx, thisValue, L"remove");
  if (array == nullptr) return nullptr;
  CMNativeArguments args(arguments, count);
  int64_t given = 0;
  const uint64_t index = args.TryGetInteger(0, given) ? IndexOf(args, 0) : 0;
  if (index > array->GetElementCount()) return RaiseOnce(ctx, L"指標が範囲内ではありません", kOutOfBounds);
  return array->RemoveAt(static_cast<uint32_t>(index));
}

CMObject *ArrayPush(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  CMArray *array = ArrayThis(ctx, thisValue, L"push");
  if (array == nullptr) return nullptr;
  const Opened opened = OpenSlot(array, array->GetElementCount());
  if (opened != Opened::kYes) return RaiseNotOpened(ctx, opened, L"配列長を拡張できません");
  StoreValue(ctx, array, array->GetElementCount() - 1, CMNativeArguments(arguments, count).GetObject(0));
  return ctx->NewInteger(array->GetElementCount(), 7);
}

CMObject *ArrayPop(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  CMArray *array = ArrayThis(ctx, thisValue, L"pop");
  if (array == nullptr || array->GetElementCount() == 0) return nullptr;
  return array->RemoveAt(array->GetElementCount() - 1);
}

CMObject *ArrayShift(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  CMArray *array = ArrayThis(ctx, thisValue, L"shift");
  if (array == nullptr) return nullptr;
  return array->RemoveAt(0);
}

CMObject *ArrayUnshift(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  CMArray *array = ArrayThis(ctx, thisValue, L"unshift");
  if (array == nullptr) return nullptr;
  const Opened opened = OpenSlot(array, 0);
  if (opened != Opened::kYes) return RaiseNotOpened(ctx, opened, L"配列長を拡張できません");
  StoreValue(ctx, array, 0, CMNativeArguments(arguments, count).GetObject(0));
  return nullptr;
}

}  // namespace

void CMArrayClass::DeclareMembers(CMContext *ctx) {
  CMNativeDeclarer d(ctx, this);
  d.Method(L"length", L"int", L"", &ArrayLength, kNativeConst);
  d.Method(L"clear", nullptr, L"", &ArrayClear);
  DeclareElementMethods(ctx);
}

void CMArrayClass::DeclareElementMethods(CMContext *ctx) {
  CMNativeDeclarer d(ctx, this);
  SSystem::SString type(L"Object");
  if (elementClass_ != nullptr) {
    type = elementClass_->GetFullName();
    d.RemoveMethods({L"indexOf", L"add", L"remove", L"push", L"pop", L"shift", L"unshift"});
  }
  const SSystem::SString obj = type + L" obj";
  const SSystem::SString from = type + L" obj, int from = 0";
  const SSystem::SString at = SSystem::SString(L"int index, ") + obj;
  SSystem::SString typeName(type);
  const wchar_t *element = typeName.GetWideCharArray();
  SSystem::SString objText(obj), fromText(from), atText(at);
  d.Method(L"indexOf", L"int", fromText.GetWideCharArray(), &ArrayIndexOf, kNativeConst);
  d.Method(L"add", L"boolean", objText.GetWideCharArray(), &ArrayAdd);
  d.Method(L"add", nullptr, atText.GetWideCharArray(), &ArrayAdd);
  d.Method(L"remove", element, L"int index", &ArrayRemove);
  d.Method(L"push", L"int", objText.GetWideCharArray(), &ArrayPush);
  d.Method(L"pop", element, L"", &ArrayPop);
  d.Method(L"shift", element, L"", &ArrayShift);
  d.Method(L"unshift", nullptr, objText.GetWideCharArray(), &ArrayUnshift);
}

CMObject *CMArrayClass::NewInstance(CMContext *ctx, CMObject *) { return ctx->NewArray(kUnlimited, elementClass_); }

bool CMArrayClass::Fits(CMClass *arrayElementClass) const {
  if (elementClass_ == nullptr || arrayElementClass == elementClass_) return true;
  return arrayElementClass != nullptr && arrayElementClass->IsDerivedFrom(elementClass_);
}

bool CMArrayClass::AcceptsValue(CMObject *value, bool) {
  CMObject *designated = value != nullptr ? value->Dereference() : nullptr;
  if (designated == nullptr) return true;
  auto *array = BSLCast<CMArray>(designated);
  return array != nullptr && Fits(array->GetElementClass());
}

CMObject *CMArrayClass::CastObject(CMContext *ctx, CMObject *value, bool explicitCast) {
  CMObject *designated = value != nullptr ? value->Dereference() : nullptr;
  if (designated == nullptr) return ctx->NewPointer(nullptr, this);
  auto *array = BSLCast<CMArray>(designated);
  if (array == nullptr) return nullptr;
  if (Fits(array->GetElementClass())) {
    array->AddRef();
    return array;
  }
  if (!explicitCast) return nullptr;
  CMObject *copy = ctx->NewArray(kUnlimited, elementClass_);
  const uint32_t n = array->GetElementCount();
  for (uint32_t i = 0; i < n; ++i) {
    CMObject *converted = elementClass_->CastObject(ctx, array->ElementAt(i), true);
    if (converted == nullptr) {
      ctx->ReleaseObject(copy);
      return nullptr;
    }
    ctx->ReleaseObject(copy->SetElement(ctx, static_cast<int32_t>(i), converted));
    if (ctx->GetPendingException() != nullptr) {
      ctx->ClearPendingException();
      ctx->ReleaseObject(copy);
      return nullptr;
    }
  }
  return copy;
}

}  // namespace Calmeth
