#include "bindings/calmeth/media/cm_sound_player_class.h"

#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/machine/cm_engine_call.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/native/cm_native_object.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMSoundPlayerClass::ListenerClass, "Calmeth::CMSoundPlayerClass::ListenerClass", CMClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMSoundPlayerClass::Listener, "Calmeth::CMSoundPlayerClass::Listener", CMGenericObject)

void CMSoundPlayerClass::ListenerClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new Listener(this, ctx->GetMachine()));
  // No body and no callback: the script's subclass supplies it.
  CMNativeDeclarer(ctx, this).Method(L"onStream", nullptr, L"SoundPlayer player", nullptr);
}

CMObject *CMSoundPlayerClass::Listener::Clone(CMContext *ctx) {
  auto *copy = new Listener(GetClassField(), ctx != nullptr ? ctx->GetMachine() : machine_);
  copy->CloneMembersFrom(ctx, *this);
  return copy;
}

CMObject *CMSoundPlayerClass::Listener::CloneDeep(CMContext *ctx) {
  auto *copy = new Listener(GetClassField(), ctx != nullptr ? ctx->GetMachine() : machine_);
  copy->DuplicateMembersFrom(ctx, *this);
  return copy;
}

void CMSoundPlayerClass::Listener::OnStreamRequest(MovenaGL::MGLSoundPlayerInterface *player) {
  // A machine that ends takes no call; one running is stopped and waited for by the end.
  CMEngineCall call(machine_);
  if (!call) return;
  // The handler may drop the last script reference to the player that holds this listener:
  // the listener stays until the event is over.
  CMObject::AddRef(this);
  CMContext *ctx = &call.Context();
  CMClass *cls = GetClassField();
  CMFunctionObject *handler = cls != nullptr ? cls->FindMethodFunction(L"onStream") : nullptr;
  if (handler != nullptr) {
    CMClass *playerClass = ctx->FindClass(L"SoundPlayer");
    // Borrows the output: releasing this value neither stops nor closes it.
    CMObject *argument = playerClass != nullptr ? new CMNativeObject(playerClass, player) : nullptr;
    if (argument != nullptr) {
      CMObject *arguments[1] = {argument};
      CMFunctionPrototype *prototype = handler->FindPrototype(arguments, 1);
      if (prototype == nullptr) {
        ctx->ThrowException(L"関数の呼び出しで引数がプロトタイプに一致しません", nullptr);
      } else {
        ctx->ReleaseObject(ctx->CallPrototype(prototype, this, arguments, 1));
      }
      ctx->ReleaseObject(argument);
    }
    ctx->ReleaseObject(handler);
  }
  // Whatever the handler raised ends with its context: the output only sees what was written.
  ctx->ClearPendingException();
  ctx->ReleaseObject(this);
}

}  // namespace Calmeth
