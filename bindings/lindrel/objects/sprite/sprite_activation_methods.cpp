// Curves, activation and animation methods of the drawing dispatcher: curves are composed in the
// draw state's pending action and handed to the native sprite as a running action; frame
// animations run in the draw state's animator; one process-wide word gates all of it.
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <limits>
#include <vector>

#include <algorithm>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/legacy_animation_flags.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_draw_state.h"
#include "bindings/lindrel/objects/sprite/saved_sprite_limits.h"
#include "bindings/lindrel/objects/sprite/sprite_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_drawing_methods.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/objects/script_type_part.h"

namespace BVSSpriteObjects {

// Serves the script calls that shape, start, query and stop a sprite's timed motion, with
// CallActivationMethod choosing the handler by name. The curve setters copy the current action
// through StartComposingAction, change the copy, and write it back through CommitComposedAction,
// so a refused argument leaves the stored curves as they were. BeginActivation then clones the
// pending action, gives it a duration, and attaches it to the native sprite only if a setter has
// committed since the last flush or cancel. Handlers return null on success and a refusal text
// otherwise. This word is shared by the whole process, hence atomic.
std::atomic<uint32_t> LegacyAnimationFlags{7};

// Bits in set win over the same bits in clear, because the OR comes last: from 7, set 8 and clear
// 1 give 14. Passing 0 and 0 changes nothing and just returns the current word.
uint32_t ModifyLegacyAnimationFlags(uint32_t set, uint32_t clear) {
  uint32_t old = LegacyAnimationFlags.load();
  uint32_t next = (old & ~clear) | set;
  while (!LegacyAnimationFlags.compare_exchange_weak(old, next)) next = (old & ~clear) | set;
  return next;
}

namespace {

const char kBezierCount[] = "Bezier control point count must be 1 or 3n+1";
const char kBezierNotNumeric[] = "Bezier control point is not numeric";
const char kPositionPoints[] = "Position curve needs Point/Vector control points";
const char kZoomPoints[] = "Zoom curve needs Point/Vector control points";

using ActionGroup = MovenaGL::MGLSpriteAction::Group;

// Cubic segments share their end points, so n segments take 3n+1 points: 4, 7 and 10 pass, 5 and 6
// do not. Zero is accepted as well; the setters turn it into an empty chain that switches the
// channel off.
bool ValidControlCount(uint32_t count) { return count == 0 || count == 1 || (count >= 4 && (count - 1) % 3 == 0); }

// Null means the argument is not an Array. Callers use that to leave a curve alone or to read the
// argument as a plain number instead.
BVSArray *ArrayArgument(const ObjectList &arguments, uint32_t n) {
  return AsScriptNative<BVSArray>(SpriteArgumentObject(arguments, n), L"Array");
}

// Elements may be references, so they are followed before their kind is looked at. Callers must
// still test the result for null.
BVSObject *ArrayElement(BVSArray *array, uint32_t i) { return FollowReferences(array->Elements().GetAt(i)); }

// A number as a double, or false.
bool ReadNumber(BVSObject *value, double *out) {
  // On a false return, out is not written, so the caller's earlier value stays.
  if (value == nullptr) return false;
  if (value->GetKind() == BVSKind::kInteger) {
    *out = static_cast<double>(static_cast<BVSInteger *>(value)->GetValue());
    return true;
  }
  if (value->GetKind() == BVSKind::kReal) {
    *out = static_cast<BVSReal *>(value)->GetValue();
    return true;
  }
  return false;
}

// A single value stands for a constant curve of four equal points.
void WidenSinglePoint(std::vector<double> *chain, uint32_t dimension) {
  // The chain is flat, so one point is exactly dimension values: {x, y} grows from 2 values to 8.
  // Empty chains and longer curves pass through unchanged.
  if (chain->size() != dimension) return;
  // The copy is needed because inserting a vector's own range into itself is not allowed; growth
  // could invalidate the iterators being read.
  const std::vector<double> one = *chain;
  for (int i = 0; i < 3; ++i) chain->insert(chain->end(), one.begin(), one.end());
}

// Checks the count itself, unlike ReadPointCurve, whose caller must do so first. Each value is
// multiplied by scale, so an element of 0.5 with scale 256 is stored as 128. After a refusal, out
// may hold part of the curve and must not be used.
const char *ReadScalarCurve(BVSArray *array, double scale, std::vector<double> *out) {
  const uint32_t count = array->GetCount();
  if (!ValidControlCount(count)) return kBezierCount;
  out->clear();
  for (uint32_t i = 0; i < count; ++i) {
    double value = 0;
    if (!ReadNumber(ArrayElement(array, i), &value)) return kBezierNotNumeric;
    out->push_back(value * scale);
  }
  WidenSinglePoint(out, 1);
  return nullptr;
}

// Points of structures with members x, y (and z when wanted); null or the text when an element
// is not a structure.
const char *ReadPointCurve(BVSArray *array, bool withZ, double defaultZ, const char *refusal,
                           std::vector<double> *out) {
  out->clear();
  for (uint32_t i = 0; i < array->GetCount(); ++i) {
    BVSStructure *point = SpriteAsStructure(ArrayElement(array, i), nullptr);
    if (point == nullptr) return refusal;
    // A missing x or y counts as 0, while a missing z takes defaultZ, which lets two-dimensional
    // points keep the depth the caller supplies.
    out->push_back(point->GetMemberReal(L"x", 0.0));
    out->push_back(point->GetMemberReal(L"y", 0.0));
    if (withZ) out->push_back(point->GetMemberReal(L"z", defaultZ));
  }
  WidenSinglePoint(out, withZ ? 3 : 2);
  return nullptr;
}

// A copy of the action new curves are added to: the running one (cut at its progress) or the
// pending one.
LegacyAction StartComposingAction(LegacySpriteDrawState &state) {
  LegacyAction *running = RunningLegacyAction(state);
  LegacyAction composed;
  // While an action runs, its curves are the base rather than the pending ones, so a setter that
  // changes one channel keeps the others as they are playing.
  composed.AssignFrom(running != nullptr ? *running : state.action);
  // Only a type 0 action that has already advanced is cut. The duration test also keeps the
  // division below from dividing by zero.
  if (running != nullptr && running->type == 0 && running->duration != 0 && running->elapsed > 0) {
    // Progress is held to at most 1 even if elapsed has run past the end: 250 of 1000 gives 0.25,
    // and 1200 of 1000 gives 1.
    const double x = static_cast<double>(std::min(running->elapsed, running->duration)) / running->duration;
    for (ActionGroup group : {ActionGroup::groupPosition, ActionGroup::groupAngle, ActionGroup::groupZoom,
                              ActionGroup::groupTransparency}) {
      std::vector<double> chain = composed.GetChain(group);
      KeepBezierChainTail(&chain, composed.GetCurve(group).dimension, x);
      // The channel's on or off state is passed back unchanged, so trimming does not enable a
      // curve that was off.
      composed.SetChain(group, chain, composed.HasChannels(group));
    }
    if (composed.cameraCurvesEnabled) {
      KeepBezierChainTail(&composed.cameraPositionCurve, 3, x);
      KeepBezierChainTail(&composed.cameraTargetCurve, 3, x);
      KeepBezierChainTail(&composed.cameraRollCurve, 1, x);
    }
  }
  // The trimmed curves now begin at the present pose, so progress has to count from zero again.
  composed.elapsed = 0;
  return composed;
}

// Stores the result as the pending action and also overwrites a running one, so a change made in
// mid-flight reaches the action being played. The pending mark is what later lets BeginActivation
// attach an action.
void CommitComposedAction(LegacySpriteDrawState &state, const LegacyAction &composed) {
  state.action.AssignFrom(composed);
  if (LegacyAction *running = RunningLegacyAction(state)) running->AssignFrom(composed);
  state.actionPending = true;
}

// The argument count includes slot 0, so 2 to 4 means one to three script arguments: positions,
// angles and zooms. One that is not an Array leaves its channel as it was, while an empty Array
// switches the channel off.
const char *SetBezierCurveMethod(BVSContextServices *context, BVSSprite *sprite, ObjectList &arguments) {
  if (arguments.count < 2 || arguments.count > 4) return BVSMessage::kArgumentCount;
  std::shared_ptr<LegacySpriteDrawState> state = sprite->GetDrawState();
  LegacyAction composed = StartComposingAction(*state);
  if (BVSArray *positions = ArrayArgument(arguments, 1)) {
    if (!ValidControlCount(positions->GetCount())) return InvalidSpriteParameter();
    std::vector<double> chain;
    const double z = sprite->GetNative()->GetParameter().vDst[2];
    if (const char *failed = ReadPointCurve(positions, true, z, kPositionPoints, &chain)) return failed;
    // Positions are saved as 32-bit floats, so a value such as 1e39, finite as a double, is
    // refused here. Angles below are tested at 64-bit width.
    if (!IsSavableCurve(chain, 3, false)) return InvalidSpriteParameter();
    composed.SetChain(ActionGroup::groupPosition, chain, !chain.empty());
  }
  if (BVSArray *angles = ArrayArgument(arguments, 2)) {
    std::vector<double> chain;
    if (const char *failed = ReadScalarCurve(angles, 1.0, &chain)) return failed;
    if (!IsSavableCurve(chain, 1, true)) return InvalidSpriteParameter();
    composed.SetChain(ActionGroup::groupAngle, chain, !chain.empty());
  }
  if (BVSArray *zooms = ArrayArgument(arguments, 3)) {
    if (!ValidControlCount(zooms->GetCount())) return InvalidSpriteParameter();
    std::vector<double> chain;
    if (const char *failed = ReadPointCurve(zooms, false, 0.0, kZoomPoints, &chain)) return failed;
    if (!IsSavableCurve(chain, 2, false)) return InvalidSpriteParameter();
    composed.SetChain(ActionGroup::groupZoom, chain, !chain.empty());
  }
  CommitComposedAction(*state, composed);
  return PushSpriteInteger(context, 0);
}

const char *SetBlendingEnvelopeMethod(BVSContextServices *context, BVSSprite *sprite, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  std::shared_ptr<LegacySpriteDrawState> state = sprite->GetDrawState();
  LegacyAction composed = StartComposingAction(*state);
  if (BVSArray *envelope = ArrayArgument(arguments, 1)) {
    std::vector<double> chain;
    // Array elements are fractions of full degree: 1.0 becomes 256, the same scale as the plain
    // number taken in the other branch.
    if (const char *failed = ReadScalarCurve(envelope, 256.0, &chain)) return failed;
    if (!IsSavableCurve(chain, 1, true)) return InvalidSpriteParameter();
    composed.SetChain(ActionGroup::groupTransparency, chain, !chain.empty());
  } else {
    int32_t degree = 0;
    if (const char *failed = SpriteIntegerArgument(arguments, 1, 0, &degree)) return failed;
    // The unsigned cast turns a negative degree into a huge number, so one comparison enforces 0
    // to 256.
    if (static_cast<uint32_t>(degree) > 256) return InvalidSpriteParameter();
    // A blend effect, else a graded alpha mask, takes the fade from its current degree: a
    // straight line from there to the target. Without either the sprite's own transparency
    // fades from where it stands.
    int32_t current = -1;
    if (state->blendEffect != nullptr) {
      // Clamping keeps the value from going negative, which would be taken for the -1 that means
      // no effect or mask was found.
      current = std::clamp(state->blendEffect->GetDegree(), 0, 256);
    } else if (LegacyAlphaFilter *filter = state->alphaFilter.Get();
               filter != nullptr && filter->GetAlphaMask() != nullptr && filter->GetAlphaDegree() < 256) {
      current = filter->GetBlendDegree();
    }
    if (current >= 0) {
      const double from = current, to = degree;
      // Evenly spaced control points make the cubic a straight, constant-speed fade: from 256 to
      // 64 gives 256, 192, 128, 64.
      composed.SetChain(ActionGroup::groupTransparency,
                        {from, from + (to - from) / 3, from + 2 * (to - from) / 3, to}, true);
    } else {
      composed.SetTransparencyTo(sprite->GetNative(), static_cast<uint32_t>(degree));
    }
  }
  CommitComposedAction(*state, composed);
  return PushSpriteInteger(context, 0);
}

const char *BeginActivationMethod(BVSContextServices *context, BVSSprite *sprite, ObjectList &arguments) {
  if (arguments.count < 2 || arguments.count > 3) return BVSMessage::kArgumentCount;
  int32_t mode = 0;
  if (const char *failed = SpriteIntegerArgument(arguments, 2, 0, &mode)) return failed;
  if (static_cast<uint32_t>(mode) > 2) return InvalidSpriteParameter();
  std::shared_ptr<LegacySpriteDrawState> state = sprite->GetDrawState();
  // Works on a clone of the pending action, so the pending one can be started again later. Until
  // the native sprite is touched below, any refusal simply frees the clone and leaves the sprite
  // as it was.
  auto copy = std::make_unique<LegacyAction>(state->action);
  copy->segmentDurations.clear();
  uint64_t total = 0;
  if (BVSArray *segments = ArrayArgument(arguments, 1)) {
    if (segments->GetCount() > kMaxSavedSegments) return InvalidSpriteParameter();
    for (uint32_t i = 0; i < segments->GetCount(); ++i) {
      BVSObject *element = ArrayElement(segments, i);
      // Segment durations must be Integers; a Real is refused, not rounded.
      if (element == nullptr || element->GetKind() != BVSKind::kInteger) return InvalidSpriteParameter();
      const int64_t value = static_cast<BVSInteger *>(element)->GetValue();
      if (value < 0 || value > 0xFFFFFFFFll) return InvalidSpriteParameter();
      copy->segmentDurations.push_back(static_cast<uint32_t>(value));
      total += static_cast<uint64_t>(value);
      // Tested after each addition, so the 64-bit sum cannot wrap and the total fits a signed
      // 32-bit duration. Segments of 1000 and 500 give 1500; a single 0x80000000 passes the
      // element test but is refused here.
      if (total > 0x7FFFFFFFull) return InvalidSpriteParameter();
    }
  } else {
    int32_t duration = 0;
    if (const char *failed = SpriteIntegerArgument(arguments, 1, 0, &duration)) return failed;
    if (duration < 0) return InvalidSpriteParameter();
    total = static_cast<uint64_t>(duration);
  }
  MovenaGL::MGLSprite *native = sprite->GetNative();
  native->RemoveAllActions();
  copy->cameraSprite = native;
  copy->alphaFilter = state->alphaFilter;
  copy->blendEffect = state->blendEffect;
  if (copy->cameraCurvesEnabled) state->cameraEnabled = true;
  // The clone already carries the flag, so clearing it here uses the camera curves once: a later
  // activation has none unless SetCameraCurve is called again.
  state->action.cameraCurvesEnabled = false;
  copy->elapsed = 0;
  copy->delayFlag = false;
  copy->delay = 0;
  copy->type = static_cast<uint32_t>(mode);
  copy->duration = static_cast<uint32_t>(total);
  MovenaGL::MGLSprite::Parameter record = native->GetParameter();
  // The first pose is applied at once, without waiting for a tick. A total of zero, which an empty
  // Array also gives, goes straight to the end pose.
  copy->ApplyProgress(&record, total == 0 ? 1.0 : 0.0);
  native->SetParameter(record);
  // With no duration or nothing pending, the pose above is the whole effect and the clone is freed
  // on return.
  if (total != 0 && state->actionPending) {
    // The clone gives up its ownership before its raw pointer goes to the native sprite; keeping
    // it in the unique_ptr would delete the action while it is attached.
    LegacyAction *running = copy.release();
    state->running = running;
    state->runningAction = running;
    native->AddAction(running);
  }
  return PushSpriteInteger(context, 0);
}

// A camera curve from an Array of Vectors: reading stops at the first element that is not a
// structure; without an Array, four copies of the default point.
std::vector<double> ReadCameraCurve(BVSArray *array, const double defaults[3]) {
  std::vector<double> chain;
  if (array == nullptr) {
    for (int i = 0; i < 4; ++i) chain.insert(chain.end(), defaults, defaults + 3);
    return chain;
  }
  for (uint32_t i = 0; i < array->GetCount(); ++i) {
    BVSStructure *point = SpriteAsStructure(ArrayElement(array, i), nullptr);
    if (point == nullptr) break;
    // Members a Vector lacks are filled from the default point, so a script may give only the axes
    // it wants to move.
    chain.push_back(point->GetMemberReal(L"x", defaults[0]));
    chain.push_back(point->GetMemberReal(L"y", defaults[1]));
    chain.push_back(point->GetMemberReal(L"z", defaults[2]));
  }
  return chain;
}

const char *SetCameraCurveMethod(BVSContextServices *context, BVSSprite *sprite, ObjectList &arguments) {
  if (arguments.count < 3 || arguments.count > 4) return BVSMessage::kArgumentCount;
  MovenaGL::MGLSprite *native = sprite->GetNative();
  std::shared_ptr<LegacySpriteDrawState> state = sprite->GetDrawState();
  const MovenaGL::MGLSprite::Virtual3DParam *camera = native->GetVirtualCamera();
  // Refreshes the stored camera from the live one, so defaults for omitted curves start from where
  // the camera is now. With the camera disabled, the defaults are the origin.
  if (state->cameraEnabled && camera != nullptr) {
    for (int i = 0; i < 3; ++i) {
      state->cameraPosition[i] = camera->vCamera[i];
      state->cameraTarget[i] = camera->vTarget[i];
    }
  }
  const double origin[3] = {0, 0, 0};
  const double *positionDefault = state->cameraEnabled ? state->cameraPosition : origin;
  const double *targetDefault = state->cameraEnabled ? state->cameraTarget : origin;
  LegacyAction composed = StartComposingAction(*state);
  composed.cameraPositionCurve = ReadCameraCurve(ArrayArgument(arguments, 1), positionDefault);
  composed.cameraTargetCurve = ReadCameraCurve(ArrayArgument(arguments, 2), targetDefault);
  composed.cameraRollCurve.clear();
  if (BVSArray *rolls = ArrayArgument(arguments, 3)) {
    for (uint32_t i = 0; i < rolls->GetCount(); ++i) {
      BVSObject *element = ArrayElement(rolls, i);
      // Reading ends at the first element that is not a Real, and an Integer ends it too, unlike
      // in ReadNumber. The values read so far are kept.
      if (element == nullptr || element->GetKind() != BVSKind::kReal) break;
      composed.cameraRollCurve.push_back(static_cast<BVSReal *>(element)->GetValue());
    }
  } else {
    // Without a roll Array, four equal values hold the roll steady at its stored angle.
    composed.cameraRollCurve.assign(4, state->cameraRoll);
  }
  if (!IsSavableCurve(composed.cameraPositionCurve, 3, false) || !IsSavableCurve(composed.cameraTargetCurve, 3, false) ||
      !IsSavableCurve(composed.cameraRollCurve, 1, true)) {
    return InvalidSpriteParameter();
  }
  composed.cameraCurvesEnabled = true;
  CommitComposedAction(*state, composed);
  // Done after the commit so a running action has a sprite for its new camera curves;
  // BeginActivation does the same for each clone.
  if (LegacyAction *running = RunningLegacyAction(*state)) running->cameraSprite = native;
  return PushSpriteInteger(context, 0);
}

}  // namespace

// Null comes back both on success and for an unknown name, so the caller must look at handled to
// tell them apart. Names are compared exactly, including case.
const char *CallActivationMethod(BVSContextServices *context, BVSSprite *sprite, const wchar_t *name,
                                 ObjectList &arguments, bool *handled) {
  *handled = true;
  MovenaGL::MGLSprite *native = sprite->GetNative();
  const uint32_t count = arguments.count;
  auto is = [name](const wchar_t *candidate) { return std::wcscmp(name, candidate) == 0; };
  if (is(L"SetBezierCurve")) return SetBezierCurveMethod(context, sprite, arguments);
  if (is(L"SetBlendingEnvelope")) return SetBlendingEnvelopeMethod(context, sprite, arguments);
  if (is(L"BeginActivation")) return BeginActivationMethod(context, sprite, arguments);
  if (is(L"SetCameraCurve")) return SetCameraCurveMethod(context, sprite, arguments);
  if (is(L"ModifyAnimationFlags")) {
    if (count > 3) return BVSMessage::kArgumentCount;
    int32_t set = 0, clear = 0;
    if (const char *failed = SpriteIntegerArgument(arguments, 1, 0, &set)) return failed;
    if (const char *failed = SpriteIntegerArgument(arguments, 2, 0, &clear)) return failed;
    return PushSpriteInteger(context, ModifyLegacyAnimationFlags(static_cast<uint32_t>(set),
                                                                 static_cast<uint32_t>(clear)));
  }
  if (is(L"IsActivation")) {
    if (count != 1) return BVSMessage::kArgumentCount;
    // Yes is reported to scripts as -1 and no as 0, here and in IsDuringAnimation.
    return PushSpriteInteger(context, native->GetActionCount() != 0 ? -1 : 0);
  }
  if (is(L"FlushActivation") || is(L"CancelActivation")) {
    if (count != 1) return BVSMessage::kArgumentCount;
    if (is(L"FlushActivation")) {
      native->FlushAction();
    } else {
      native->RemoveAllActions();
    }
    std::shared_ptr<LegacySpriteDrawState> state = sprite->GetDrawState();
    // Flush and cancel both drop the composed curves and the pending mark, so the next
    // BeginActivation attaches nothing until a setter commits again.
    state->action.AssignFrom(LegacyAction());
    state->actionPending = false;
    return PushSpriteInteger(context, 0);
  }
  std::shared_ptr<LegacySpriteDrawState> state = sprite->PeekDrawState();
  // A sprite may have no draw state or no animator; both end up as null here, and the animation
  // methods below test for it.
  LegacyAnimator *animator = state ? state->animator.Get() : nullptr;
  if (is(L"BeginAnimation")) {
    if (count > 6) return BVSMessage::kArgumentCount;
    int32_t loops = 1, first = 0, duration = -1, loopStart = 0, last = -1;
    if (const char *failed = SpriteIntegerArgument(arguments, 1, 1, &loops)) return failed;
    if (const char *failed = SpriteIntegerArgument(arguments, 2, 0, &first)) return failed;
    if (const char *failed = SpriteIntegerArgument(arguments, 3, -1, &duration)) return failed;
    if (const char *failed = SpriteIntegerArgument(arguments, 4, 0, &loopStart)) return failed;
    if (const char *failed = SpriteIntegerArgument(arguments, 5, -1, &last)) return failed;
    // A missing animator is reported as result 1, not as a refusal text. The arguments are read
    // first, so a bad one is still refused.
    if (animator == nullptr) return PushSpriteInteger(context, 1);
    return PushSpriteInteger(context, animator->Begin(native, loops, first, duration, loopStart, last));
  }
  if (is(L"EndAnimation")) {
    if (count != 1) return BVSMessage::kArgumentCount;
    // Zeroing the loop count is also what makes IsDuringAnimation answer 0 from here on.
    if (animator != nullptr) animator->loopsRemaining = 0;
    return PushSpriteInteger(context, 0);
  }
  if (is(L"IsDuringAnimation")) {
    if (count != 1) return BVSMessage::kArgumentCount;
    const bool running = animator != nullptr && animator->loopsRemaining != 0 && animator->GetImage() != nullptr;
    return PushSpriteInteger(context, running ? -1 : 0);
  }
  *handled = false;
  return nullptr;
}

}  // namespace BVSSpriteObjects
