/*
 * Declares the script members of objects that wrap an engine object: one gives the engine object
 * up, the others answer its address. The callbacks first resolve this to a wrapper and accept that
 * there may be none.
 */
#include "calmeth/corelib/native/cm_native_object_class.h"

#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMNativeObjectClass, "Calmeth::CMNativeObjectClass", CMClass)

namespace {

CMNativeObject *NativeWrapperOf(CMObject *thisValue) {
  return BSLCast<CMNativeObject>(thisValue != nullptr ? thisValue->Dereference() : nullptr);
}

CMObject *NativeDispose(CMContext *, void *, CMObject *thisValue, CMObject **, uint32_t) {
  if (CMNativeObject *wrapper = NativeWrapperOf(thisValue)) {
    // The engine object is released first, then the whole range of held objects, counted only
    // after that release.
    wrapper->ReleaseNativeObject();
    wrapper->RemoveHeldObjects(0, wrapper->GetHeldCount());
  }
  return nullptr;
}

CMObject *NativeGetNativePointer(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  CMNativeObject *wrapper = NativeWrapperOf(thisValue);
  // Without a wrapper the address is 0, the same answer as for a wrapper whose engine object is
  // null.
  SSystem::SObject *engine = wrapper != nullptr ? wrapper->GetNativeObject() : nullptr;
  return ctx->NewInteger(static_cast<int64_t>(reinterpret_cast<intptr_t>(engine)), 7);
}

}  // namespace

void CMNativeObjectClass::MakeNativeTemplate(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
}

void CMNativeObjectClass::DeclareMembers(CMContext *ctx) {
  MakeNativeTemplate(ctx);
  CMNativeDeclarer d(ctx, this);
  d.Method(L"dispose", nullptr, L"", &NativeDispose);
  d.Method(L"getNativePointer", L"long", L"", &NativeGetNativePointer, kNativeConst);
  // Declared to take a class, it answers the engine object's address like getNativePointer.
  d.Method(L"queryObject", L"NativeObject", L"Class cls", &NativeGetNativePointer, kNativeConst);
}

}  // namespace Calmeth
