#include "calmeth/values/object/cm_stored_value.h"

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/object/cm_object.h"
#include "calmeth/values/object/cm_value_kind.h"
#include "calmeth/values/object/cm_value_lock.h"

namespace Calmeth {

namespace {

bool IsNumberOrBoolean(const CMObject *value) {
  switch (value->GetKind()) {
    case kKindNumber:
    case kKindInteger:
    case kKindBoolean:
    case kKindReferenceNumber:
      return true;
    default:
      return false;
  }
}

}  // namespace

CMObject *StoredValueOf(CMContext *ctx, CMObject *value) {
  if (value == nullptr) return nullptr;
  CMObject *copy = nullptr;
  {
    // Under the value lock: what a reference designates (an element another thread may
    // retarget and let go of) stays alive while its kind is read and it is copied.
    CMValueLock lock;
    CMObject *designated = value->Dereference();
    if (designated == nullptr || !IsNumberOrBoolean(designated)) return value;
    // The only reference of a plain number (a result just computed) is the one handed over:
    // nothing else can change it, so it is kept as it is.
    if (designated == value && value->GetKind() != kKindReferenceNumber && value->GetReferenceCount() == 1) {
      return value;
    }
    copy = designated->CloneDeep(ctx);
  }
  ctx->ReleaseObject(value);
  return copy;
}

CMObject *StoredCopyOf(CMContext *ctx, CMObject *value) {
  CMObject::AddRef(value);
  return StoredValueOf(ctx, value);
}

}  // namespace Calmeth
