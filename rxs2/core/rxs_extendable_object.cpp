/*
 * Lets a script object fall back on another one. Each named call tries the object's own members
 * through the base class, and on MemberNotFound the same call goes to super_, which may in turn
 * ask a super of its own, so a lookup climbs the chain object by object. ClassInstanceInfo sets
 * the link with flags 4 and reads it with flags 5; the reference it takes is held until the link
 * is replaced or the destructor runs.
 */
#include "rxs2/core/rxs_extendable_object.h"

namespace RXS {

namespace {
// Super chains deeper than this are refused like a chain that comes back to the object.
constexpr int kMaxSuperDepth = 256;
}  // namespace

tRXSExtendableObject::~tRXSExtendableObject() {
  // Gives back the reference that ClassInstanceInfo took when the link was set.
  if (super_) super_->Release();
  super_ = nullptr;
}

// objthis is passed on unchanged, so a function found in the super gets the same objthis as one
// found here. A code other than MemberNotFound, an error included, is final and does not reach the
// super.
int32_t tRXSExtendableObject::FuncCall(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                       tRXSVariant *result, int32_t numparams, tRXSVariant **params,
                                       iRXSDispatch2 *objthis) {
  int32_t code = tRXSCustomObject::FuncCall(flags, membername, hint, result, numparams, params, objthis);
  if (AskSuper(code, membername)) return super_->FuncCall(flags, membername, hint, result, numparams, params, objthis);
  return code;
}

int32_t tRXSExtendableObject::PropGet(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                                      iRXSDispatch2 *objthis) {
  int32_t code = tRXSCustomObject::PropGet(flags, membername, hint, result, objthis);
  if (AskSuper(code, membername)) return super_->PropGet(flags, membername, hint, result, objthis);
  return code;
}

// The super is written to only when the own attempt, made with the same flags, ends in
// MemberNotFound.
int32_t tRXSExtendableObject::PropSet(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                      const tRXSVariant *param, iRXSDispatch2 *objthis) {
  int32_t code = tRXSCustomObject::PropSet(flags, membername, hint, param, objthis);
  if (AskSuper(code, membername)) return super_->PropSet(flags, membername, hint, param, objthis);
  return code;
}

// The super is not asked, so members reachable only through it are not in the count.
int32_t tRXSExtendableObject::GetCount(int32_t *result, const char16_t *, uint32_t *, iRXSDispatch2 *) {
  if (IsInvalidated()) return InvalidObject;
  if (!result) return InvalidParam;
  *result = MemberCount();
  return Ok;
}

int32_t tRXSExtendableObject::DeleteMember(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                           iRXSDispatch2 *objthis) {
  if (IsInvalidated()) return InvalidObject;
  if (!membername) return MemberNotFound;
  // At most one object of the chain loses the member: after an own one is removed, a super's
  // member of the same name remains and answers the next lookup.
  if (Remove(membername)) return Ok;
  return super_ ? super_->DeleteMember(flags, membername, hint, objthis) : MemberNotFound;
}

int32_t tRXSExtendableObject::Invalidate(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                         iRXSDispatch2 *objthis) {
  int32_t code = tRXSCustomObject::Invalidate(flags, membername, hint, objthis);
  if (membername) return AskSuper(code, membername) ? super_->Invalidate(flags, membername, hint, objthis) : code;
  // Without a name the whole object is meant, and the super is invalidated along with it whatever
  // the own code was. The super's code is dropped.
  if (super_) super_->Invalidate(flags, nullptr, hint, objthis);
  return code;
}

int32_t tRXSExtendableObject::IsValid(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                      iRXSDispatch2 *objthis) {
  int32_t code = tRXSCustomObject::IsValid(flags, membername, hint, objthis);
  if (AskSuper(code, membername)) return super_->IsValid(flags, membername, hint, objthis);
  return code;
}

int32_t tRXSExtendableObject::CreateNew(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                        iRXSDispatch2 **result, int32_t numparams, tRXSVariant **params,
                                        iRXSDispatch2 *objthis) {
  int32_t code = tRXSCustomObject::CreateNew(flags, membername, hint, result, numparams, params, objthis);
  if (AskSuper(code, membername)) return super_->CreateNew(flags, membername, hint, result, numparams, params, objthis);
  return code;
}

int32_t tRXSExtendableObject::IsInstanceOf(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                           const char16_t *classname, iRXSDispatch2 *objthis) {
  int32_t code = tRXSCustomObject::IsInstanceOf(flags, membername, hint, classname, objthis);
  if (AskSuper(code, membername)) return super_->IsInstanceOf(flags, membername, hint, classname, objthis);
  return code;
}

int32_t tRXSExtendableObject::Operation(uint32_t flags, const char16_t *membername, uint32_t *hint,
                                        tRXSVariant *result, const tRXSVariant *param, iRXSDispatch2 *objthis) {
  int32_t code = tRXSCustomObject::Operation(flags, membername, hint, result, param, objthis);
  if (AskSuper(code, membername)) return super_->Operation(flags, membername, hint, result, param, objthis);
  return code;
}

int32_t tRXSExtendableObject::NativeInstanceSupport(uint32_t flags, int32_t classid, iRXSNativeInstance **pointer) {
  int32_t code = tRXSCustomObject::NativeInstanceSupport(flags, classid, pointer);
  // There is no member name to test here, so Fail takes the place of MemberNotFound, and only for
  // flags 2.
  if (flags == 2 && code == Fail && super_) return super_->NativeInstanceSupport(2, classid, pointer);
  return code;
}

int32_t tRXSExtendableObject::ClassInstanceInfo(uint32_t flags, uint32_t num, tRXSVariant *value) {
  if (flags == 4) {
    if (!value) return InvalidParam;
    iRXSDispatch2 *object, *context;
    value->AsObject(object, context);
    // A super chain that comes back to this object would answer missing members forever.
    iRXSDispatch2 *p = object;
    // The walk starts at the new super with depth 0, so 256 objects pass (depths 0 to 255) and a
    // 257th is refused. A refusal comes before super_ is touched, which leaves the old link in
    // place.
    for (int depth = 0; p; ++depth) {
      if (p == this || depth >= kMaxSuperDepth) return InvalidParam;
      tRXSVariant next;
      // An object without a super answers flags 5 with an error, and that is the normal end of the
      // walk.
      if (p->ClassInstanceInfo(5, 0, &next) < 0) break;
      p = next.Object();
    }
    // The new reference is taken before the old one is given back: both may be the same object, or
    // the old super may hold the last reference to the new one. A null object just removes the
    // link.
    if (object) object->AddRef();
    if (super_) super_->Release();
    super_ = object;
    return Ok;
  }
  if (flags == 5) {
    if (!super_) return Fail;
    if (!value) return InvalidParam;
    value->SetObject(super_, super_);
    return Ok;
  }
  return tRXSCustomObject::ClassInstanceInfo(flags, num, value);
}

}  // namespace RXS
