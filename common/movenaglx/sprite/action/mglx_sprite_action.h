// Actions animate a sprite's parameters over time. MGLSprite::Action turns time into progress
// (once, looping, or forward and back, with an optional delay); MGLSpriteAction turns
// progress into parameter values along cubic Bezier curves, one per group of parameters; the
// camera action is a timer that moves the sprite's virtual camera along two curves.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/core/mglx_sprite_drawer.h"

namespace MovenaGL {

class MGLSprite::Action : public MGLObject {
  BSL_DECLARE_RUNTIME_CLASS(Action)

 public:
  enum Type : uint32_t { actionOnce = 0, actionLoop = 1, actionTurn = 2 };
  // Mask bits (set and add masks alike).
  enum Mask : uint32_t {
    maskPositionX = 0x1,
    maskPositionY = 0x2,
    maskPositionZ = 0x4,
    maskCenterX = 0x10,
    maskCenterY = 0x20,
    maskZoomX = 0x100,
    maskZoomY = 0x200,
    maskAngle = 0x1000,
    maskTransparency = 0x2000,
    maskFilter = 0x4000,
    maskFilter2 = 0x8000,
  };

  Action() = default;
  MGLObject *Duplicate() override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;

  // Applies the contribution of ms more milliseconds; true when finished.
  virtual bool Advance(Parameter *record, uint32_t elapsed);
  // The final state.
  virtual void Complete(Parameter *record);
  virtual void ApplyProgress(Parameter *record, double progress);

  uint32_t type = 0;
  bool delayFlag = false;
  uint32_t elapsed = 0;
  uint32_t delay = 0;
  uint32_t duration = 0;
  uint32_t setMask = 0;
  uint32_t addMask = 0;

 protected:
  // The 28 bytes of the timing fields; 0 or 1.
  int32_t SaveTiming(SSystem::SFileInterface *stream);
  int32_t LoadTiming(SSystem::SFileInterface *stream);
};

// A curve: control points of `dimension` doubles each.
struct MGLSpriteCurve {
  uint32_t dimension = 1;
  std::vector<double> points;  // dimension values a point

  uint32_t GetCount() const { return dimension == 0 ? 0 : static_cast<uint32_t>(points.size() / dimension); }
  // The value at progress x into out (dimension values); 0 in every coordinate for fewer
  // than 4 points.
  void Evaluate(double x, double *out) const;
};

class MGLSpriteAction : public MGLSprite::Action {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteAction)

 public:
  enum Group : uint32_t {
    groupPosition = 0,
    groupCenter,
    groupZoom,
    groupAngle,
    groupTransparency,
    groupFilter,
    groupFilter2,
    groupCount,
  };

  MGLSpriteAction();
  MGLObject *Duplicate() override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  void ApplyProgress(MGLSprite::Parameter *record, double progress) override;

  void SetMoveTo(MGLSprite *sprite, double x, double y, double a0, double a1);
  void SetZoomTo(MGLSprite *sprite, double x, double y, double a0, double a1);
  void SetRotationTo(MGLSprite *sprite, double z, double a0, double a1);
  void SetTransparencyTo(MGLSprite *sprite, uint32_t value);
  void SetFilterTo(MGLSprite *sprite, uint32_t value);
  void SetFilter2To(MGLSprite *sprite, uint32_t value);
  // Whole curves: count points of the group's dimension; offset adds instead of setting.
  void SetBezierCurve(const double *points, uint32_t count, bool offset);
  void SetZoomCurve(const double *points, uint32_t count, bool offset);
  void SetAngleCurve(const double *points, uint32_t count, bool offset);
  void SetTransparencyCurve(const double *points, uint32_t count, bool offset);
  void SetCenterCurve(const double *points, uint32_t count, bool offset);
  void SetFilterCurve(const double *points, uint32_t count, bool offset);
  void SetFilter2Curve(const double *points, uint32_t count, bool offset);

  const MGLSpriteCurve &GetCurve(Group group) const { return curves_[group]; }

 private:
  // One segment from p0 to p3 with the ease factors a0 and a1.
  void SetSegment(Group group, const double *p0, const double *p3, double a0, double a1);
  void SetCurve(Group group, const double *points, uint32_t count, bool offset);

  MGLSpriteCurve curves_[groupCount];
};

class MGLSpriteCameraAction : public MGLSpriteTimer {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteCameraAction)

 public:
  MGLSpriteCameraAction();
  MGLObject *Duplicate() override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  bool OnTimer(MGLSprite *sprite, uint32_t elapsed) override;

  MGLSpriteCurve cameraCurve;
  MGLSpriteCurve targetCurve;
  uint32_t duration = 0;
  uint32_t elapsed = 0;
};

}  // namespace MovenaGL
