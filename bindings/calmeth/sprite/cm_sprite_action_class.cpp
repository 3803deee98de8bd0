/*
 * Lets scripts build a sprite action: its type and timing, target values for move, zoom, rotation,
 * transparency and filters, and curves for the same kinds of change. The script-facing setters are
 * thin: six of them pass through SetTarget and seven through SetCurve, which hold the shared
 * argument handling. Members that change an existing action take the sprite lock first, then
 * resolve `this`, then write, and that order must be kept. DeclareMembers publishes the signatures
 * whose argument positions these functions rely on.
 */
#include "bindings/calmeth/sprite/cm_sprite_action_class.h"

#include <cstring>
#include <vector>

#include "bindings/calmeth/cm_integer_constants.h"
#include "bindings/calmeth/sprite/cm_sprite_access.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenaglx/sprite/action/mglx_sprite_action.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMSpriteActionClass, "Calmeth::CMSpriteActionClass", CMGenericNativeObjectClass)

namespace action_members {

using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteAction;

// Scripts pass these numbers to setActionType, which stores them in the engine's field without
// translation, so they must stay equal to the values the engine reads there.
constexpr CMIntegerConstant kConstants[] = {{L"actionOnce", 0}, {L"actionLoop", 1}, {L"actionTurn", 2}};

// Call this with the sprite lock already held, and use the pointer only while the lock lasts. Null
// means that `this` holds no action, and the caller must stop.
MGLSpriteAction *This(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<MGLSpriteAction>(ctx, self, CMThisForm::kPlain, L"SpriteAction", nullptr);
}

// Each change takes the sprite lock (CMSpriteLockScope) before `this` is resolved: a tick that
// completes the action deletes it under this lock, so an action resolved outside it could be
// freed before the change reaches it.
using ActionLock = CMSpriteLockScope;

// No lock is needed here: the action is brand new, and no tick can know of it yet.
CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"SpriteAction");
  if (wrapper != nullptr) AttachOwnedObject(wrapper, new MGLSpriteAction());
  return nullptr;
}

CMObject *SetActionType(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ActionLock lock;
  MGLSpriteAction *action = This(ctx, self);
  if (action == nullptr) return nullptr;
  action->type = static_cast<uint32_t>(CMNativeArguments(arguments, count).GetInteger(0));
  return nullptr;
}

// Both fields are written under one lock, so code holding that lock sees a matching pair. The
// declared delay defaults to 0, so setDuration(500) stores 500 and 0 and also clears a delay set
// earlier.
CMObject *SetDuration(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  ActionLock lock;
  MGLSpriteAction *action = This(ctx, self);
  if (action == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  action->duration = static_cast<uint32_t>(args.GetInteger(0));
  action->delay = static_cast<uint32_t>(args.GetInteger(1));
  return nullptr;
}

// The six target setters: the sprite argument gives the start values.
enum class Target { kMove, kZoom, kRotation, kTransparency, kFilter, kFilter2 };

// Argument 0 is the sprite and the target values start at index 1, in the order of the declared
// signatures. Adding a parameter to a signature means changing the matching case here.
CMObject *SetTarget(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, Target target,
                    const wchar_t *message) {
  ActionLock lock;
  MGLSpriteAction *action = This(ctx, self);
  if (action == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  MGLSprite *sprite = SpriteArgument(args, 0);
  // The caller's message names the script method that failed. It is raised for an absent sprite
  // and also for a value that no longer holds one, and the action keeps its earlier target.
  if (sprite == nullptr) return RaiseOnce(ctx, message);
  switch (target) {
    // Move and zoom read x, y, a0 and a1 from 1 to 4; rotation has a single angle, so its a0 and
    // a1 sit at 2 and 3.
    case Target::kMove:
      action->SetMoveTo(sprite, args.GetNumber(1), args.GetNumber(2), args.GetNumber(3), args.GetNumber(4));
      break;
    case Target::kZoom:
      action->SetZoomTo(sprite, args.GetNumber(1), args.GetNumber(2), args.GetNumber(3), args.GetNumber(4));
      break;
    case Target::kRotation:
      action->SetRotationTo(sprite, args.GetNumber(1), args.GetNumber(2), args.GetNumber(3));
      break;
    case Target::kTransparency:
      // The script's int is cast to unsigned without a range check here, so -1 would arrive as
      // 4294967295; the two filter cases convert the same way.
      action->SetTransparencyTo(sprite, static_cast<uint32_t>(args.GetInteger(1)));
      break;
    case Target::kFilter:
      action->SetFilterTo(sprite, static_cast<uint32_t>(args.GetInteger(1)));
      break;
    case Target::kFilter2:
      action->SetFilter2To(sprite, static_cast<uint32_t>(args.GetInteger(1)));
      break;
  }
  return nullptr;
}

CMObject *SetMoveTo(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return SetTarget(ctx, self, arguments, count, Target::kMove, L"SpriteAction.setMoveTo の引数が null です");
}
CMObject *SetZoomTo(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return SetTarget(ctx, self, arguments, count, Target::kZoom, L"SpriteAction.setZoomTo の引数が null です");
}
CMObject *SetRotationTo(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return SetTarget(ctx, self, arguments, count, Target::kRotation, L"SpriteAction.setRotationTo の引数が null です");
}
CMObject *SetTransparencyTo(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return SetTarget(ctx, self, arguments, count, Target::kTransparency,
                   L"SpriteAction.setTransparencyTo の引数が null です");
}
CMObject *SetFilterTo(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return SetTarget(ctx, self, arguments, count, Target::kFilter, L"SpriteAction.setFilterTo の引数が null です");
}
CMObject *SetFilter2To(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return SetTarget(ctx, self, arguments, count, Target::kFilter2, L"SpriteAction.setFilter2To の引数が null です");
}

// The curve setters: the points of a typed view as doubles, `width` floats a point read and
// `dimension` doubles a point stored (the position curve pads z with 0).
using CurveSetter = void (MGLSpriteAction::*)(const double *, uint32_t, bool);

// Converts packed 32-bit floats to the doubles the engine setter takes. Callers must pass a width
// of at least 1, as it is divided by, and a dimension no smaller than width, or the writes would
// run into the next point and past the end.
CMObject *SetCurve(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, CurveSetter setter,
                   uint32_t width, uint32_t dimension) {
  ActionLock lock;
  MGLSpriteAction *action = This(ctx, self);
  if (action == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  std::vector<double> points;
  CMObject *view = args.GetObject(0);
  const uint64_t bytes = view != nullptr ? ViewByteLength(view) : 0;
  // The division drops an incomplete last point: 20 bytes at width 2 make 20 / 8 = 2 points, and
  // the last 4 bytes are ignored. A missing view counts as 0 bytes and so as no points.
  const uint64_t n = bytes / (4u * width);
  if (n > 0) {
    const uint8_t *at = ViewBytes(view, n * 4u * width);
    // Filling with zeros first is what pads the extra component: with width 2 and dimension 3, the
    // floats 1, 2, 3, 4 become 1, 2, 0, 3, 4, 0.
    points.assign(static_cast<size_t>(n) * dimension, 0.0);
    for (uint64_t i = 0; i < n; ++i) {
      for (uint32_t k = 0; k < width; ++k) {
        float value;
        // Copying the bytes avoids reading a float through a pointer that may not be aligned for
        // one. Source and target use different strides: point 1, component 0 is read from byte 8
        // and stored at index 3 in the example above.
        std::memcpy(&value, at + (i * width + k) * 4, 4);
        points[static_cast<size_t>(i) * dimension + k] = value;
      }
    }
  }
  // An empty curve is no error: the setter is called with null and a count of 0. The count is in
  // points, not doubles, and the buffer lives only until this function returns, so the setter has
  // to take what it needs during the call.
  const bool offset = args.GetBoolean(1);
  (action->*setter)(points.empty() ? nullptr : points.data(), static_cast<uint32_t>(n), offset);
  return nullptr;
}

// The one curve whose stored points are wider than those read: scripts give x and y, and the
// engine takes three doubles a point.
CMObject *SetBezierCurve(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return SetCurve(ctx, self, arguments, count, &MGLSpriteAction::SetBezierCurve, 2, 3);
}
CMObject *SetCenterCurve(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return SetCurve(ctx, self, arguments, count, &MGLSpriteAction::SetCenterCurve, 2, 2);
}
CMObject *SetZoomCurve(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return SetCurve(ctx, self, arguments, count, &MGLSpriteAction::SetZoomCurve, 2, 2);
}
// One float is one point here, so a view of 16 bytes gives 4 angles; the transparency and filter
// curves below are read the same way.
CMObject *SetAngleCurve(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return SetCurve(ctx, self, arguments, count, &MGLSpriteAction::SetAngleCurve, 1, 1);
}
CMObject *SetTransparencyCurve(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return SetCurve(ctx, self, arguments, count, &MGLSpriteAction::SetTransparencyCurve, 1, 1);
}
CMObject *SetFilterParamCurve(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return SetCurve(ctx, self, arguments, count, &MGLSpriteAction::SetFilterCurve, 1, 1);
}
CMObject *SetFilter2ParamCurve(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return SetCurve(ctx, self, arguments, count, &MGLSpriteAction::SetFilter2Curve, 1, 1);
}

}  // namespace action_members

void CMSpriteActionClass::DeclareMembers(CMContext *ctx) {
  namespace m = action_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  // Goes through the whole kConstants array, so a new action type needs only an entry there.
  DeclareIntegerConstants(declare, m::kConstants);
  declare.Constructor(L"", &m::Construct);
  declare.Method(L"setActionType", nullptr, L"int type", &m::SetActionType);
  declare.Method(L"setDuration", nullptr, L"int msecDuration, int msecDelay = 0", &m::SetDuration);
  declare.Method(L"setMoveTo", nullptr, L"Sprite sprite, double x, double y, double a0 = 0.0, double a1 = 0.0",
                 &m::SetMoveTo);
  declare.Method(L"setZoomTo", nullptr, L"Sprite sprite, double x, double y, double a0 = 0.0, double a1 = 0.0",
                 &m::SetZoomTo);
  declare.Method(L"setRotationTo", nullptr, L"Sprite sprite, double z, double a0 = 0.0, double a1 = 0.0",
                 &m::SetRotationTo);
  declare.Method(L"setTransparencyTo", nullptr, L"Sprite sprite, int nTransparency", &m::SetTransparencyTo);
  declare.Method(L"setFilterTo", nullptr, L"Sprite sprite, int paramFilter", &m::SetFilterTo);
  declare.Method(L"setFilter2To", nullptr, L"Sprite sprite, int paramFilter", &m::SetFilter2To);
  // The view types must agree with the widths passed to SetCurve: Vector2D for the curves read two
  // floats at a time, Float32Pointer for those read one at a time. A mismatch would still run, but
  // would split the points wrongly.
  declare.Method(L"setBezierCurve", nullptr, L"Vector2D bzCurve, boolean fOffset = false", &m::SetBezierCurve);
  declare.Method(L"setCenterCurve", nullptr, L"Vector2D bzCurve, boolean fOffset = false", &m::SetCenterCurve);
  declare.Method(L"setZoomCurve", nullptr, L"Vector2D bzCurve, boolean fOffset = false", &m::SetZoomCurve);
  declare.Method(L"setAngleCurve", nullptr, L"Float32Pointer bzCurve, boolean fOffset = false", &m::SetAngleCurve);
  declare.Method(L"setTransparencyCurve", nullptr, L"Float32Pointer bzCurve, boolean fOffset = false",
                 &m::SetTransparencyCurve);
  declare.Method(L"setFilterParamCurve", nullptr, L"Float32Pointer bzCurve, boolean fOffset = false",
                 &m::SetFilterParamCurve);
  declare.Method(L"setFilter2ParamCurve", nullptr, L"Float32Pointer bzCurve, boolean fOffset = false",
                 &m::SetFilter2ParamCurve);
}

// Lets this script class hold only engine objects whose runtime class is a sprite action; null is
// refused.
bool CMSpriteActionClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::MGLSpriteAction>(object) != nullptr;
}

}  // namespace Calmeth
