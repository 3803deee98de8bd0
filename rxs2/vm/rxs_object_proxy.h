// The this-proxy of a running call: a name is looked up on this first and, when this has no
// such member, on the global object. Not reference counted: it lives inside the call set-up.
#pragma once

#include <cstdint>

#include "rxs2/core/rxs_dispatch.h"
#include "rxs2/core/rxs_error.h"

namespace RXS {

class tRXSObjectProxy : public iRXSDispatch2 {
 public:
  tRXSObjectProxy() = default;
  tRXSObjectProxy(const tRXSObjectProxy &) = delete;
  tRXSObjectProxy &operator=(const tRXSObjectProxy &) = delete;
  // Inline with SetObjects: every script call makes and drops one. Its owner takes the objects
  // first where a finalizer's error can go on; here it cannot, so it is dropped.
  virtual ~tRXSObjectProxy() {
    try {
      if (FirstObject) FirstObject->Release();
    } catch (...) {
      DropHandledError();
    }
    try {
      if (SecondObject) SecondObject->Release();
    } catch (...) {
      DropHandledError();
    }
  }
  // Hands its references on both objects to the caller.
  void TakeObjects(iRXSDispatch2 *&first, iRXSDispatch2 *&second) {
    first = FirstObject;
    second = SecondObject;
    FirstObject = SecondObject = nullptr;
  }

  // Takes a reference on each object that is not null.
  void SetObjects(iRXSDispatch2 *first, iRXSDispatch2 *second) {
    if (first) first->AddRef();
    if (second) second->AddRef();
    if (FirstObject) FirstObject->Release();
    if (SecondObject) SecondObject->Release();
    FirstObject = first;
    SecondObject = second;
  }
  // SetObjects on a proxy that holds none, with the references the caller took for it.
  void AdoptObjects(iRXSDispatch2 *first, iRXSDispatch2 *second) {
    FirstObject = first;
    SecondObject = second;
  }
  iRXSDispatch2 *GetFirstObject() const { return FirstObject; }
  iRXSDispatch2 *GetSecondObject() const { return SecondObject; }

  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  int32_t FuncCall(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result, int32_t numparams,
                   tRXSVariant **params, iRXSDispatch2 *objthis) override;
  int32_t FuncCallByNum(uint32_t flags, int32_t num, tRXSVariant *result, int32_t numparams, tRXSVariant **params,
                        iRXSDispatch2 *objthis) override;
  int32_t PropGet(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                  iRXSDispatch2 *objthis) override;
  int32_t PropGetByNum(uint32_t flags, int32_t num, tRXSVariant *result, iRXSDispatch2 *objthis) override;
  int32_t PropSet(uint32_t flags, const char16_t *membername, uint32_t *hint, const tRXSVariant *param,
                  iRXSDispatch2 *objthis) override;
  int32_t PropSetByNum(uint32_t flags, int32_t num, const tRXSVariant *param, iRXSDispatch2 *objthis) override;
  int32_t GetCount(int32_t *result, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t GetCountByNum(int32_t *result, int32_t num, iRXSDispatch2 *objthis) override;
  int32_t PropSetByString(uint32_t flags, tRXSVariantString *membername, const tRXSVariant *param,
                          iRXSDispatch2 *objthis) override;
  int32_t EnumMembers(uint32_t, ObjectClosure *, iRXSDispatch2 *) override { return NotImplemented; }
  int32_t DeleteMember(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t DeleteMemberByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) override;
  int32_t Invalidate(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t InvalidateByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) override;
  int32_t IsValid(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 *objthis) override;
  int32_t IsValidByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) override;
  int32_t CreateNew(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 **result,
                    int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) override;
  int32_t CreateNewByNum(uint32_t flags, int32_t num, iRXSDispatch2 **result, int32_t numparams, tRXSVariant **params,
                         iRXSDispatch2 *objthis) override;
  int32_t Reserved1() override { return NotImplemented; }
  int32_t IsInstanceOf(uint32_t flags, const char16_t *membername, uint32_t *hint, const char16_t *classname,
                       iRXSDispatch2 *objthis) override;
  int32_t IsInstanceOfByNum(uint32_t flags, int32_t num, const char16_t *classname, iRXSDispatch2 *objthis) override;
  int32_t Operation(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                    const tRXSVariant *param, iRXSDispatch2 *objthis) override;
  int32_t OperationByNum(uint32_t flags, int32_t num, tRXSVariant *result, const tRXSVariant *param,
                         iRXSDispatch2 *objthis) override;
  int32_t NativeInstanceSupport(uint32_t, int32_t, iRXSNativeInstance **) override { return NotImplemented; }
  int32_t ClassInstanceInfo(uint32_t, uint32_t, tRXSVariant *) override { return NotImplemented; }
  int32_t Reserved2() override { return NotImplemented; }
  int32_t Reserved3() override { return NotImplemented; }

 private:
  template <typename Call>
  int32_t Forward(iRXSDispatch2 *objthis, Call call);

  iRXSDispatch2 *FirstObject = nullptr;
  iRXSDispatch2 *SecondObject = nullptr;
};

}  // namespace RXS
