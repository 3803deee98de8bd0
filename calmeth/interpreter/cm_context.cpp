/*
 * Makes, recycles and releases the script values of one context, and keeps its pending exception
 * and its waits. The New functions take a value from the free list of its kind, or allocate one,
 * and fill it; FinishRelease resets a value whose last reference went and puts it back on that
 * list. The release depth is shared by the release functions, so that long chains of values cannot
 * exhaust the native stack. Errors are stored as the pending exception rather than thrown in C++,
 * so callers must look for it after a call.
 */
#include "calmeth/interpreter/cm_context.h"

#include "calmeth/corelib/cm_exception_value.h"
#include "calmeth/corelib/machine/cm_value_words.h"
#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/functions/cm_compiled_cache.h"
#include "calmeth/interpreter/functions/cm_compiled_function.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/memory/cm_element_type.h"
#include "calmeth/values/memory/cm_reference_number.h"
#include "calmeth/values/memory/cm_structured_pointer.h"
#include "calmeth/values/memory/cm_typed_array_pointer.h"
#include "calmeth/values/number/cm_integer.h"
#include "calmeth/values/number/cm_number.h"
#include "calmeth/values/objects/cm_namespace.h"
#include "calmeth/values/reference/cm_reference.h"
#include "calmeth/values/string/cm_string.h"
#include "system/thread/s_synchronism.h"

#include <SDL3/SDL_timer.h>

#include <cstdlib>
#include <vector>

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMContext, "Calmeth::CMContext", SSystem::SObject)

CMContext::CMContext(CMVirtualMachine *machine, CMObject *owner, bool countMachine)
    : machine_(machine), owner_(owner), countsMachine_(countMachine) {
  // The destructor tests the same flag, so a context that did not count the machine does not
  // release it either.
  if (countsMachine_) CMObject::AddRef(machine_);
  CMObject::AddRef(owner_);
  // Read once: the New functions use these copies instead of asking the machine for each value.
  for (int32_t i = 0; i < kCachedClassCount; ++i) cached_[i] = machine_->GetCachedClass(i);
}

CMValueWords &CMContext::GetValueWords() {
  if (valueWords_ == nullptr) valueWords_ = std::make_unique<CMValueWords>();
  return *valueWords_;
}

CMCompiledCache &CMContext::GetCompiledCache() {
  if (compiledCache_ == nullptr) compiledCache_ = std::make_unique<CMCompiledCache>();
  return *compiledCache_;
}

// The order matters. Releases through ReleaseObject can still put values on the free lists, so the
// lists are emptied after them, and the machine is let go only once those values are gone.
CMContext::~CMContext() {
  ReleaseRegisterThread();
  // What compiled code was handed goes while the value classes still stand.
  valueWords_.reset();
  compiledCache_.reset();
  while (scopeCount_ > 0) PopScope();
  SetBoundObject(nullptr);
  ClearPendingException();
  ReleaseObject(returnValue_);
  returnValue_ = nullptr;
  ReleaseObject(currentThis_);
  currentThis_ = nullptr;
  CMObject::ReleaseDirect(owner_);
  owner_ = nullptr;
  for (int32_t kind = kRecycledKindCount - 1; kind >= 0; --kind) {
    while (freeCounts_[kind] > 0) CMObject::ReleaseDirect(freeLists_[kind][--freeCounts_[kind]]);
  }
  if (countsMachine_) CMObject::ReleaseDirect(machine_);
  machine_ = nullptr;
  std::free(scopes_);
}

// The new owner is counted before the old one is released, so setting the same owner again cannot
// end it. The field is already switched when the release runs.
void CMContext::SetOwner(CMObject *owner) {
  CMObject::AddRef(owner);
  CMObject *old = owner_;
  owner_ = owner;
  ReleaseObject(old);
}

// Returns 2 when the context is told to stop, 4 when the time is over, and otherwise what the
// object's own wait gave. Waits of up to 100 ms are made in one piece without looking at the
// completion code; negative times other than -1 only poll. Longer ones go in slices of at most 10
// ms, so a stop is noticed soon. With 250 ms given and 245 elapsed, the last slice is 5 ms.
int32_t CMContext::WaitFor(SSystem::SSynchronism *sync, int64_t ms) {
  if (ms != -1 && ms <= 100) return sync->Wait(ms < 0 ? 0 : ms);
  const uint64_t start = SDL_GetTicks();
  if (GetCompletionCode() != 0) return 2;
  for (;;) {
    int64_t slice = 10;
    if (ms != -1) {
      const uint64_t elapsed = SDL_GetTicks() - start;
      const int64_t left = elapsed >= static_cast<uint64_t>(ms) ? 0 : ms - static_cast<int64_t>(elapsed);
      if (left < slice) slice = left;
    }
    const int32_t result = sync->Wait(slice);
    // Here 4 means only that this slice ran out; the total time is tested next, and before the
    // stop.
    if (result != 4) return result;
    if (ms != -1 && SDL_GetTicks() - start >= static_cast<uint64_t>(ms)) return 4;
    if (GetCompletionCode() != 0) return 2;
  }
}

// The first exception wins: while one is pending, a later message is dropped and the recorded
// position stays that of the first.
void CMContext::ThrowException(const wchar_t *message, const wchar_t *className) {
  if (pendingException_ != nullptr) return;
  pendingException_ = NewExceptionByClassName(message, className);
  exceptionGroup_ = currentGroup_;
  exceptionIndex_ = currentIndex_;
}

// Takes over the caller's reference without counting it, and unlike ThrowException replaces what
// was pending. The old exception is released last, when the fields already describe the new state.
void CMContext::SetPendingException(CMObject *exception) {
  CMObject *old = pendingException_;
  pendingException_ = exception;
  if (exception != nullptr) {
    exceptionGroup_ = currentGroup_;
    exceptionIndex_ = currentIndex_;
  } else {
    exceptionGroup_ = nullptr;
    exceptionIndex_ = 0;
  }
  ReleaseObject(old);
}

void CMContext::ClearPendingException() { SetPendingException(nullptr); }

namespace {

// Counts nested resets for as long as it lives, so each way out of a function lowers the depth
// again.
struct ReleaseResetDepth {
  explicit ReleaseResetDepth(uint32_t &depth) : depth_(depth) { ++depth_; }
  ~ReleaseResetDepth() { --depth_; }
  uint32_t &depth_;
};

}  // namespace

void CMContext::ResetReleased(CMObject *object) {
  if (object == nullptr) return;
  ReleaseResetDepth depth(releaseResets_);
  object->ResetForReuse(this);
}

void CMContext::ReleaseLastReference(CMObject *object) {
  if (object->IsHostOwned()) return;
  // A long chain of values would end in as many nested releases: past a bound, the next
  // ones wait for the outermost release, which finishes them in turn.
  constexpr uint32_t kNestedReleases = 256;
  // If 1000 values each hold the next, the first 256 are finished nested and the 257th is queued
  // here. Once the stack has unwound, the outermost call finishes it at depth 0, which again
  // allows 256 levels before the 513th is queued.
  if (releaseResets_ >= kNestedReleases) {
    waitingReleases_.push_back(object);
    return;
  }
  FinishRelease(object);
  if (releaseResets_ == 0) {
    while (!waitingReleases_.empty()) {
      CMObject *next = waitingReleases_.back();
      // Taken off before it is finished, since finishing it may append further values to the same
      // vector.
      waitingReleases_.pop_back();
      FinishRelease(next);
    }
  }
}

// The depth stays raised through the reset, the finalizer and the delete, so releases made by any
// of them count as nested.
void CMContext::FinishRelease(CMObject *object) {
  ReleaseResetDepth depth(releaseResets_);
  const int32_t kind = object->GetKind();
  if (kind >= 0 && kind < kRecycledKindCount) {
    // Reset even when the list is full: deleting straight away would let the destructor drop
    // what the value holds directly, and an object whose last holder it was would then go
    // without its finalizer.
    object->ResetCount();
    object->ResetForReuse(this);
    // The reset may have filled the list with nested values.
    if (freeCounts_[kind] < kFreeListLimit) {
      freeLists_[kind][freeCounts_[kind]++] = object;
    } else {
      delete object;
    }
    return;
  }
  object->ResetCount();
  object->Finalize(this);
  // A finalizer that kept this holds a reference of its own: the object lives on, reset.
  if (object->DropReference()) delete object;
}

int32_t CMContext::GetFreeCount(int32_t kind) const {
  return kind >= 0 && kind < kRecycledKindCount ? freeCounts_[kind] : 0;
}

// Does not check the kind, unlike GetFreeCount: it must be below kRecycledKindCount. The value
// last put back comes out first, already reset, and the caller must still set its content.
CMObject *CMContext::PopFree(int32_t kind) {
  if (freeCounts_[kind] == 0) return nullptr;
  return freeLists_[kind][--freeCounts_[kind]];
}

CMObject *CMContext::NewBoolean(bool value) {
  auto *result = static_cast<CMBoolean *>(PopFree(kKindBoolean));
  if (result == nullptr) result = new CMBoolean(cached_[kCachedBoolean]);
  result->SetClassField(cached_[kCachedBoolean]);
  result->StoreInt32(value ? 1 : 0);
  return result;
}

CMObject *CMContext::NewInteger(int64_t value, int32_t integerKind) {
  // In this mode the integer kind is ignored. 2147483647 still fits an int32 number, while
  // 2147483648 becomes a double; beyond 2 to the 53rd a double can lose the lowest digits, as
  // 9007199254740993 turns into 9007199254740992.
  if ((options_ & kOptionNumberOnly) != 0) {
    if (value >= INT32_MIN && value <= INT32_MAX) return NewInt32Number(static_cast<int32_t>(value));
    return NewNumber(static_cast<double>(value));
  }
  auto *result = static_cast<CMInteger *>(PopFree(kKindInteger));
  if (result == nullptr) result = new CMInteger(cached_[kCachedInteger]);
  result->SetClassField(cached_[kCachedInteger]);
  result->Store(value, integerKind);
  return result;
}

CMObject *CMContext::NewInt32Number(int32_t value) {
  auto *result = static_cast<CMNumber *>(PopFree(kKindNumber));
  if (result == nullptr) result = new CMNumber(cached_[kCachedNumber]);
  result->SetClassField(cached_[kCachedNumber]);
  result->StoreInt32(value);
  return result;
}

CMObject *CMContext::NewNumber(double value) {
  auto *result = static_cast<CMNumber *>(PopFree(kKindNumber));
  if (result == nullptr) result = new CMNumber(cached_[kCachedNumber]);
  result->SetClassField(cached_[kCachedNumber]);
  result->StoreDouble(value);
  return result;
}

CMObject *CMContext::NewString(const wchar_t *text) {
  auto *result = static_cast<CMString *>(PopFree(kKindString));
  if (result == nullptr) result = new CMString(cached_[kCachedString]);
  result->SetClassField(cached_[kCachedString]);
  result->GetText().AssignWide(text);
  return result;
}

CMObject *CMContext::NewArray(uint64_t limit, CMClass *elementClass) {
  CMClass *cls = elementClass == nullptr ? cached_[kCachedArray] : machine_->GetArrayClass(elementClass, 1);
  auto *result = static_cast<CMArray *>(PopFree(kKindArray));
  if (result == nullptr) return new CMArray(cls, limit, elementClass);
  // A recycled array may have served another element class, so class, limit and element class are
  // all set anew.
  result->SetClassField(cls);
  result->SetLimit(limit);
  result->SetElementClass(elementClass);
  return result;
}

CMObject *CMContext::NewReference(CMObject *target) {
  auto *result = static_cast<CMReference *>(PopFree(kKindReference));
  if (result == nullptr) return new CMReference(target);
  result->SetTarget(target);
  return result;
}

CMObject *CMContext::NewPointer(CMObject *target, CMClass *declaredClass) {
  auto *result = static_cast<CMPointer *>(PopFree(kKindPointer));
  if (result == nullptr) return new CMPointer(target, declaredClass);
  result->SetTarget(target);
  result->SetDeclaredClass(declaredClass);
  return result;
}

CMNamespace *CMContext::NewScope() { return NewScopeLink(nullptr, 0, nullptr); }

CMNamespace *CMContext::NewScopeLink(CMObject *scope, int32_t access, CMObject *outer) {
  auto *result = static_cast<CMNamespace *>(PopFree(kKindNamespace));
  if (result == nullptr) return new CMNamespace(scope, access, outer, nullptr);
  result->Rebind(scope, access, outer);
  return result;
}

CMObject *CMContext::NewTypedArrayPointer(CMArrayBuffer *buffer, uint32_t elementType, uint64_t offset,
                                         int64_t length) {
  // Keeps the index into the cached classes in range: the typed pointer classes lie there in the
  // order of the element types.
  if (elementType > kElementFloat64) elementType = kElementUint8;
  CMClass *cls = cached_[kCachedTypedPointer + elementType];
  auto *result = static_cast<CMTypedArrayPointer *>(PopFree(kKindTypedArrayPointer));
  if (result == nullptr) result = new CMTypedArrayPointer(cls, elementType);
  result->SetClassField(cls);
  result->AttachBuffer(buffer, elementType, offset, length);
  // The pointer is returned even when misaligned, so the caller owns a value and has a pending
  // exception too. With elements of 4 bytes, offset 8 passes and offset 6 leaves 2 and raises.
  if (offset % ElementSize(elementType) != 0) ThrowException(L"アライメントエラー", nullptr);
  return result;
}

CMObject *CMContext::NewStructuredPointer(CMStructuredPointerClass *cls, CMArrayBuffer *buffer, uint64_t offset,
                                         int64_t length) {
  auto *result = static_cast<CMStructuredPointer *>(PopFree(kKindStructuredPointer));
  if (result == nullptr) result = new CMStructuredPointer(cls);
  result->AttachBuffer(buffer, cls, offset, length);
  const uint64_t alignment = cls != nullptr ? cls->GetElementAlignment() : 1;
  // Testing for more than 1 first also keeps an alignment of 0 from reaching the division. As with
  // typed pointers, the value is returned beside the exception.
  if (alignment > 1 && offset % alignment != 0) ThrowException(L"アライメントエラー", nullptr);
  return result;
}

// The value carries the Number class although it refers to a place in a buffer. No alignment is
// checked here.
CMObject *CMContext::NewReferenceNumber(CMArrayBuffer *buffer, uint64_t offset, uint32_t elementType) {
  auto *result = static_cast<CMReferenceNumber *>(PopFree(kKindReferenceNumber));
  if (result == nullptr) return new CMReferenceNumber(cached_[kCachedNumber], buffer, offset, elementType);
  result->SetClassField(cached_[kCachedNumber]);
  result->Attach(buffer, offset, elementType);
  return result;
}

CMObject *CMContext::NewException(const wchar_t *message) {
  return NewExceptionOfClass(message, nullptr);
}

CMObject *CMContext::NewExceptionByClassName(const wchar_t *message, const wchar_t *className) {
  return NewExceptionOfClass(message, machine_->GetExceptionClass(className));
}

// Without a class the general exception class is used. Exceptions are allocated each time, not
// drawn from a free list, and record the position being executed when they are made, which may be
// earlier than when they are raised.
CMObject *CMContext::NewExceptionOfClass(const wchar_t *message, CMClass *cls) {
  if (cls == nullptr) cls = cached_[kCachedException];
  auto *exception = new CMExceptionValue(cls, message);
  exception->SetPosition(currentGroup_, currentIndex_);
  return exception;
}

}  // namespace Calmeth
