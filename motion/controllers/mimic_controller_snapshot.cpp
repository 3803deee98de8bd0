/*
 * Turns the controller's running state into a dictionary and puts such a dictionary back. Saving
 * first steps the timelines and controls by zero time so that variables and the playing list are
 * current, then writes one member per group: playing timelines, labelled controls, base tweens and
 * outer forces. Restoring replays the timelines first and then overwrites control and tween
 * fields. Both directions share the same member names, so a key renamed on one side must be
 * renamed on the other. Reads go through Member, so a field whose member is absent keeps its
 * present value.
 */
#include "motion/controllers/mimic_controller.h"
#include "motion/player/motion_values.h"
#include "motion/player/rxb_prop_accessor.h"
#include "motion/psb/psb_value_dispatch.h"
#include "rxs2/classes/rxs_array.h"

namespace motion {

namespace {

constexpr uint32_t kEnsure = RXS::MemberFlag::MemberEnsure;

// Callers mostly pass floats, which widen to double without loss, so narrowing them again in
// ReadFloat gives back the same number.
void Real(const rxbPropAccessor &d, const char16_t *name, double v) { SetRealMember(d, name, v, kEnsure, nullptr); }
void Int(const rxbPropAccessor &d, const char16_t *name, int64_t v) {
  SetMember(d, name, RXS::tRXSVariant::FromInteger(v));
}
void Text(const rxbPropAccessor &d, const char16_t *name, const std::u16string &v) {
  SetMember(d, name, RXS::tRXSVariant::FromText(v.c_str()));
}

// The index is not checked, so count must be at most 4, the size of the array. A tween of width 1
// yields a one-element array.
RXS::tRXSVariant RealArray(const std::array<float, 4> &values, int32_t count) {
  RXS::tRXSVariant a = MakeArray();
  for (int32_t i = 0; i < count; ++i) AppendToArray(a, RXS::tRXSVariant::FromReal(values[size_t(i)]));
  return a;
}

// Queue order is kept: the array runs front to back, and RestorePathControl appends in that same
// order.
RXS::tRXSVariant SegmentArray(const FrameRoute &segments) {
  RXS::tRXSVariant a = MakeArray();
  for (const auto &s : segments) {
    RXS::tRXSVariant d = MakeDictionary();
    rxbPropAccessor da(d);
    Real(da, u"p0", s.first);
    Real(da, u"p1", s.second);
    AppendToArray(a, d);
  }
  return a;
}

// Works for both eye and eyebrow controls, which have the same field names. When phase is 0,
// length, lengthDone and speed are written as 0 and exponent as 1, so leftovers of a finished
// movement stay out of the snapshot. Frame, direction, target and the queue are written as they
// are in either case.
template <typename Control>
RXS::tRXSVariant SavePathControl(const std::u16string &label, const Control &c) {
  RXS::tRXSVariant d = MakeDictionary();
  rxbPropAccessor da(d);
  const bool idle = c.phase == 0;
  Text(da, u"label", label);
  Int(da, u"phase", c.phase);
  Real(da, u"frame", c.frame);
  Real(da, u"v", c.direction);
  Real(da, u"target", c.target);
  Real(da, u"length", idle ? 0.0f : c.length);
  Real(da, u"lengthDone", idle ? 0.0f : c.lengthDone);
  Real(da, u"exponent", idle ? 1.0f : c.exponent);
  Real(da, u"speed", idle ? 0.0f : c.speed);
  SetMember(da, u"rq", SegmentArray(c.segments));
  return d;
}

// The member when present (flag 0x400), else nothing.
bool Member(const rxbPropAccessor &o, const char16_t *name, RXS::tRXSVariant &out) { return o.Probe(name, nullptr, out); }

// The field is assigned only after a successful probe, which lets a partial snapshot change just
// the members it carries.
void ReadFloat(const rxbPropAccessor &o, const char16_t *name, float &field) {
  RXS::tRXSVariant v;
  if (Member(o, name, v)) field = float(v.AsReal());
}
void ReadInt32(const rxbPropAccessor &o, const char16_t *name, int32_t &field) {
  RXS::tRXSVariant v;
  if (Member(o, name, v)) field = VariantToInt32(v);
}

template <typename Control>
void RestorePathControl(Control &c, const rxbPropAccessor &o) {
  ReadInt32(o, u"phase", c.phase);
  ReadFloat(o, u"frame", c.frame);
  ReadFloat(o, u"v", c.direction);
  ReadFloat(o, u"target", c.target);
  ReadFloat(o, u"length", c.length);
  ReadFloat(o, u"lengthDone", c.lengthDone);
  ReadFloat(o, u"exponent", c.exponent);
  ReadFloat(o, u"speed", c.speed);
  RXS::tRXSVariant rq;
  // The queue is replaced, not merged. An "rq" member with no elements therefore empties it, while
  // a missing member leaves the present queue alone.
  if (Member(o, u"rq", rq)) {
    rxbPropAccessor list(rq);
    c.segments.clear();
    const int32_t n = list.ReadCount();
    for (int32_t i = 0; i < n; ++i) {
      rxbPropAccessor seg(list.ReadAt(i));
      c.segments.emplace_back(float(seg.ReadReal(u"p0", 0, nullptr)), float(seg.ReadReal(u"p1", 0, nullptr)));
    }
  }
}

// Each element of an Array member, an object, with the first entry of `list` of its label.
template <typename List, typename Restore>
void RestoreList(const rxbPropAccessor &snapshot, const char16_t *key, List &list, Restore restore) {
  RXS::tRXSVariant value;
  if (!Member(snapshot, key, value)) return;
  rxbPropAccessor array(value);
  const int32_t n = array.ReadCount();
  for (int32_t i = 0; i < n; ++i) {
    rxbPropAccessor element(array.ReadAt(i));
    const std::u16string label = element.Read(u"label", 0, nullptr).AsStringValue().ToU16();
    for (auto &entry : list)
      if (entry.label == label) {
        restore(entry, element);
        break;
      }
  }
}

}  // namespace

// The three arrays hold count() numbers each and are written even when the tween is idle, because
// the current value is still needed then. Only tick, speed and exponent fall back to 0, 0 and 1 at
// phase 0.
RXS::tRXSVariant SaveTweenState(const MimicTween &t) {
  RXS::tRXSVariant d = MakeDictionary();
  rxbPropAccessor da(d);
  const bool idle = t.phase == 0;
  Int(da, u"phase", t.phase);
  Real(da, u"tick", idle ? 0.0f : t.tick);
  Real(da, u"speed", idle ? 0.0f : t.speed);
  Real(da, u"exponent", idle ? 1.0f : t.exponent);
  SetMember(da, u"frame", RealArray(t.frame, t.count()));
  SetMember(da, u"prev", RealArray(t.prev, t.count()));
  SetMember(da, u"target", RealArray(t.target, t.count()));
  return d;
}

void RestoreTweenState(MimicTween &t, const RXS::tRXSVariant &value) {
  // A value that is no object, or a null object, leaves the tween untouched. Callers can thus pass
  // on whatever the member held without testing it first.
  if (value.Type() != RXS::tRXSVariant::kObject || !value.Object()) return;
  rxbPropAccessor o(value);
  ReadInt32(o, u"phase", t.phase);
  ReadFloat(o, u"tick", t.tick);
  ReadFloat(o, u"speed", t.speed);
  ReadFloat(o, u"exponent", t.exponent);
  const struct {
    const char16_t *name;
    std::array<float, 4> *field;
  } arrays[] = {{u"frame", &t.frame}, {u"prev", &t.prev}, {u"target", &t.target}};
  for (const auto &a : arrays) {
    RXS::tRXSVariant v;
    if (!Member(o, a.name, v)) continue;
    rxbPropAccessor list(v);
    // The tween's own width bounds the loop, not the length of the stored list, so extra elements
    // in the snapshot cannot write past the array.
    for (int32_t i = 0; i < t.count(); ++i) (*a.field)[size_t(i)] = float(list.ReadAt(i).AsReal());
  }
}

RXS::tRXSVariant MimicController::SaveState() {
  // The force flag is needed because a delta of 0 would otherwise return at once. This pass
  // applies keys due at exactly the current time and drops timelines that have ended, so it must
  // come before playingLabels is saved.
  AdvanceTimelines(true, 0.0);
  // A step of 0 lets no time pass but still hands back each control's output, which is then
  // published under its label.
  for (auto &e : eyeList) {
    float out = 0.0f;
    e.control->Update(0.0f, &out);
    variables[e.label] = out;
  }
  for (auto &e : eyebrowList) {
    float out = 0.0f;
    e.control->Update(0.0f, &out);
    variables[e.label] = out;
  }
  // A mouth control has two outputs: the frame goes to the label's variable and the second value
  // to the talk label's variable.
  for (auto &e : mouthList) {
    float frame = 0.0f, value = 0.0f;
    e.control->Update(0.0f, &frame, &value);
    variables[e.label] = frame;
    variables[e.talkLabel] = value;
  }
  for (auto &e : selectorList) {
    float out = 0.0f;
    e.control->Update(0.0f, &out);
    variables[e.label] = out;
  }
  for (auto &e : transitionList) {
    float out = 0.0f;
    e.tween->Update(0.0f, &out);
    variables[e.label] = out;
  }
  ApplyBaseControls(0.0f);

  RXS::tRXSVariant snapshot = MakeDictionary();
  rxbPropAccessor s(snapshot);

  RXS::tRXSVariant timelineArray = MakeArray();
  // The array follows the playing order, and RestoreState starts the timelines in array order.
  for (const auto &label : playingLabels) {
    auto it = timelines.find(label);
    if (it == timelines.end()) continue;
    const MimicTimeline &t = it->second;
    RXS::tRXSVariant d = MakeDictionary();
    rxbPropAccessor da(d);
    Text(da, u"label", label);
    Int(da, u"flags", int64_t(t.flags));
    Real(da, u"curTime", t.currentTime);
    // A one-value tween stands in when the timeline has no blend tween, so "blendRatioCtrl" is
    // present in each saved timeline.
    MimicTween idle(1);
    SetMember(da, u"blendRatioCtrl", SaveTweenState(t.blendTween ? *t.blendTween : idle));
    Real(da, u"stopWhenBlendDone", t.stopWhenBlendDone);
    AppendToArray(timelineArray, d);
  }
  SetMember(s, u"timeline", timelineArray);

  RXS::tRXSVariant eyes = MakeArray();
  for (const auto &e : eyeList) AppendToArray(eyes, SavePathControl(e.label, *e.control));
  SetMember(s, u"eye", eyes);
  RXS::tRXSVariant brows = MakeArray();
  for (const auto &e : eyebrowList) AppendToArray(brows, SavePathControl(e.label, *e.control));
  SetMember(s, u"eyebrow", brows);

  RXS::tRXSVariant mouths = MakeArray();
  for (const auto &e : mouthList) {
    const MimicMouthControl &m = *e.control;
    const bool idle = m.phase == 0;
    RXS::tRXSVariant d = MakeDictionary();
    rxbPropAccessor da(d);
    Text(da, u"label", e.label);
    Int(da, u"phase", m.phase);
    Int(da, u"mouth", m.beginFrame);
    Real(da, u"frame", m.value);
    // With no movement under way the start is written as the current value, so an old starting
    // point is not carried along. The target is written unchanged.
    Real(da, u"prev", idle ? m.value : m.start);
    Real(da, u"target", m.target);
    Real(da, u"tick", idle ? 0.0f : m.tick);
    Real(da, u"exponent", idle ? 1.0f : m.exponent);
    Real(da, u"speed", idle ? 0.0f : m.speed);
    AppendToArray(mouths, d);
  }
  SetMember(s, u"mouth", mouths);

  RXS::tRXSVariant transitions = MakeArray();
  for (const auto &e : transitionList) {
    RXS::tRXSVariant d = SaveTweenState(*e.tween);
    // The label is added beside the tween's own members, which gives RestoreList something to
    // match while RestoreTweenState can still read the same object.
    Text(rxbPropAccessor(d), u"label", e.label);
    AppendToArray(transitions, d);
  }
  SetMember(s, u"transition", transitions);

  RXS::tRXSVariant selectors = MakeArray();
  for (const auto &e : selectorList) {
    const MimicSelectorControl &c = *e.control;
    const bool idle = c.phase == 0;
    RXS::tRXSVariant d = MakeDictionary();
    rxbPropAccessor da(d);
    Text(da, u"label", e.label);
    Int(da, u"value", c.selected);
    Int(da, u"phase", c.phase);
    Real(da, u"speed", idle ? 0.0f : c.speed);
    Real(da, u"tick", idle ? 0.0f : c.tick);
    AppendToArray(selectors, d);
  }
  SetMember(s, u"selector", selectors);

  RXS::tRXSVariant base = MakeDictionary();
  {
    rxbPropAccessor b(base);
    SetMember(b, u"coord", SaveTweenState(*coordTween));
    SetMember(b, u"scale", SaveTweenState(*scaleTween));
    SetMember(b, u"color", SaveTweenState(*colorTween));
    // The rotation holds a single angle, so frame, prev and target are plain numbers here and not
    // arrays as in SaveTweenState. When idle, all three carry the current angle: at angle 90 the
    // snapshot holds 90, 90 and 90.
    const MimicAngleTween &r = *rotateTween;
    const bool idle = r.phase == 0;
    RXS::tRXSVariant rot = MakeDictionary();
    rxbPropAccessor ra(rot);
    Int(ra, u"phase", r.phase);
    Real(ra, u"tick", idle ? 0.0f : r.tick);
    Real(ra, u"speed", idle ? 0.0f : r.speed);
    Real(ra, u"exponent", idle ? 1.0f : r.exponent);
    Real(ra, u"frame", r.angle);
    Real(ra, u"prev", idle ? r.angle : r.start);
    Real(ra, u"target", idle ? r.angle : r.target);
    SetMember(b, u"rotate", rot);
  }
  SetMember(s, u"base", base);

  RXS::tRXSVariant forces = MakeDictionary();
  {
    rxbPropAccessor f(forces);
    SetMember(f, u"bust", SaveTweenState(*bustForce));
    SetMember(f, u"hair", SaveTweenState(*hairForce));
    SetMember(f, u"parts", SaveTweenState(*partsForce));
  }
  SetMember(s, u"outerforce", forces);
  return snapshot;
}

void MimicController::RestoreState(const RXS::tRXSVariant &snapshot) {
  rxbPropAccessor s(snapshot);

  // This call comes before the test for the "timeline" member, so it takes effect even if the
  // snapshot has none.
  StopTimeline(u"");
  RXS::tRXSVariant timelineValue;
  // The value must be an object that is really an array; anything else skips the timelines, and
  // the restore goes on with the controls.
  if (Member(s, u"timeline", timelineValue) && timelineValue.Type() == RXS::tRXSVariant::kObject &&
      RXS::GetArrayNI(timelineValue.Object())) {
    rxbPropAccessor array(timelineValue);
    const int32_t n = array.ReadCount();
    for (int32_t i = 0; i < n; ++i) {
      rxbPropAccessor element(array.ReadAt(i));
      const std::u16string label = element.Read(u"label", 0, nullptr).AsStringValue().ToU16();
      auto it = timelines.find(label);
      // Testing here skips a label the controller does not know without the log message
      // PlayTimeline would write.
      if (it == timelines.end()) continue;
      const uint32_t flags = uint32_t(VariantToInt32(element.Read(u"flags", 0, nullptr)));
      const double curTime = element.ReadReal(u"curTime", 0, nullptr);
      PlayTimeline(label, flags);
      MimicTimeline &t = it->second;
      // PlayTimeline has just loaded the tracks if needed, set the flags and sought to time 0.
      // Advancing from there runs through the keys up to and including curTime, which brings the
      // key indexes to their place. The blend fields follow last, since a first load resets
      // stopWhenBlendDone and creates the blend tween that is filled in here.
      AdvanceTimelineTo(t, true, curTime);
      RXS::tRXSVariant v;
      if (Member(element, u"stopWhenBlendDone", v)) t.stopWhenBlendDone = v.AsReal();
      if (Member(element, u"blendRatioCtrl", v) && t.blendTween) RestoreTweenState(*t.blendTween, v);
    }
  }

  // The controls come after the timelines because the replay above may call SetVariable. Whatever
  // that changes in a control is then overwritten by the saved fields.
  RestoreList(s, u"eye", eyeList, [](MimicEyeEntry &e, const rxbPropAccessor &o) { RestorePathControl(*e.control, o); });
  RestoreList(s, u"eyebrow", eyebrowList,
              [](MimicEyebrowEntry &e, const rxbPropAccessor &o) { RestorePathControl(*e.control, o); });
  RestoreList(s, u"mouth", mouthList, [](MimicMouthEntry &e, const rxbPropAccessor &o) {
    MimicMouthControl &m = *e.control;
    ReadInt32(o, u"phase", m.phase);
    ReadInt32(o, u"mouth", m.beginFrame);
    ReadFloat(o, u"frame", m.value);
    ReadFloat(o, u"prev", m.start);
    ReadFloat(o, u"target", m.target);
    ReadFloat(o, u"tick", m.tick);
    ReadFloat(o, u"exponent", m.exponent);
    ReadFloat(o, u"speed", m.speed);
  });
  RestoreList(s, u"transition", transitionList, [](MimicTransitionEntry &e, const rxbPropAccessor &o) {
    RXS::tRXSVariant v;
    // RestoreTweenState takes a variant, so the element's object is wrapped in one again. A null
    // object is caught by the check there.
    v.SetObject(o.object(), o.object());
    RestoreTweenState(*e.tween, v);
  });
  RestoreList(s, u"selector", selectorList, [](MimicSelectorEntry &e, const rxbPropAccessor &o) {
    MimicSelectorControl &c = *e.control;
    ReadInt32(o, u"value", c.selected);
    ReadInt32(o, u"phase", c.phase);
    ReadFloat(o, u"speed", c.speed);
    ReadFloat(o, u"tick", c.tick);
  });

  RXS::tRXSVariant baseValue;
  // Each tween is restored on its own, so a base that lacks one member still restores the others.
  // The rotation is read field by field to match its plain numbers.
  if (Member(s, u"base", baseValue)) {
    rxbPropAccessor b(baseValue);
    RXS::tRXSVariant v;
    if (Member(b, u"coord", v)) RestoreTweenState(*coordTween, v);
    if (Member(b, u"scale", v)) RestoreTweenState(*scaleTween, v);
    if (Member(b, u"color", v)) RestoreTweenState(*colorTween, v);
    if (Member(b, u"rotate", v)) {
      rxbPropAccessor r(v);
      MimicAngleTween &a = *rotateTween;
      ReadInt32(r, u"phase", a.phase);
      ReadFloat(r, u"tick", a.tick);
      ReadFloat(r, u"speed", a.speed);
      ReadFloat(r, u"exponent", a.exponent);
      ReadFloat(r, u"frame", a.angle);
      ReadFloat(r, u"prev", a.start);
      ReadFloat(r, u"target", a.target);
    }
  }
  RXS::tRXSVariant forceValue;
  if (Member(s, u"outerforce", forceValue) && forceValue.Type() == RXS::tRXSVariant::kObject) {
    rxbPropAccessor f(forceValue);
    RXS::tRXSVariant v;
    if (Member(f, u"bust", v)) RestoreTweenState(*bustForce, v);
    if (Member(f, u"hair", v)) RestoreTweenState(*hairForce, v);
    if (Member(f, u"parts", v)) RestoreTweenState(*partsForce, v);
  }
}

}  // namespace motion
