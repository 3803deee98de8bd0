// The special sprite classes old game scripts create by name: a script Sprite with a class name
// and a short table of its own methods, numbered from 8192. Most of them keep a legacy name
// alive with reduced behaviour; the effect sprite (effect_sprite.h) is the one with real work.
// The scroll sprite is a SuperSprite instead, whose SetScrollInfo starts the tiled view.
#pragma once

#include <cstdint>

#include "bindings/lindrel/objects/sprite/bvs_sprite.h"

class NamedSprite : public BVSSprite {
  BSL_DECLARE_RUNTIME_CLASS(NamedSprite)

 public:
  static constexpr int32_t kFirstNamedMethod = 8192;

  // Takes over a native sprite the caller has just made.
  NamedSprite(MovenaGL::MGLSprite *native, const wchar_t *className, const wchar_t *const *methodNames,
              int32_t methodCount);

  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  // A new, empty object of the same class; nothing of this one is copied.
  BVSObject *Duplicate() override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  // The class's own method by local number n; called under the system lock.
  virtual const char *CallNamedMethod(BVSContextServices *context, int32_t n, ObjectList &arguments);

  const wchar_t *const className;
  const wchar_t *const *const methodNames;
  const int32_t methodCount;
};

// "EffectSprite", "TransitionSprite", "SyncVoiceSprite", "EyeAnimeSprite" or "ScrollSprite" (a
// SuperSprite with SetScrollInfo), in exact case; null for any other name.
BVSObject *CreateNamedSprite(const wchar_t *className);

// The next SetTransition logs its note again, as the process's first does.
void ResetTransitionLogForTesting();

namespace BVSMessageObjects {

// The named sprites' factory rows: the runtime's platform objects and the system objects.
void InstallNamedSprites();

}  // namespace BVSMessageObjects
