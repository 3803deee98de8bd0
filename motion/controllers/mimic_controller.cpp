/*
 * Routes named values to the controllers bound to them, and can bring running changes to their end
 * at once. A binding is a type plus an index into that type's list, so it holds only while the
 * list keeps the order it had when the name was bound. SetCoordinate and SetScale skip the
 * bindings and go straight to their tweens.
 */
#include "motion/controllers/mimic_controller.h"

#include "motion/controllers/mimic_convert.h"

namespace motion {

double EasingToExponent(double e) {
  if (e > 0.0) return 1.0 + e;
  if (e < 0.0) return 1.0 / (1.0 - e);
  // NaN fails all three tests and is returned as it came; 1 gives 2 and -1 gives 0.5.
  if (e == 0.0) return 1.0;
  return e;
}

namespace {

// Doubles to i32 with saturation; NaN gives 0.
int32_t DoubleToInt32(double x) {
  // Casting NaN or an out-of-range double to an integer is undefined, so these cases are settled
  // before the cast.
  if (std::isnan(x)) return 0;
  if (x >= 2147483648.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(x);
}

template <typename List>
auto *EntryAt(List &list, int32_t index) {
  // An index that does not fit the list gives null, and SetVariable then drops the value.
  return index >= 0 && size_t(index) < list.size() ? &list[size_t(index)] : nullptr;
}

}  // namespace

MimicController::MimicController(const RXS::tRXSVariant &resourceManager)
    : player(std::make_unique<Player>(resourceManager)),
      coordTween(std::make_unique<MimicTween>(2)),
      scaleTween(std::make_unique<MimicTween>(1)),
      colorTween(std::make_unique<MimicTween>(4)),
      rotateTween(std::make_unique<MimicAngleTween>()),
      bustForce(std::make_unique<MimicTween>(2)),
      hairForce(std::make_unique<MimicTween>(2)),
      partsForce(std::make_unique<MimicTween>(2)) {
  const float origin[2] = {0.0f, 0.0f};
  const float one = 1.0f;
  const float grey[4] = {128.0f, 128.0f, 128.0f, 255.0f};
  dirty = true;
  coordTween->Set(origin, false, 0.0f, 0.0f);
  dirty = true;
  scaleTween->Set(&one, false, 0.0f, 0.0f);
  dirty = true;
  rotateTween->Set(0.0f, false, 0.0f, 0.0f);
  dirty = true;
  colorTween->Set(grey, false, 0.0f, 0.0f);
}

MimicController::~MimicController() {
  variables.clear();
  bindings.clear();
  instantVariables.clear();
  if (player) player->clear();
}

void MimicController::SetVariable(const std::u16string &name, double value, double duration, double easing) {
  auto it = bindings.find(name);
  if (it == bindings.end()) {
    // A name without a controller takes its value at once; duration and easing play no part.
    variables[name] = value;
    return;
  }
  const MimicVariableBinding b = it->second;
  const float exponent = float(EasingToExponent(easing));
  const float d = float(duration);
  const float v = float(value);
  dirty = true;
  switch (b.type) {
    case MimicVariableBinding::kEye:
      if (auto *e = EntryAt(eyeList, b.index)) e->control->Set(false, v, d, exponent);
      break;
    case MimicVariableBinding::kEyebrow:
      if (auto *e = EntryAt(eyebrowList, b.index)) e->control->Set(false, v, d, exponent);
      break;
    case MimicVariableBinding::kMouth:
      if (auto *e = EntryAt(mouthList, b.index)) {
        // Both names of a mouth lead to the same entry: label sets the frame directly, talkLabel
        // goes through the control with a duration. label is tested first and wins if the two are
        // equal.
        if (name == e->label)
          e->control->beginFrame = DoubleToInt32(value);
        else if (name == e->talkLabel)
          e->control->Set(false, v, d, exponent);
      }
      break;
    case MimicVariableBinding::kTransition:
      // A transition that a selector has taken over is not enabled, so a value sent to it by name
      // is dropped.
      if (auto *e = EntryAt(transitionList, b.index); e && e->enabled) e->tween->Set(&v, false, d, exponent);
      break;
    case MimicVariableBinding::kSelector:
      if (auto *e = EntryAt(selectorList, b.index); e && e->active) e->control->Set(false, v, d, exponent);
      break;
    default: break;  // physics and loop outputs are written by their controllers
  }
}

void MimicController::FinishTransitions() {
  FinishTimelines();
  bustForce->Finish();
  hairForce->Finish();
  partsForce->Finish();
  // Makes the next bust step measure the anchor's distance from its node afresh.
  for (auto &e : bustList) e.firstStep = true, e.physics->first = true;
  for (auto &e : hairList) e.firstStep = true, e.physics->first = true;
  for (auto &e : partsList) e.firstStep = true, e.physics->first = true;
  for (auto &e : eyeList) e.control->Finish();
  for (auto &e : eyebrowList) e.control->Finish();
  for (auto &e : mouthList) {
    MimicMouthControl &m = *e.control;
    // The last queued command is where the mouth would have ended, so it outranks the target of
    // the one now running.
    if (!m.commands().empty()) {
      m.phase = 0;
      m.value = m.commands().back().value;
      m.ClearCommands();
    } else if (m.phase == 1) {
      m.phase = 0;
      m.value = m.target;
    }
  }
  for (auto &e : selectorList) e.control->Finish();
  for (auto &e : transitionList) e.tween->Finish();
  coordTween->Finish();
  scaleTween->Finish();
  MimicAngleTween &r = *rotateTween;
  if (!r.commands().empty()) {
    r.phase = 0;
    // Queued angles were already wrapped by Set, while a running target may have been shifted by a
    // turn in Update and is wrapped below.
    r.angle = r.commands().back().angle;
    r.ClearCommands();
  } else if (r.phase == 1) {
    r.phase = 0;
    r.angle = WrapMimicAngle(r.target);
  }
  colorTween->Finish();
}

void MimicController::SetCoordinate(double x, double y, double duration, double exponent) {
  dirty = true;
  const float xy[2] = {float(x), float(y)};
  // The exponent goes in as given, not through EasingToExponent as in SetVariable.
  coordTween->Set(xy, false, float(duration), float(exponent));
}

void MimicController::SetScale(double scaled, double duration, double exponent) {
  dirty = true;
  const float s = float(scaled);
  scaleTween->Set(&s, false, float(duration), float(exponent));
}

}  // namespace motion
