// A script object with a "super" object that answers for the members it lacks.
#pragma once

#include "rxs2/core/rxs_custom_object.h"

namespace RXS {

// Overrides the calls that can be answered by a super; the link itself is set and read through
// ClassInstanceInfo, so code holding only an iRXSDispatch2 can use it too.
class tRXSExtendableObject : public tRXSCustomObject {
 public:
  // A new object has no super, and until one is set a missing member stays MemberNotFound.
  explicit tRXSExtendableObject(int hashBits = 3) : tRXSCustomObject(hashBits) {}
  ~tRXSExtendableObject() override;

  int32_t FuncCall(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result, int32_t numparams,
                   tRXSVariant **params, iRXSDispatch2 *objthis) override;
  int32_t PropGet(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                  iRXSDispatch2 *objthis) override;
  int32_t PropSet(uint32_t flags, const char16_t *membername, uint32_t *hint, const tRXSVariant *param,
                  iRXSDispatch2 *objthis) override;
  int32_t GetCount(int32_t *result, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t DeleteMember(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t Invalidate(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t IsValid(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t CreateNew(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 **result,
                    int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) override;
  int32_t IsInstanceOf(uint32_t flags, const char16_t *membername, uint32_t *hint, const char16_t *classname,
                       iRXSDispatch2 *objthis) override;
  int32_t Operation(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                    const tRXSVariant *param, iRXSDispatch2 *objthis) override;
  int32_t NativeInstanceSupport(uint32_t flags, int32_t classid, iRXSNativeInstance **pointer) override;
  int32_t ClassInstanceInfo(uint32_t flags, uint32_t num, tRXSVariant *value) override;

  // Borrowed pointer, null without a super: no reference is added, so a caller that keeps it past
  // a change of the link must take its own.
  iRXSDispatch2 *Super() const { return super_; }

 private:
  // True only for a missing named member with a super to ask. A null membername means the object
  // itself, which the super must not answer for. Callers use super_ unchecked after a true result.
  bool AskSuper(int32_t code, const char16_t *membername) const {
    return code == MemberNotFound && membername && super_;
  }
  // Holds one reference when not null. ClassInstanceInfo keeps the chain from leading back here,
  // since a cycle would make lookups endless.
  iRXSDispatch2 *super_ = nullptr;
};

}  // namespace RXS
