// The wrapper's life, its conversions, its operators and the conversion of Calmeth values
// into Lindrel temporaries. Elements, members and calls are in cm_lindrel_object_members.cpp.
#include "bindings/calmeth/lindrel/cm_lindrel_object.h"

#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "base/e_stream_buffer.h"
#include "base/e_wide_string.h"
#include "bindings/calmeth/lindrel/cm_lindrel_nesting.h"
#include "bindings/calmeth/lindrel/cm_lindrel_text.h"
#include "calmeth/interpreter/cm_context.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "system/file/s_file_interface.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMLindrelObject, "Calmeth::CMLindrelObject", CMObject)

namespace {

constexpr const wchar_t *kNotConvertible = L"変換できないオブジェクトです";
constexpr const wchar_t *kTooDeep = L"Lindrel オブジェクトの入れ子が深すぎます";

// Temporaries of wrappers that ended on another thread, waiting for their context's thread.
std::mutex &DeferredMutex() {
  // Built on first use, which C++ guards against concurrent callers, so a wrapper may end on
  // another thread before anything else has touched the mutex.
  static std::mutex mutex;
  return mutex;
}
// One list serves all contexts, so each entry carries its context beside the object. Hold
// DeferredMutex for as long as the returned list is in use.
std::vector<std::pair<BVSContextServices *, BVSObject *>> &Deferred() {
  static std::vector<std::pair<BVSContextServices *, BVSObject *>> list;
  return list;
}

}  // namespace

BVSReference *AimedLindrelTemporary(BVSContextServices *context, BVSObject *object) {
  // The context's pool is tried first and the heap only when it has nothing to give. The pool
  // belongs to the context's thread, so call this there.
  auto *reference = static_cast<BVSReference *>(
      TakePooled(context, BVSKind::kReference, BSL_RUNTIME_CLASS(BVSReference)));
  if (reference == nullptr) reference = new (std::nothrow) BVSReference();
  if (reference == nullptr) return nullptr;
  // Aiming at the end of the chain keeps references from piling up: for a reference A to a
  // reference B to an array, the new temporary points straight at the array and does not depend on
  // A or B as links.
  BVSObject *end = FollowReferences(object);
  if (end != nullptr) reference->SetReference(end, context, 0, -1, 0);
  return reference;
}

// The constructing thread is recorded as the owner, and every later thread check compares against
// it. A wrapper must therefore be made on the thread that runs its context.
CMLindrelObject::CMLindrelObject(CMClass *cls, BVSContextServices *context, BVSObject *object)
    : CMObject(kKindDynamicObject, cls), context_(context), object_(object),
      thread_(std::this_thread::get_id()) {}

CMLindrelObject::~CMLindrelObject() {
  // After TakeObject there is nothing left to return. The destructor may run on any thread, so the
  // release goes through ReleaseTemporaryOf with the recorded owner instead of straight to the
  // context.
  if (!ownsObject_ || object_ == nullptr) return;
  BVSObject *object = std::exchange(object_, nullptr);
  ownsObject_ = false;
  ReleaseTemporaryOf(context_, object, thread_);
}

// Off the owner's thread the context is not touched at all: the object is only parked with its
// context until ReleaseDeferred runs for it. The context must still be alive at that point.
void CMLindrelObject::ReleaseTemporaryOf(BVSContextServices *context, BVSObject *object, std::thread::id owner) {
  if (object == nullptr || context == nullptr) return;
  if (std::this_thread::get_id() == owner) {
    context->ReleaseTemporary(object);
  } else {
    std::lock_guard<std::mutex> lock(DeferredMutex());
    Deferred().emplace_back(context, object);
  }
}

void CMLindrelObject::ReleaseDeferred(BVSContextServices *context) {
  // The matching objects are moved out under the lock and released after it is dropped. Releasing
  // inside would hold up other threads, and would deadlock on the non-recursive mutex if a release
  // led to another object being parked.
  std::vector<BVSObject *> mine;
  {
    std::lock_guard<std::mutex> lock(DeferredMutex());
    auto &list = Deferred();
    for (size_t i = 0; i < list.size();) {
      if (list[i].first == context) {
        mine.push_back(list[i].second);
        // The last entry fills the gap and i stays put, so the moved entry is examined too. For
        // context A and the list (A,x) (B,y) (A,z), x is taken, z moves into slot 0 and is taken
        // next, and (B,y) remains. The order of the list is not kept.
        list[i] = list.back();
        list.pop_back();
      } else {
        ++i;
      }
    }
  }
  for (BVSObject *object : mine) context->ReleaseTemporary(object);
}

// The caller now has to give the object back to the context. The wrapper lives on with a null
// object_, which the conversions and operators below check for.
BVSObject *CMLindrelObject::TakeObject() {
  ownsObject_ = false;
  return std::exchange(object_, nullptr);
}

// For methods that receive a Calmeth context and can raise. The plain value queries have none and
// test OnOwnThread themselves, answering false.
bool CMLindrelObject::Usable(CMContext *ctx) {
  if (OnOwnThread()) return true;
  Raise(ctx, kWrongThreadMessage);
  return false;
}

// On a foreign thread this answers null without raising anything, so callers should have passed
// Usable first. The new wrapper owns the reference temporary, not the object it points at.
CMLindrelObject *CMLindrelObject::WrapObject(BVSObject *object) {
  if (!OnOwnThread()) return nullptr;
  BVSReference *reference = AimedLindrelTemporary(context_, object);
  if (reference == nullptr) return nullptr;
  return new CMLindrelObject(GetClassField(), context_, reference);
}

// The caller owns the temporary returned. No thread check is made here, although the temporaries
// come from the context: callers check before converting.
BVSObject *CMLindrelObject::ToLindrelValue(CMObject *value) {
  if (value != nullptr) value = value->Dereference();
  // A null value still gives a temporary, a reference aimed at nothing, so that a null result can
  // mean failure alone.
  if (value == nullptr) return AimedLindrelTemporary(context_, nullptr);
  // Another wrapper is passed by reference, not copied: the Lindrel side works on the very object
  // that wrapper stands for.
  if (auto *wrapper = BSLCast<CMLindrelObject>(value)) return AimedLindrelTemporary(context_, wrapper->object_);
  switch (value->GetKind()) {
    case kKindNumber: {
      double number = 0;
      return value->GetNumber(number) ? BVSReal::Create(context_, number) : nullptr;
    }
    case kKindInteger: {
      int64_t integer = 0;
      return value->GetInteger(integer) ? BVSInteger::Create(context_, integer, BVSInteger::kFull) : nullptr;
    }
    case kKindBoolean:
      // True becomes -1, all bits set, so that a bitwise NOT of it gives 0, which is false; with 1
      // it would give -2, which still counts as true.
      return BVSInteger::Create(context_, value->GetBoolean() ? -1 : 0, BVSInteger::kFull);
    case kKindString: {
      SSystem::SString text;
      if (!value->ToText(text)) return nullptr;
      // A Lindrel string obeys the runtime's length limit, whatever Calmeth held.
      if (!BVSString::FitsLengthLimit(text.GetLength())) return nullptr;
      const CMLindrelText characters(text);
      return CreateString(context_, characters.Get() != nullptr ? characters.Get() : L"");
    }
    default:
      return nullptr;
  }
}

void CMLindrelObject::RaiseLindrelFailure(CMContext *ctx, const char *failure) {
  // One pointer carries two kinds of failure. A result code is first turned into its message;
  // anything else is already the text, read as UTF-8 in both cases.
  const char *text = BVSContext::IsResultCode(failure)
                         ? BVSRuntime::GetLegacyErrorMessage(BVSContext::LegacyResultOf(failure))
                         : failure;
  SSystem::SString message;
  message.AssignUTF8(text != nullptr ? text : "legacy runtime error");
  Raise(ctx, message.GetWideCharArray());
}

// ---- class identity and conversions ----

const wchar_t *CMLindrelObject::GetScriptClassName() {
  return object_ != nullptr ? object_->GetTypeName() : CMObject::GetScriptClassName();
}

CMObject *CMLindrelObject::IsInstanceOfName(const wchar_t *className) {
  if (object_ == nullptr || !OnOwnThread()) return nullptr;
  // A match is recognised by IsTypeOf handing back the same object; any other answer counts as no
  // instance.
  return object_->IsTypeOf(className) == object_ ? this : nullptr;
}

bool CMLindrelObject::IsInteger() { return object_ != nullptr && object_->GetKind() == BVSKind::kInteger; }
bool CMLindrelObject::IsNumber() { return object_ != nullptr && object_->GetKind() == BVSKind::kReal; }
bool CMLindrelObject::IsString() { return object_ != nullptr && object_->GetKind() == BVSKind::kString; }
// Everything but an integer or a real counts as an object, so a wrapped string answers true both
// here and in IsString, and so does a wrapper without an object.
bool CMLindrelObject::IsObject() { return !IsInteger() && !IsNumber(); }

bool CMLindrelObject::GetInteger(int64_t &out) {
  // Cleared before the checks, so a caller that ignores the result reads 0 after an early refusal.
  // Lindrel conversions answer null for success and a failure text otherwise.
  out = 0;
  if (object_ == nullptr || !OnOwnThread()) return false;
  return object_->ToInteger(&out) == nullptr;
}

bool CMLindrelObject::GetNumber(double &out) {
  out = 0;
  if (object_ == nullptr || !OnOwnThread()) return false;
  return object_->ToReal(&out) == nullptr;
}

// There is no way to report a problem here: a wrong thread, a missing object and a failed
// conversion all read as false.
bool CMLindrelObject::GetBoolean() {
  if (object_ == nullptr || !OnOwnThread()) return false;
  int32_t truth = 0;
  return object_->ToBoolean(&truth) == nullptr && truth != 0;
}

// On failure out keeps what it held before, unlike the numeric getters, which clear it first.
bool CMLindrelObject::ToText(SSystem::SString &out) {
  if (object_ == nullptr || !OnOwnThread()) return false;
  EWideString text;
  if (object_->ToString(&text) != nullptr) return false;
  out = SSystem::SString(text.GetText() != nullptr ? text.GetText() : L"", text.GetLength());
  return true;
}

bool CMLindrelObject::Equals(CMObject *other) {
  // Only another wrapper can be equal: a plain Calmeth 5 is never equal to a wrapped 5 here, while
  // Equal converts its operand before comparing. Without a context to raise in, failures and too
  // deep nesting also answer false.
  auto *wrapper = other != nullptr ? BSLCast<CMLindrelObject>(other->Dereference()) : nullptr;
  if (wrapper == nullptr || object_ == nullptr || !OnOwnThread()) return false;
  if (!LindrelNestingWithin(object_, kMaxNesting) || !LindrelNestingWithin(wrapper->object_, kMaxNesting)) {
    return false;
  }
  int32_t truth = 0;
  return object_->Compare(context_, &truth, BVSOp::kEqual, wrapper->object_) == nullptr && truth != 0;
}

void CMLindrelObject::DumpText(SSystem::SFileInterface *file, int64_t depth, const wchar_t *) {
  if (file == nullptr || object_ == nullptr || !OnOwnThread()) return;
  // The dump recurses once per level, so depth is checked first. No exception can be raised from
  // here, so the message is written into the output in place of the dump.
  if (!LindrelNestingWithin(object_, kMaxNesting)) {
    SSystem::SString message(kTooDeep);
    SSystem::SByteArray bytes;
    message.GetUTF8(bytes);
    if (bytes.count > 0) file->Write(bytes.items, bytes.count);
    return;
  }
  EStreamBuffer buffer;
  // Negative depths become 0; cast directly, -1 would turn into 4294967295.
  object_->DumpObject(&buffer, depth > 0 ? static_cast<uint32_t>(depth) : 0, context_);
  uint32_t size = 0;
  const uint8_t *bytes = buffer.GetContiguousBuffer(0, &size);
  if (bytes != nullptr && size > 0) file->Write(bytes, size);
}

CMObject *CMLindrelObject::CloneDeep(CMContext *ctx) {
  if (!Usable(ctx)) return nullptr;
  // The result is a second wrapper aimed at the same Lindrel object. Its contents are not copied,
  // so a change made through one shows through the other.
  return WrapObject(object_);
}

// ---- operators ----

CMObject *CMLindrelObject::ApplyUnary(CMContext *ctx, uint32_t code) {
  if (!Usable(ctx) || object_ == nullptr) return nullptr;
  if (!LindrelNestingWithin(object_, kMaxNesting)) {
    Raise(ctx, kTooDeep);
    return nullptr;
  }
  // UnaryOperation changes the object it is called on, so it runs on a duplicate and the wrapped
  // value stays as it was. Duplicating recurses through containers, hence the nesting check before
  // it.
  BVSObject *copy = object_->Duplicate();
  if (copy == nullptr) return nullptr;
  if (const char *failure = copy->UnaryOperation(context_, code)) {
    context_->ReleaseTemporary(copy);
    RaiseLindrelFailure(ctx, failure);
    return nullptr;
  }
  return new CMLindrelObject(GetClassField(), context_, copy);
}

CMObject *CMLindrelObject::StepInPlace(CMContext *ctx, uint32_t code) {
  if (!Usable(ctx) || object_ == nullptr) return nullptr;
  // Works on the wrapped object itself, so everything that refers to it sees the new value.
  // Nothing is duplicated, and no nesting check is made.
  if (const char *failure = object_->UnaryOperation(context_, code)) {
    RaiseLindrelFailure(ctx, failure);
    return nullptr;
  }
  // The caller receives a reference of its own, as it does with the new wrappers the other
  // operators return.
  AddRef();
  return this;
}

CMObject *CMLindrelObject::ApplyBinary(CMContext *ctx, uint32_t code, CMObject *operand) {
  if (!Usable(ctx) || object_ == nullptr) return nullptr;
  // From here on the converted operand is this method's to give back on each early exit, until
  // BinaryOperation succeeds.
  BVSObject *converted = ToLindrelValue(operand);
  if (converted == nullptr) {
    Raise(ctx, kNotConvertible);
    return nullptr;
  }
  // Both sides are measured before anything is copied: the left one is about to be duplicated, and
  // the operand may itself be a wrapped container.
  if (!LindrelNestingWithin(object_, kMaxNesting) || !LindrelNestingWithin(converted, kMaxNesting)) {
    context_->ReleaseTemporary(converted);
    Raise(ctx, kTooDeep);
    return nullptr;
  }
  BVSObject *copy = object_->Duplicate();
  if (copy == nullptr) {
    context_->ReleaseTemporary(converted);
    return nullptr;
  }
  // The duplicate is the left operand and receives the result in place, so it becomes the object
  // of the new wrapper.
  if (const char *failure = copy->BinaryOperation(context_, code, converted)) {
    context_->ReleaseTemporary(converted);
    context_->ReleaseTemporary(copy);
    RaiseLindrelFailure(ctx, failure);
    return nullptr;
  }
  // The operation has taken over the operand.
  return new CMLindrelObject(GetClassField(), context_, copy);
}

CMObject *CMLindrelObject::CompareWith(CMContext *ctx, uint32_t code, CMObject *operand) {
  if (!Usable(ctx) || object_ == nullptr) return nullptr;
  if (!LindrelNestingWithin(object_, kMaxNesting)) {
    Raise(ctx, kTooDeep);
    return nullptr;
  }
  BVSObject *converted = ToLindrelValue(operand);
  if (converted == nullptr) {
    Raise(ctx, kNotConvertible);
    return nullptr;
  }
  if (!LindrelNestingWithin(converted, kMaxNesting)) {
    context_->ReleaseTemporary(converted);
    Raise(ctx, kTooDeep);
    return nullptr;
  }
  BVSObject *copy = object_->Duplicate();
  if (copy == nullptr) {
    context_->ReleaseTemporary(converted);
    return nullptr;
  }
  int32_t truth = 0;
  // Compare leaves the operand with the caller, unlike a successful BinaryOperation. Both
  // temporaries are therefore released before the failure is looked at, which covers both
  // outcomes.
  const char *failure = copy->Compare(context_, &truth, code, converted);
  context_->ReleaseTemporary(converted);
  context_->ReleaseTemporary(copy);
  if (failure != nullptr) {
    RaiseLindrelFailure(ctx, failure);
    return nullptr;
  }
  // Comparisons answer a Calmeth boolean, not a wrapper of a Lindrel integer.
  return ctx->NewBoolean(truth != 0);
}

CMObject *CMLindrelObject::UnaryPlus(CMContext *ctx) { return ApplyUnary(ctx, BVSOp::kPlus); }
CMObject *CMLindrelObject::Negate(CMContext *ctx) { return ApplyUnary(ctx, BVSOp::kNegate); }
CMObject *CMLindrelObject::BitNot(CMContext *ctx) { return ApplyUnary(ctx, BVSOp::kBitNot); }
// Increment and Decrement change the wrapped object and return this same wrapper, unlike the three
// operators above.
CMObject *CMLindrelObject::Increment(CMContext *ctx) { return StepInPlace(ctx, BVSOp::kPreIncrement); }
CMObject *CMLindrelObject::Decrement(CMContext *ctx) { return StepInPlace(ctx, BVSOp::kPreDecrement); }

CMObject *CMLindrelObject::Multiply(CMContext *ctx, CMObject *o) { return ApplyBinary(ctx, BVSOp::kMultiply, o); }
CMObject *CMLindrelObject::Divide(CMContext *ctx, CMObject *o) { return ApplyBinary(ctx, BVSOp::kDivide, o); }
CMObject *CMLindrelObject::Modulo(CMContext *ctx, CMObject *o) { return ApplyBinary(ctx, BVSOp::kRemainder, o); }
CMObject *CMLindrelObject::Add(CMContext *ctx, CMObject *o) { return ApplyBinary(ctx, BVSOp::kAdd, o); }
CMObject *CMLindrelObject::Subtract(CMContext *ctx, CMObject *o) { return ApplyBinary(ctx, BVSOp::kSubtract, o); }
CMObject *CMLindrelObject::ShiftLeft(CMContext *ctx, CMObject *o) { return ApplyBinary(ctx, BVSOp::kShiftLeft, o); }
CMObject *CMLindrelObject::ShiftRight(CMContext *ctx, CMObject *o) { return ApplyBinary(ctx, BVSOp::kShiftRight, o); }
// Lindrel has one shift right, the arithmetic one: ">>>" means the same.
CMObject *CMLindrelObject::ShiftRightUnsigned(CMContext *ctx, CMObject *o) {
  return ApplyBinary(ctx, BVSOp::kShiftRight, o);
}
CMObject *CMLindrelObject::BitAnd(CMContext *ctx, CMObject *o) { return ApplyBinary(ctx, BVSOp::kAnd, o); }
CMObject *CMLindrelObject::BitOr(CMContext *ctx, CMObject *o) { return ApplyBinary(ctx, BVSOp::kOr, o); }
CMObject *CMLindrelObject::BitXor(CMContext *ctx, CMObject *o) { return ApplyBinary(ctx, BVSOp::kXor, o); }

// Unlike Equals, these six convert the operand first and raise failures in ctx, so a caller can
// tell a failed comparison from a false one.
CMObject *CMLindrelObject::Equal(CMContext *ctx, CMObject *o) { return CompareWith(ctx, BVSOp::kEqual, o); }
CMObject *CMLindrelObject::NotEqual(CMContext *ctx, CMObject *o) { return CompareWith(ctx, BVSOp::kNotEqual, o); }
CMObject *CMLindrelObject::GreaterOrEqual(CMContext *ctx, CMObject *o) {
  return CompareWith(ctx, BVSOp::kGreaterEqual, o);
}
CMObject *CMLindrelObject::Greater(CMContext *ctx, CMObject *o) { return CompareWith(ctx, BVSOp::kGreater, o); }
CMObject *CMLindrelObject::LessOrEqual(CMContext *ctx, CMObject *o) { return CompareWith(ctx, BVSOp::kLessEqual, o); }
CMObject *CMLindrelObject::Less(CMContext *ctx, CMObject *o) { return CompareWith(ctx, BVSOp::kLess, o); }

CMObject *CMLindrelObject::Assign(CMContext *ctx, CMObject *other) {
  if (!Usable(ctx)) return nullptr;
  // The wrapper keeps its object_ pointer: the value is stored into the Lindrel object it stands
  // for, so other holders of that object see the change.
  BVSObject *converted = ToLindrelValue(other);
  if (converted == nullptr) {
    Raise(ctx, kNotConvertible);
    return nullptr;
  }
  if (object_ == nullptr) {
    // The conversion came first, so its temporary has to be given back even though there is
    // nothing to assign to.
    context_->ReleaseTemporary(converted);
    return nullptr;
  }
  // Containers assign element by element, copying what they hold level by level.
  if (!LindrelNestingWithin(converted, kMaxNesting)) {
    context_->ReleaseTemporary(converted);
    Raise(ctx, kTooDeep);
    return nullptr;
  }
  // As with BinaryOperation, the operand is released here only after a failure.
  if (const char *failure = object_->Assign(context_, converted)) {
    context_->ReleaseTemporary(converted);
    RaiseLindrelFailure(ctx, failure);
    return nullptr;
  }
  AddRef();
  return this;
}

}  // namespace Calmeth
