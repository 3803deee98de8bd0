#include "calmeth/corelib/declaration/cm_native_wrapper.h"

#include <atomic>

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/native/cm_native_object.h"
#include "system/object/s_smart_object.h"

namespace Calmeth {

CMNativeObject *WrapperConstructorThis(CMContext *ctx, CMObject *thisValue, const wchar_t *className) {
  auto *wrapper = BSLCast<CMNativeObject>(thisValue);
  if (wrapper == nullptr) {
    SSystem::SString message(className);
    message += L".<init> の this が ";
    message += className;
    message += L" ではありません";
    RaiseOnce(ctx, message.GetWideCharArray());
  }
  return wrapper;
}

namespace {

std::atomic<CMOwningBoxMaker> owningBoxMaker{nullptr};

}  // namespace

void SetOwningBoxMaker(CMOwningBoxMaker maker) { owningBoxMaker.store(maker, std::memory_order_release); }

void AttachOwnedObject(CMNativeObject *wrapper, SSystem::SObject *engine) {
  // The holder's reference count starts with this wrapper's link: the last unlink deletes it.
  const CMOwningBoxMaker maker = owningBoxMaker.load(std::memory_order_acquire);
  wrapper->AttachNativeObject(maker != nullptr ? maker(engine) : new SSystem::SSmartObject(engine));
}

CMObject *NewWrappedResult(CMContext *ctx, const wchar_t *className, SSystem::SObject *engine, bool owned) {
  if (engine == nullptr) return nullptr;
  CMClass *cls = ctx->FindClass(className);
  if (cls == nullptr) cls = ctx->GetMachine()->FindLibraryClass(className);
  if (cls == nullptr) {
    if (owned) delete engine;
    return nullptr;
  }
  auto *wrapper = new CMNativeObject(cls, nullptr);
  if (owned) {
    AttachOwnedObject(wrapper, engine);
  } else {
    wrapper->AttachNativeObject(engine);
  }
  return wrapper;
}

}  // namespace Calmeth
