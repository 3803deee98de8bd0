/*
 * Makes two objects answer as one. The methods here pack their arguments into a lambda that takes
 * a target object and a this, and Forward runs it on the first object and, if that reports
 * MemberNotFound, on the second. The lambdas capture by reference, which holds because Forward
 * calls them before it returns. No lookup result is kept between calls, so each one starts again
 * at the first object.
 */
#include "rxs2/vm/rxs_object_proxy.h"

namespace RXS {

// An exception from the first object passes through untouched: the second is not tried.
template <typename Call>
int32_t tRXSObjectProxy::Forward(iRXSDispatch2 *objthis, Call call) {
  // Both objects must be set before a forwarded call, as neither is checked for null. A caller's
  // objthis reaches both targets unchanged; when it is null, each target becomes its own this, so
  // a function found on the second object runs with the second object as this, not the first.
  int32_t hr = call(FirstObject, objthis ? objthis : FirstObject);
  // Only MemberNotFound moves on. Success and other failures are final: if the first object has
  // the function but answers BadParamCount, the caller gets BadParamCount even when the second has
  // a function of that name.
  if (hr != MemberNotFound) return hr;
  // With one object in both places a second try would repeat the same call, so the miss is
  // returned at once.
  if (SecondObject == FirstObject) return MemberNotFound;
  return call(SecondObject, objthis ? objthis : SecondObject);
}

// The same hint and result pointers go to both objects, so anything the first writes there before
// reporting a miss is what the second starts with.
int32_t tRXSObjectProxy::FuncCall(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                                  int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  return Forward(objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) {
    return o->FuncCall(flags, membername, hint, result, numparams, params, t);
  });
}

int32_t tRXSObjectProxy::FuncCallByNum(uint32_t flags, int32_t num, tRXSVariant *result, int32_t numparams,
                                       tRXSVariant **params, iRXSDispatch2 *objthis) {
  return Forward(objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) {
    return o->FuncCallByNum(flags, num, result, numparams, params, t);
  });
}

int32_t tRXSObjectProxy::PropGet(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                                 iRXSDispatch2 *objthis) {
  return Forward(objthis,
                 [&](iRXSDispatch2 *o, iRXSDispatch2 *t) { return o->PropGet(flags, membername, hint, result, t); });
}

// The index is not shifted for the second object: number 3 is asked of the first as 3 and, on a
// miss, of the second as 3 again.
int32_t tRXSObjectProxy::PropGetByNum(uint32_t flags, int32_t num, tRXSVariant *result, iRXSDispatch2 *objthis) {
  return Forward(objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) { return o->PropGetByNum(flags, num, result, t); });
}

// A write reaches the second object only if the first answers MemberNotFound under these same
// flags, so flags that make the first accept an absent name keep the write there.
int32_t tRXSObjectProxy::PropSet(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                 const tRXSVariant *param, iRXSDispatch2 *objthis) {
  return Forward(objthis,
                 [&](iRXSDispatch2 *o, iRXSDispatch2 *t) { return o->PropSet(flags, membername, hint, param, t); });
}

int32_t tRXSObjectProxy::PropSetByNum(uint32_t flags, int32_t num, const tRXSVariant *param,
                                      iRXSDispatch2 *objthis) {
  return Forward(objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) { return o->PropSetByNum(flags, num, param, t); });
}

// The count is that of the one object that answered; the two are not added together.
int32_t tRXSObjectProxy::GetCount(int32_t *result, const char16_t *membername, uint32_t *hint,
                                  iRXSDispatch2 *objthis) {
  return Forward(objthis,
                 [&](iRXSDispatch2 *o, iRXSDispatch2 *t) { return o->GetCount(result, membername, hint, t); });
}

int32_t tRXSObjectProxy::GetCountByNum(int32_t *result, int32_t num, iRXSDispatch2 *objthis) {
  return Forward(objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) { return o->GetCountByNum(result, num, t); });
}

// NotImplemented from the first object is returned without trying the second, so a caller that
// falls back to PropSet on that code, as tCallback does, starts again at the first object.
int32_t tRXSObjectProxy::PropSetByString(uint32_t flags, tRXSVariantString *membername, const tRXSVariant *param,
                                         iRXSDispatch2 *objthis) {
  return Forward(objthis,
                 [&](iRXSDispatch2 *o, iRXSDispatch2 *t) { return o->PropSetByString(flags, membername, param, t); });
}

// At most one object loses the member: once the first reports success, a member of the same name
// on the second stays and becomes visible through the proxy.
int32_t tRXSObjectProxy::DeleteMember(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                      iRXSDispatch2 *objthis) {
  return Forward(objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) { return o->DeleteMember(flags, membername, hint, t); });
}

int32_t tRXSObjectProxy::DeleteMemberByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) {
  return Forward(objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) { return o->DeleteMemberByNum(flags, num, t); });
}

int32_t tRXSObjectProxy::Invalidate(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                    iRXSDispatch2 *objthis) {
  return Forward(objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) { return o->Invalidate(flags, membername, hint, t); });
}

int32_t tRXSObjectProxy::InvalidateByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) {
  return Forward(objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) { return o->InvalidateByNum(flags, num, t); });
}

// A negative answer from the first object stands unless it is MemberNotFound.
int32_t tRXSObjectProxy::IsValid(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                 iRXSDispatch2 *objthis) {
  return Forward(objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) { return o->IsValid(flags, membername, hint, t); });
}

int32_t tRXSObjectProxy::IsValidByNum(uint32_t flags, int32_t num, iRXSDispatch2 *objthis) {
  return Forward(objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) { return o->IsValidByNum(flags, num, t); });
}

// What the answering object puts in result goes to the caller as it is; the proxy takes no
// reference of its own on it.
int32_t tRXSObjectProxy::CreateNew(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                   iRXSDispatch2 **result, int32_t numparams, tRXSVariant **params,
                                   iRXSDispatch2 *objthis) {
  return Forward(objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) {
    return o->CreateNew(flags, membername, hint, result, numparams, params, t);
  });
}

int32_t tRXSObjectProxy::CreateNewByNum(uint32_t flags, int32_t num, iRXSDispatch2 **result, int32_t numparams,
                                        tRXSVariant **params, iRXSDispatch2 *objthis) {
  return Forward(objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) {
    return o->CreateNewByNum(flags, num, result, numparams, params, t);
  });
}

int32_t tRXSObjectProxy::IsInstanceOf(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                      const char16_t *classname, iRXSDispatch2 *objthis) {
  return Forward(objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) {
    return o->IsInstanceOf(flags, membername, hint, classname, t);
  });
}

int32_t tRXSObjectProxy::IsInstanceOfByNum(uint32_t flags, int32_t num, const char16_t *classname,
                                           iRXSDispatch2 *objthis) {
  return Forward(objthis,
                 [&](iRXSDispatch2 *o, iRXSDispatch2 *t) { return o->IsInstanceOfByNum(flags, num, classname, t); });
}

// The whole operation goes to one object in a single call, so its read and its write cannot be
// split between the two, as a separate PropGet and PropSet through the proxy could be.
int32_t tRXSObjectProxy::Operation(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                                   const tRXSVariant *param, iRXSDispatch2 *objthis) {
  return Forward(objthis, [&](iRXSDispatch2 *o, iRXSDispatch2 *t) {
    return o->Operation(flags, membername, hint, result, param, t);
  });
}

int32_t tRXSObjectProxy::OperationByNum(uint32_t flags, int32_t num, tRXSVariant *result, const tRXSVariant *param,
                                        iRXSDispatch2 *objthis) {
  return Forward(objthis,
                 [&](iRXSDispatch2 *o, iRXSDispatch2 *t) { return o->OperationByNum(flags, num, result, param, t); });
}

}  // namespace RXS
