// The script's "SpeachVoicePlayer": a Resource that would hold a spoken phrase as its sound.
// Without a speech backend it makes no voice; everything else is the Resource's own (loading
// and playing ordinary sounds, volumes, saving).
#pragma once

#include <cstdint>

#include "bindings/lindrel/objects/resources/bvs_resource.h"

class BVSSpeachVoicePlayer : public BVSResource {
  BSL_DECLARE_RUNTIME_CLASS(BVSSpeachVoicePlayer)

 public:
  static constexpr int32_t kAttachVoiceGenerator = 6144;
  static constexpr int32_t kMakeVoice = 6145;

  static int32_t FindMethod(const wchar_t *name);

  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
};
