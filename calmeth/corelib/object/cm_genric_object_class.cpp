/*
 * Supplies the members that script objects inherit from the root class. The callbacks test for a
 * null this first: equals and toString have an answer for it, while getClass gives null and the
 * monitor operations do nothing. Both forms of wait lead to one callback.
 */
#include "calmeth/corelib/object/cm_genric_object_class.h"

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMGenricObjectClass, "Calmeth::CMGenricObjectClass", CMClass)

namespace {

CMObject *ObjectEquals(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  CMNativeArguments args(arguments, count);
  // A null this equals an argument that reads as null and nothing else.
  if (thisValue == nullptr) return ctx->NewBoolean(args.GetObject(0) == nullptr);
  return ctx->NewBoolean(thisValue->Equals(args.GetRaw(0)));
}

CMObject *ObjectToString(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  if (thisValue == nullptr) return ctx->NewString(L"null");
  SSystem::SString text;
  if (!thisValue->ToText(text)) return RaiseOnce(ctx, L"Object を文字列へ変換できません");
  return NewStringResult(ctx, text);
}

CMObject *ObjectGetClass(CMContext *, void *, CMObject *thisValue, CMObject **, uint32_t) {
  CMClass *cls = thisValue != nullptr ? thisValue->GetClassField() : nullptr;
  // The caller receives a reference of its own, apart from the one behind the object's class
  // field. With a null this the call is made with null.
  CMObject::AddRef(cls);
  return cls;
}

CMObject *ObjectNotify(CMContext *, void *, CMObject *thisValue, CMObject **, uint32_t) {
  if (thisValue != nullptr) CMObject::MonitorNotify(thisValue);
  return nullptr;
}

CMObject *ObjectNotifyAll(CMContext *, void *, CMObject *thisValue, CMObject **, uint32_t) {
  if (thisValue != nullptr) CMObject::MonitorNotifyAll(thisValue);
  return nullptr;
}

CMObject *ObjectWait(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  if (thisValue == nullptr) return nullptr;
  // wait() passes no argument, so its timeout reads as 0. Reading the argument can leave an
  // exception pending, and then the wait is not begun.
  const int64_t timeout = CMNativeArguments(arguments, count).GetInteger(0, 0);
  // The monitor operation raises its own messages, once.
  if (ctx->GetPendingException() == nullptr) CMObject::MonitorWait(thisValue, ctx, timeout);
  return nullptr;
}

}  // namespace

void CMGenricObjectClass::DeclareMembers(CMContext *ctx) {
  CMNativeDeclarer d(ctx, this);
  d.Method(L"finalize", nullptr, L"", &CMClass::EmptyFinalize);
  d.Method(L"equals", L"boolean", L"Object obj", &ObjectEquals, kNativeConst);
  d.Method(L"toString", L"String", L"", &ObjectToString, kNativeConst);
  d.Method(L"getClass", L"Class", L"", &ObjectGetClass, kNativeConst);
  d.Method(L"notify", nullptr, L"", &ObjectNotify);
  d.Method(L"notifyAll", nullptr, L"", &ObjectNotifyAll);
  d.Method(L"wait", nullptr, L"", &ObjectWait);
  d.Method(L"wait", nullptr, L"long timeout", &ObjectWait);
}

}  // namespace Calmeth
