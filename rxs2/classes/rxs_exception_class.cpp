/*
 * Builds the script class Exception, whose constructor stores its first two arguments on the new
 * object as "message" and "trace", with an empty string standing in for an argument that is absent
 * or void.
 */
#include "rxs2/classes/rxs_exception_class.h"

namespace RXS {

namespace {

int32_t ExceptionClassId() {
  // A function-local static, so the name is registered once however many Exception classes are
  // made.
  static const int32_t id = RegisterNativeClassName(u"Exception");
  return id;
}

int32_t FinalizeMember(tRXSVariant *, int32_t, tRXSVariant **, iRXSDispatch2 *) { return Ok; }

void Store(iRXSDispatch2 *self, const tRXSString &name, int32_t numparams, tRXSVariant **params, int32_t index) {
  tRXSVariant value;
  // Only void counts as not given; a null argument is stored as null. The count is tested first
  // because params holds nothing at an index past it.
  if (numparams > index && params[index]->Type() != tRXSVariant::kVoid)
    value = *params[index];
  else
    value.SetString(u"");
  self->PropSet(MemberFlag::MemberEnsure, name.c_str(), name.Record() ? &name.Record()->HashHint : nullptr, &value,
                self);
}

int32_t Constructor(tRXSVariant *, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  // Called in a null context there is nothing to store into.
  if (!objthis) return NativeClassCrash;
  // Read on every engine's thread.
  static const tRXSString message = tRXSString(u"message").MadeProcessWide();
  static const tRXSString trace = tRXSString(u"trace").MadeProcessWide();
  Store(objthis, message, numparams, params, 0);
  Store(objthis, trace, numparams, params, 1);
  return Ok;
}

}  // namespace

tRXSNC_Exception::tRXSNC_Exception() : tRXSNativeClass(tRXSString(u"Exception")) {
  SetClassId(ExceptionClassId());
  RegisterNCM(u"finalize", new tRXSNativeClassMethod(FinalizeMember), u"Exception", 1, 0);
  RegisterNCM(u"Exception", new tRXSNativeClassConstructor(Constructor), u"Exception", 1, 0);
}

}  // namespace RXS
