// The action a script sprite hands its native sprite: the graphics library's sprite action with
// a duration per curve piece and a 3D view camera moved along curves, obeying the process-wide
// animation flags.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenaglx/sprite/action/bezier_chain.h"
#include "common/movenaglx/sprite/action/mglx_sprite_action.h"
#include "bindings/lindrel/objects/sprite/legacy_alpha_filter.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_blend_effect.h"
#include "system/object/s_smart_reference.h"

namespace BVSSpriteObjects {

class LegacyAction : public MovenaGL::MGLSpriteAction {
 public:
  LegacyAction() = default;
  LegacyAction(const LegacyAction &other);
  // Copies timing, curves and the own fields, except the camera sprite.
  void AssignFrom(const LegacyAction &other);

  MovenaGL::MGLObject *Duplicate() override;
  bool Advance(MovenaGL::MGLSprite::Parameter *record, uint32_t elapsed) override;
  void ApplyProgress(MovenaGL::MGLSprite::Parameter *record, double progress) override;

  // The curve of a group as a chain; replacing one sets or clears its channel bits.
  std::vector<double> GetChain(Group group) const { return GetCurve(group).points; }
  void SetChain(Group group, const std::vector<double> &points, bool enabled);
  // Whether any channel of a group is on.
  bool HasChannels(Group group) const;

  std::vector<uint32_t> segmentDurations;
  // Targets of the transparency channel: while the sprite has a blend effect (it wins) or a
  // graded alpha mask, an action fades them instead of the sprite's own transparency.
  SSystem::SSmartReference<LegacyAlphaFilter> alphaFilter;
  std::shared_ptr<LegacySpriteBlendEffect> blendEffect;
  bool cameraCurvesEnabled = false;
  std::vector<double> cameraPositionCurve;  // x, y, z a point
  std::vector<double> cameraTargetCurve;
  std::vector<double> cameraRollCurve;      // carried, never applied
  MovenaGL::MGLSprite *cameraSprite = nullptr;
};

// The channel bits of a group.
uint32_t LegacyChannelBits(MovenaGL::MGLSpriteAction::Group group);

}  // namespace BVSSpriteObjects
