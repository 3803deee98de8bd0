/*
 * Extends the library's sprite action with uneven curve pieces, a camera path and a choice of what
 * the transparency channel fades. Advance either jumps to the end or lets the base keep time;
 * ApplyProgress then bends the progress, has the base write the record, moves the camera and
 * diverts the transparency. Copies go through AssignFrom, which relies on SetChain and must
 * restore the channel masks after it.
 */
#include "bindings/lindrel/objects/sprite/legacy_action.h"

#include <algorithm>

#include "bindings/lindrel/objects/sprite/legacy_animation_flags.h"

namespace BVSSpriteObjects {

// The bits are the same in setMask and addMask. An unlisted group gives 0, so testing or clearing
// with it has no effect.
uint32_t LegacyChannelBits(MovenaGL::MGLSpriteAction::Group group) {
  switch (group) {
    case MovenaGL::MGLSpriteAction::groupPosition:
      return 0x7;
    case MovenaGL::MGLSpriteAction::groupCenter:
      return 0x30;
    case MovenaGL::MGLSpriteAction::groupZoom:
      return 0x300;
    case MovenaGL::MGLSpriteAction::groupAngle:
      return 0x1000;
    case MovenaGL::MGLSpriteAction::groupTransparency:
      return 0x2000;
    case MovenaGL::MGLSpriteAction::groupFilter:
      return 0x4000;
    case MovenaGL::MGLSpriteAction::groupFilter2:
      return 0x8000;
    default:
      return 0;
  }
}

LegacyAction::LegacyAction(const LegacyAction &other) : MovenaGL::MGLSpriteAction() {
  AssignFrom(other);
  cameraSprite = other.cameraSprite;
}

void LegacyAction::AssignFrom(const LegacyAction &other) {
  // Needed for more than speed: on itself, the SetChain calls below would clear the mask bits
  // before they are read back.
  if (&other == this) return;
  type = other.type;
  delayFlag = other.delayFlag;
  elapsed = other.elapsed;
  delay = other.delay;
  duration = other.duration;
  for (Group group : {groupPosition, groupZoom, groupAngle, groupTransparency}) {
    SetChain(group, other.GetChain(group), false);
  }
  // Must follow the chains, since SetChain with false clears each group's bits in both masks.
  setMask = other.setMask;
  addMask = other.addMask;
  // The filter and blend effect below are shared, not cloned, so a duplicate fades the same
  // target.
  segmentDurations = other.segmentDurations;
  alphaFilter = other.alphaFilter;
  blendEffect = other.blendEffect;
  cameraCurvesEnabled = other.cameraCurvesEnabled;
  cameraPositionCurve = other.cameraPositionCurve;
  cameraTargetCurve = other.cameraTargetCurve;
  cameraRollCurve = other.cameraRollCurve;
}

void LegacyAction::SetChain(Group group, const std::vector<double> &points, bool enabled) {
  const uint32_t dimension = GetCurve(group).dimension;
  // An incomplete last point is dropped: 7 values of dimension 2 give 3 points.
  const uint32_t count = dimension == 0 ? 0 : static_cast<uint32_t>(points.size() / dimension);
  const uint32_t bits = LegacyChannelBits(group);
  const uint32_t keptSet = setMask, keptAdd = addMask;
  const double *data = points.empty() ? nullptr : points.data();
  switch (group) {
    case groupPosition:
      SetBezierCurve(data, count, false);
      break;
    case groupZoom:
      SetZoomCurve(data, count, false);
      break;
    case groupAngle:
      SetAngleCurve(data, count, false);
      break;
    case groupTransparency:
      SetTransparencyCurve(data, count, false);
      break;
    default:
      return;
  }
  // The curve setters turn the channels on; the caller decides.
  setMask = enabled ? (keptSet | bits) : (keptSet & ~bits);
  // The add bits go off whether enabled or not. With setMask 0x2007, disabling the position leaves
  // 0x2000.
  addMask = keptAdd & ~bits;
}

bool LegacyAction::HasChannels(Group group) const { return ((setMask | addMask) & LegacyChannelBits(group)) != 0; }

MovenaGL::MGLObject *LegacyAction::Duplicate() { return new LegacyAction(*this); }

bool LegacyAction::Advance(MovenaGL::MGLSprite::Parameter *record, uint32_t ms) {
  // With action progress switched off, the record gets its end values on the first tick, whatever
  // delay or duration remains.
  if ((LegacyAnimationFlags.load(std::memory_order_relaxed) & 0x02) == 0) {
    ApplyProgress(record, 1.0);
    return true;
  }
  return MovenaGL::MGLSpriteAction::Advance(record, ms);
}

void LegacyAction::ApplyProgress(MovenaGL::MGLSprite::Parameter *record, double x) {
  // Each piece covers an equal share of the curve but takes its own time. With pieces of 100 and
  // 300 ms, duration 400 and x 0.5, 200 ms have passed: 100 ms into the second piece, so x becomes
  // (1 + 100/300) / 2, about 0.67. If the pieces end before that time, x stays as it was.
  if (x < 1.0 && !segmentDurations.empty()) {
    double time = static_cast<double>(duration) * x;
    const auto n = static_cast<double>(segmentDurations.size());
    for (size_t i = 0; i < segmentDurations.size(); ++i) {
      const double d = segmentDurations[i];
      // Strictly greater, so a piece of length 0 is stepped over and never divides.
      if (d > time) {
        x = (static_cast<double>(i) + time / d) / n;
        break;
      }
      time -= d;
    }
  }
  // Read before the base overwrites it, so it can be put back when the fade goes elsewhere.
  const int32_t keptTransparency = record->nTransparency;
  MovenaGL::MGLSpriteAction::ApplyProgress(record, x);
  if (cameraCurvesEnabled && cameraSprite != nullptr && !cameraPositionCurve.empty() && !cameraTargetCurve.empty()) {
    double position[3] = {0, 0, 0}, target[3] = {0, 0, 0};
    auto place = [x](const std::vector<double> &chain, double *out) {
      const size_t n = chain.size() / 3;
      // A cubic piece needs four points. A shorter chain holds its first point until x reaches 1,
      // then jumps to its last.
      if (n >= 4) {
        EvaluateBezierChain(chain, 3, x, out);
      } else if (n > 0) {
        const size_t point = x < 1.0 ? 0 : n - 1;
        for (int d = 0; d < 3; ++d) out[d] = chain[point * 3 + d];
      }
    };
    place(cameraPositionCurve, position);
    place(cameraTargetCurve, target);
    cameraSprite->SetVirtualCamera(position, target);
  }
  if ((setMask & maskTransparency) == 0) return;
  const int32_t degree = record->nTransparency;
  // The blend effect comes first, then a filter with a mask and a degree up to 255; otherwise the
  // sprite keeps the new transparency.
  if (blendEffect) {
    blendEffect->SetDegree(degree);
    record->nTransparency = keptTransparency;
  } else if (LegacyAlphaFilter *filter = alphaFilter.Get();
             filter != nullptr && filter->GetAlphaMask() != nullptr && filter->GetAlphaDegree() <= 255) {
    filter->SetBlendDegree(degree);
    // SetBlendDegree only stores the number, so the redraw is requested here.
    if (MovenaGL::MGLSprite *owner = filter->GetOwner()) owner->PostUpdate(nullptr);
    record->nTransparency = keptTransparency;
  }
}

}  // namespace BVSSpriteObjects
