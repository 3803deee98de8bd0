// The script's ToneFilter: colour tone curves a game builds (SetGeneralTone, MorphingFilter,
// LoadFilterFile) and attaches to sprites, which then draw through them. The tone record is
// shared with every sprite that attached the filter, so later changes reach them.
#pragma once

#include <cstdint>
#include <memory>

#include "lindrel/runtime/objects/bvs_object.h"
#include "bindings/lindrel/objects/sprite/legacy_tone_state.h"

class BVSToneFilter : public BVSObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSToneFilter)

 public:
  BVSToneFilter();
  ~BVSToneFilter() override;

  const std::shared_ptr<BVSSpriteObjects::LegacyToneState> &GetToneState() const { return state_; }

  // Null, or "Unknown legacy tone flags" / "Unknown legacy tone operation" with nothing changed.
  const char *SetGeneralTone(const BVSSpriteObjects::LegacyToneParameters &parameters, uint32_t flags);
  void MorphingFilter(BVSToneFilter *first, BVSToneFilter *second, int32_t rate);
  // 0 loaded, 1 not opened or a damaged chunk, 3 not a tone file or bad flags.
  int32_t LoadFilterFile(BSLFileObject *file);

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
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;

 private:
  std::shared_ptr<BVSSpriteObjects::LegacyToneState> state_;
};
