// The script's "SpeachVoiceGenerator": a text-to-speech engine's speakers, volumes and
// configuration. This system has no speech backend, so the object only lets the scripts that
// use it run: every method answers with a fixed "unavailable" value, and the ones that would
// start the engine or its dialog leave a warning in the log.
#pragma once

#include <cstdint>

#include "lindrel/runtime/objects/bvs_object.h"

class BVSSpeachVoiceGenerator : public BVSObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSSpeachVoiceGenerator)

 public:
  enum Method : int32_t {
    kInitialize, kRelease, kGetSpeakerVolume, kSetSpeakerVolume, kIsSpeakerMute, kSetSpeakerMute,
    kGetConfig, kSetConfig, kDoConfigDialog,
    kMethodCount
  };

  static int32_t FindMethod(const wchar_t *name);

  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *UnaryOperation(BVSContextServices *context, uint32_t code) override;
  const char *BinaryOperation(BVSContextServices *context, uint32_t code, BVSObject *operand) override;
  const char *Compare(BVSContextServices *context, int32_t *truth, uint32_t code, BVSObject *operand) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
};
