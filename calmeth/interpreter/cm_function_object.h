// A function value. Until script bodies land, a function is one native callback with the
// value it was registered with.
#pragma once

#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

// (ctx, callback value, this, arguments, count) -> ref result or null.
using CMNativeCallback = CMObject *(*)(CMContext *ctx, void *callbackValue, CMObject *thisValue,
                                       CMObject **arguments, uint32_t count);

class CMFunctionObject : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMFunctionObject)

 public:
  CMFunctionObject(CMClass *cls, CMNativeCallback callback, void *callbackValue)
      : CMObject(kKindFunction, cls), callback_(callback), callbackValue_(callbackValue) {}

  CMObject *Call(CMContext *ctx, CMObject *thisValue, CMObject **arguments, uint32_t count) {
    return callback_ != nullptr ? callback_(ctx, callbackValue_, thisValue, arguments, count)
                                : nullptr;
  }

  CMObject *CloneDeep(CMContext *ctx) override;

 private:
  CMNativeCallback callback_;
  void *callbackValue_;
};

}  // namespace Calmeth
