// The class object "SoundPlayer": raw PCM output through an engine sound player, with the
// record class "SoundPlayer.Format" (a sample format and its unit conversions) and the base
// "SoundPlayer.Listener" of the script objects a streamed output asks for data.
#pragma once

#include "calmeth/corelib/native/cm_generic_native_object_class.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "common/movenagl/audio/mgl_sound_player.h"

namespace Calmeth {

class CMVirtualMachine;

class CMSoundPlayerClass : public CMGenericNativeObjectClass {
  BSL_DECLARE_RUNTIME_CLASS(CMSoundPlayerClass)

 public:
  class FormatClass : public CMClass {
    BSL_DECLARE_RUNTIME_CLASS(FormatClass)

   public:
    using CMClass::CMClass;
    void DeclareMembers(CMContext *ctx) override;
  };

  class ListenerClass : public CMClass {
    BSL_DECLARE_RUNTIME_CLASS(ListenerClass)

   public:
    using CMClass::CMClass;
    void DeclareMembers(CMContext *ctx) override;
  };

  // A script listener: its class's "onStream" runs on the output's feeder thread, in a fresh
  // context of the machine the object was made on, with a SoundPlayer value over the output.
  class Listener : public CMGenericObject, public MovenaGL::MGLSoundPlayerListener {
    BSL_DECLARE_RUNTIME_CLASS(Listener)

   public:
    Listener(CMClass *cls, CMVirtualMachine *machine) : CMGenericObject(cls), machine_(machine) {}

    void OnStreamRequest(MovenaGL::MGLSoundPlayerInterface *player) override;
    CMObject *Clone(CMContext *ctx) override;
    CMObject *CloneDeep(CMContext *ctx) override;
    CMObject *Copy(CMContext *ctx) override { return CloneDeep(ctx); }

   private:
    CMVirtualMachine *machine_;
  };

  using CMGenericNativeObjectClass::CMGenericNativeObjectClass;
  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;
};

}  // namespace Calmeth
