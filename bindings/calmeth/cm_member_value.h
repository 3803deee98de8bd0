// One member of a script object read by name, for the converters that turn script records into
// engine records: the designated value lives as long as the holder, and what the lookup raised
// is dropped (a record without the member reads as absent).
#pragma once

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

class CMMemberValue {
 public:
  CMMemberValue(CMContext *ctx, CMObject *owner, const wchar_t *name) : ctx_(ctx) {
    const bool pending = ctx->GetPendingException() != nullptr;
    value_ = owner != nullptr ? owner->GetMember(ctx, name) : nullptr;
    if (!pending && ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  }
  ~CMMemberValue() { ctx_->ReleaseObject(value_); }
  CMMemberValue(const CMMemberValue &) = delete;
  CMMemberValue &operator=(const CMMemberValue &) = delete;

  // The value the member designates; null when absent or designating nothing.
  CMObject *Designated() const { return value_ != nullptr ? value_->Dereference() : nullptr; }
  // Replaces value with the member's integer form when it has one.
  void ReadInteger(int64_t &value) const {
    int64_t read = value;
    if (CMObject *at = Designated()) {
      if (at->GetInteger(read)) value = read;
    }
  }

 private:
  CMContext *ctx_;
  CMObject *value_;
};

// Assigns a member (the value consumed); a failing assignment is dropped with what it raised.
inline void AssignMember(CMContext *ctx, CMObject *owner, const wchar_t *name, CMObject *value) {
  const bool pending = ctx->GetPendingException() != nullptr;
  ctx->ReleaseObject(owner->SetMember(ctx, name, value));
  if (!pending && ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
}

}  // namespace Calmeth
