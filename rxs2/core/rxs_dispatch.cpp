#include "rxs2/core/rxs_dispatch.h"

#include <exception>

#include "rxs2/core/rxs_heap_account.h"
#include "rxs2/core/rxs_hot_code.h"
#include "rxs2/core/rxs_variant.h"

namespace RXS {

namespace {

// The decimal name of a member number, on the stack.
struct NumberName {
  explicit NumberName(int32_t num) {
    char16_t digits[11];
    int n = 0;
    uint32_t magnitude = num < 0 ? 0u - uint32_t(num) : uint32_t(num);
    do {
      digits[n++] = char16_t(u'0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    char16_t *p = text;
    if (num < 0) *p++ = u'-';
    while (n) *p++ = digits[--n];
    *p = 0;
  }
  char16_t text[12];
};

int32_t NameDefault(const char16_t *membername) { return membername ? MemberNotFound : NotImplemented; }

}  // namespace

bool IsValidOperation(uint32_t flags, const tRXSVariant *param) {
  uint32_t code = flags & MemberFlag::OperationMask;
  if (code < 1 || code > 16) return false;
  return code == 15 || code == 16 || param != nullptr;
}

void ApplyOperation(uint32_t code, tRXSVariant &value, const tRXSVariant *param) {
  switch (code) {
    case 1: value.BitAndAssign(*param); break;
    case 2: value.BitOrAssign(*param); break;
    case 3: value.BitXorAssign(*param); break;
    case 4: value.SubtractAssign(*param); break;
    case 5: value.AddAssign(*param); break;
    case 6: value.ModuloAssign(*param); break;
    case 7: value.DivideAssign(*param); break;
    case 8: value.IntDivideAssign(*param); break;
    case 9: value.MultiplyAssign(*param); break;
    case 10: value.LogicalOrAssign(*param); break;
    case 11: value.LogicalAndAssign(*param); break;
    case 12: value.ShiftRightAssign(*param); break;
    case 13: value.ShiftLeftAssign(*param); break;
    case 14: value.ShiftRightUnsignedAssign(*param); break;
    case 15: value.Increment(); break;
    case 16: value.Decrement(); break;
    default: break;
  }
}

namespace {

// Objects whose last release waits for the outermost one on this thread. An engine and its
// objects are used by one thread at a time, and the list is empty again whenever the outermost
// release returns. Plain pointers: nothing to allocate or destroy, also at thread exit.
struct tPendingReleases {
  tRXSDispatch *Head = nullptr;
  tRXSDispatch *Tail = nullptr;
  bool Draining = false;
};
thread_local tPendingReleases pending;

}  // namespace

void *tRXSDispatch::operator new(std::size_t bytes) { return AllocateCharged(bytes); }
void tRXSDispatch::operator delete(void *p, std::size_t bytes) noexcept { FreeCharged(p, bytes); }

RXS_HOT_CODE uint32_t tRXSDispatch::ReleaseLast() {
  tPendingReleases &list = pending;
  if (list.Draining) {
    pendingNext_ = nullptr;
    if (list.Tail) list.Tail->pendingNext_ = this;
    else list.Head = this;
    list.Tail = this;
    return 0;
  }
  struct tDrainGuard {
    tPendingReleases &List;
    ~tDrainGuard() { List.Draining = false; }
  } guard{list};
  list.Draining = true;
  // Every waiting object goes even when a finalizer throws; the first error goes on afterwards.
  std::exception_ptr error;
  uint32_t left = 0;
  try {
    left = FinishLastRelease();
  } catch (...) {
    error = std::current_exception();
  }
  while (tRXSDispatch *next = list.Head) {
    list.Head = next->pendingNext_;
    if (!list.Head) list.Tail = nullptr;
    next->pendingNext_ = nullptr;
    try {
      next->FinishLastRelease();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  if (error) std::rethrow_exception(error);
  return left;
}

RXS_HOT_CODE uint32_t tRXSDispatch::FinishLastRelease() {
  if (!preDestructionDone_) {
    preDestructionDone_ = true;
    try {
      PrepareDestruction();
    } catch (...) {
      // A finalizer's error goes on to the caller as before, but the object still goes unless
      // the finalizer took a hold on it.
      if (refCount_ != 1) --refCount_;
      else delete this;
      throw;
    }
    if (refCount_ != 1) return uint32_t(--refCount_);
  }
  delete this;
  return 0;
}

int32_t tRXSDispatch::FuncCall(uint32_t, const char16_t *membername, uint32_t *, tRXSVariant *, int32_t,
                               tRXSVariant **, iRXSDispatch2 *) {
  return NameDefault(membername);
}
int32_t tRXSDispatch::PropGet(uint32_t, const char16_t *membername, uint32_t *, tRXSVariant *, iRXSDispatch2 *) {
  return NameDefault(membername);
}
int32_t tRXSDispatch::PropSet(uint32_t, const char16_t *membername, uint32_t *, const tRXSVariant *, iRXSDispatch2 *) {
  return NameDefault(membername);
}
int32_t tRXSDispatch::GetCount(int32_t *, const char16_t *, uint32_t *, iRXSDispatch2 *) { return NotImplemented; }
int32_t tRXSDispatch::PropSetByString(uint32_t, tRXSVariantString *, const tRXSVariant *, iRXSDispatch2 *) {
  return NotImplemented;
}
int32_t tRXSDispatch::EnumMembers(uint32_t, ObjectClosure *, iRXSDispatch2 *) { return NotImplemented; }
int32_t tRXSDispatch::DeleteMember(uint32_t, const char16_t *membername, uint32_t *, iRXSDispatch2 *) {
  return NameDefault(membername);
}
int32_t tRXSDispatch::Invalidate(uint32_t, const char16_t *membername, uint32_t *, iRXSDispatch2 *) {
  return NameDefault(membername);
}
int32_t tRXSDispatch::IsValid(uint32_t, const char16_t *membername, uint32_t *, iRXSDispatch2 *) {
  return NameDefault(membername);
}
int32_t tRXSDispatch::CreateNew(uint32_t, const char16_t *membername, uint32_t *, iRXSDispatch2 **, int32_t,
                                tRXSVariant **, iRXSDispatch2 *) {
  return NameDefault(membername);
}
int32_t tRXSDispatch::IsInstanceOf(uint32_t, const char16_t *membername, uint32_t *, const char16_t *,
                                   iRXSDispatch2 *) {
  return NameDefault(membername);
}

int32_t tRXSDispatch::Operation(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                                const tRXSVariant *param, iRXSDispatch2 *objthis) {
  if (!IsValidOperation(flags, param)) return InvalidParam;
  tRXSVariant temporary;
  int32_t code = PropGet(0, membername, hint, &temporary, objthis);
  if (code < 0) return code;
  ApplyOperation(flags & MemberFlag::OperationMask, temporary, param);
  code = PropSet(0, membername, hint, &temporary, objthis);
  if (code < 0) return code;
  if (result) result->Assign(temporary);
  return Ok;
}

int32_t tRXSDispatch::FuncCallByNum(uint32_t flags, int32_t num, tRXSVariant *result, int32_t numparams,
                                    tRXSVariant **params, iRXSDispatch2 *objthis) {
  return FuncCall(flags, NumberName(num).text, nullptr, result, numparams, params, objthis);
}
int32_t tRXSDispatch::PropGetByNum(uint32_t flags, int32_t num, tRXSVariant *result, iRXSDispatch2 *objthis) {
  return PropGet(flags, NumberName(num).text, nullptr, result, objthis);
}
int32_t tRXSDispatch::PropSetByNum(uint32_t flags, int32_t num, const tRXSVariant *param, iRXSDispatch2 *objthis) {
  return PropSet(flags, NumberName(num).text, nullptr, param, objthis);
}
int32_t tRXSDispatch::GetCountByNum(int32_t *result, int32_t num, iRXSDispatch2 *objthis) {
  return GetCount(result, NumberName(num).text, nullptr, objthis);
}
int32_t tRXSDispatch::DeleteMemberByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) {
  return DeleteMember(flags, NumberName(num).text, nullptr, objthis);
}
int32_t tRXSDispatch::InvalidateByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) {
  return Invalidate(flags, NumberName(num).text, nullptr, objthis);
}
int32_t tRXSDispatch::IsValidByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) {
  return IsValid(flags, NumberName(num).text, nullptr, objthis);
}
int32_t tRXSDispatch::CreateNewByNum(uint32_t flags, int32_t num, iRXSDispatch2 **result, int32_t numparams,
                                     tRXSVariant **params, iRXSDispatch2 *objthis) {
  return CreateNew(flags, NumberName(num).text, nullptr, result, numparams, params, objthis);
}
int32_t tRXSDispatch::IsInstanceOfByNum(uint32_t flags, int32_t num, const char16_t *classname,
                                        iRXSDispatch2 *objthis) {
  return IsInstanceOf(flags, NumberName(num).text, nullptr, classname, objthis);
}
int32_t tRXSDispatch::OperationByNum(uint32_t flags, int32_t num, tRXSVariant *result, const tRXSVariant *param,
                                     iRXSDispatch2 *objthis) {
  return Operation(flags, NumberName(num).text, nullptr, result, param, objthis);
}

}  // namespace RXS
