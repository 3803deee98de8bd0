/*
 * Fills a controller record from metadata. SetupFromMetadata empties the old lists and bindings,
 * settles the player and the base tweens, works out the scale, and then reads the sections one
 * after another. The readers follow one pattern: skip disabled elements, fill an entry, append it
 * to its list and bind its names to the new index. The order of sections matters where one refers
 * to another, as selectors do to transitions.
 */
#include <cmath>

#include "motion/controllers/mimic_controller.h"
#include "motion/player/rxb_prop_accessor.h"

namespace motion {

namespace {

std::u16string Text(const RXS::tRXSVariant &v) { return v.AsStringValue().ToU16(); }
std::u16string TextMember(const rxbPropAccessor &o, const char16_t *name) { return Text(o.Read(name, 0, nullptr)); }
float FloatMember(const rxbPropAccessor &o, const char16_t *name) { return float(o.ReadReal(name, 0, nullptr)); }

}  // namespace

void ReadPoint(const RXS::tRXSVariant &value, MimicPoint &point) {
  rxbPropAccessor p(value);
  point.x = FloatMember(p, u"x");
  point.y = FloatMember(p, u"y");
  point.z = FloatMember(p, u"z");
}

// A name holds one binding, so when two entries use the same name the one read later receives its
// values.
void MimicController::Bind(const std::u16string &name, int32_t type, size_t index) {
  bindings[name] = {type, int32_t(index)};
}

void MimicController::SetupFromMetadata(const RXS::tRXSVariant &metadata) {
  // Bindings are indices into the lists below, so they have to go together with them. The
  // variables map is left alone: values set for unbound names outlive a new set-up.
  bindings.clear();
  bustList.clear();
  hairList.clear();
  partsList.clear();
  eyeList.clear();
  eyebrowList.clear();
  mouthList.clear();
  clampList.clear();
  transitionList.clear();
  selectorList.clear();
  loopList.clear();
  mirrorPatterns.clear();
  mirroredNames.clear();
  plainNames.clear();
  timelines.clear();
  playingLabels.clear();
  instantVariables.clear();

  rxbPropAccessor meta(metadata);

  mirror = meta.ReadBool(u"mirror", 0, nullptr);
  // A player without nodes has no root to flip, and front() on an empty list is undefined.
  if (!player->nodes.empty()) {
    Player::Node &root = player->nodes.front();
    // The comparison has to come before flipX is overwritten, and only a real difference marks the
    // root as changed.
    if (root.flipX != mirror) root.changed = true;
    root.flipX = mirror;
  }
  // The controller lists are empty by now, so what is left to end here is the outer forces and the
  // base tweens. It has to come before the scale is read below, so that the value is the final one
  // and not one in mid-change.
  FinishTransitions();
  player->setFrameEventReceiver(nullptr);
  player->progress(0.0);
  player->updateLayers();
  player->calcBounds();
  player->dispatchFrameEvents(player->frameEventReceiver());

  metadataScale = meta.ReadReal(u"scale", 0, nullptr);
  // A step of 0 asks the tween for its value without giving it time. A tween value of 1 and a
  // metadata scale of 0.5 give an inverseScale of 2. SetScale does not work inverseScale out
  // again.
  float current = 1.0f;
  scaleTween->Update(0.0f, &current);
  const double product = double(current) * metadataScale;
  // An absent or zero scale would make every layer position NaN.
  inverseScale = product != 0.0 && std::isfinite(product) ? 1.0 / product : 1.0;

  // Nothing from this list is kept. The pass only makes the conversions happen, so a value that
  // cannot be converted ends the set-up here, before the controllers are read.
  RXS::tRXSVariant variableList;
  if (meta.Probe(u"variableList", nullptr, variableList)) {
    rxbPropAccessor list(variableList);
    const int32_t n = list.ReadCount();
    for (int32_t i = 0; i < n; ++i) {
      rxbPropAccessor element(list.ReadAt(i));
      (void)TextMember(element, u"label");
      rxbPropAccessor frames(element.Read(u"frameList", 0, nullptr));
      const int32_t m = frames.ReadCount();
      for (int32_t k = 0; k < m; ++k) {
        rxbPropAccessor frame(frames.ReadAt(k));
        (void)frame.ReadReal(u"frame", 0, nullptr);
      }
    }
  }

  ReadBustControls(meta.Read(u"bustControl", 0, nullptr));
  // Hair and parts share one reader. The type passed must belong to the list passed, since the
  // bindings made inside combine that type with an index into that list.
  ReadHairControls(hairList, meta.Read(u"hairControl", 0, nullptr), MimicVariableBinding::kHair);
  ReadHairControls(partsList, meta.Read(u"partsControl", 0, nullptr), MimicVariableBinding::kParts);
  ReadFaceControls(meta);
  ReadOtherControls(meta);

  {
    rxbPropAccessor mirrorControl(meta.Read(u"mirrorControl", 0, nullptr));
    rxbPropAccessor patterns(mirrorControl.Read(u"variableMatchList", 0, nullptr));
    const int32_t n = patterns.ReadCount();
    for (int32_t i = 0; i < n; ++i) mirrorPatterns.push_back(Text(patterns.ReadAt(i)));
  }
  RXS::tRXSVariant instant;
  // The list is optional, and a name that appears twice in it is kept once.
  if (meta.Probe(u"instantVariableList", nullptr, instant)) {
    rxbPropAccessor list(instant);
    const int32_t n = list.ReadCount();
    for (int32_t i = 0; i < n; ++i) instantVariables.insert(Text(list.ReadAt(i)));
  }
  {
    rxbPropAccessor list(meta.Read(u"timelineControl", 0, nullptr));
    const int32_t n = list.ReadCount();
    for (int32_t i = 0; i < n; ++i) {
      const RXS::tRXSVariant element = list.ReadAt(i);
      rxbPropAccessor definition(element);
      // Only the definition is stored, under its label; reading its contents is left for later. A
      // repeated label replaces the earlier definition.
      timelines[TextMember(definition, u"label")].definition = element;
    }
  }
  // Reached only when each section was read without an error.
  dirty = true;
}

void MimicController::ReadBustControls(const RXS::tRXSVariant &value) {
  rxbPropAccessor list(value);
  const int32_t n = list.ReadCount();
  for (int32_t i = 0; i < n; ++i) {
    const RXS::tRXSVariant element = list.ReadAt(i);
    rxbPropAccessor entry(element);
    // A disabled element is not appended, so indices count enabled entries and can differ from
    // positions in the metadata: if the first of three is disabled, the second gets index 0.
    if (!entry.ReadBool(u"enabled", 0, nullptr)) continue;
    rxbPropAccessor param(entry.Read(u"param", 0, nullptr));
    MimicBustEntry e;
    // ReadParam must run before the points are read, because it sets anchor, position and velocity
    // to zero.
    e.physics->ReadParam(element);
    // The first Step measures the node's distance from this anchor and keeps it from then on.
    ReadPoint(param.Read(u"op", 0, nullptr), e.physics->anchor);
    ReadPoint(param.Read(u"p", 0, nullptr), e.physics->position);
    ReadPoint(param.Read(u"pv", 0, nullptr), e.physics->velocity);
    e.physics->ofs = FloatMember(param, u"ofs");
    bustList.push_back(std::move(e));
    // e has been moved from, so the names go into the stored entry.
    MimicBustEntry &stored = bustList.back();
    stored.baseLayer = TextMember(entry, u"baseLayer");
    stored.lrName = TextMember(entry, u"var_lr");
    stored.udName = TextMember(entry, u"var_ud");
    // The index is right only after the push. Both names are bound to keep them out of the
    // variables map: SetVariable ignores values for this type, since the physics writes them.
    Bind(stored.lrName, MimicVariableBinding::kBust, bustList.size() - 1);
    Bind(stored.udName, MimicVariableBinding::kBust, bustList.size() - 1);
  }
}

void MimicController::ReadHairControls(std::deque<MimicHairEntry> &dest, const RXS::tRXSVariant &value, int32_t type) {
  rxbPropAccessor list(value);
  const int32_t n = list.ReadCount();
  for (int32_t i = 0; i < n; ++i) {
    const RXS::tRXSVariant element = list.ReadAt(i);
    rxbPropAccessor entry(element);
    if (!entry.ReadBool(u"enabled", 0, nullptr)) continue;
    rxbPropAccessor param(entry.Read(u"param", 0, nullptr));
    MimicHairEntry e;
    MimicHairPhysics &p = *e.physics;
    p.ReadParam(element);
    ReadPoint(param.Read(u"op", 0, nullptr), p.anchor);
    p.ofs = FloatMember(param, u"ofs");
    p.bendPhase = FloatMember(param, u"bendR");
    p.bendLevel = FloatMember(param, u"bendS");
    rxbPropAccessor bp(param.Read(u"bp", 0, nullptr));
    rxbPropAccessor pos(param.Read(u"p", 0, nullptr));
    rxbPropAccessor vel(param.Read(u"pv", 0, nullptr));
    // Two points are taken from each of the three arrays by position, without looking at the
    // array's count.
    for (int k = 0; k < 2; ++k) ReadPoint(bp.ReadAt(k), p.rest[k]);
    for (int k = 0; k < 2; ++k) ReadPoint(pos.ReadAt(k), p.position[k]);
    for (int k = 0; k < 2; ++k) ReadPoint(vel.ReadAt(k), p.velocity[k]);
    dest.push_back(std::move(e));
    MimicHairEntry &stored = dest.back();
    stored.baseLayer = TextMember(entry, u"baseLayer");
    stored.lrName = TextMember(entry, u"var_lr");
    stored.lrmName = TextMember(entry, u"var_lrm");
    stored.udName = TextMember(entry, u"var_ud");
    // All three names lead to the same entry, and its index counts within dest, not over hair and
    // parts together.
    Bind(stored.lrName, type, dest.size() - 1);
    Bind(stored.lrmName, type, dest.size() - 1);
    Bind(stored.udName, type, dest.size() - 1);
  }
}

void MimicController::ReadFaceControls(const rxbPropAccessor &meta) {
  {
    rxbPropAccessor list(meta.Read(u"eyeControl", 0, nullptr));
    const int32_t n = list.ReadCount();
    for (int32_t i = 0; i < n; ++i) {
      rxbPropAccessor entry(list.ReadAt(i));
      if (!entry.ReadBool(u"enabled", 0, nullptr)) continue;
      MimicEyeEntry e;
      // The control is filled before the move, and goes into the list along with its entry.
      e.control->ReadParam(entry);
      eyeList.push_back(std::move(e));
      eyeList.back().label = TextMember(entry, u"label");
      Bind(eyeList.back().label, MimicVariableBinding::kEye, eyeList.size() - 1);
    }
  }
  {
    rxbPropAccessor list(meta.Read(u"eyebrowControl", 0, nullptr));
    const int32_t n = list.ReadCount();
    for (int32_t i = 0; i < n; ++i) {
      rxbPropAccessor entry(list.ReadAt(i));
      if (!entry.ReadBool(u"enabled", 0, nullptr)) continue;
      MimicEyebrowEntry e;
      e.control->ReadParam(entry);
      eyebrowList.push_back(std::move(e));
      eyebrowList.back().label = TextMember(entry, u"label");
      Bind(eyebrowList.back().label, MimicVariableBinding::kEyebrow, eyebrowList.size() - 1);
    }
  }
  rxbPropAccessor list(meta.Read(u"mouthControl", 0, nullptr));
  const int32_t n = list.ReadCount();
  for (int32_t i = 0; i < n; ++i) {
    rxbPropAccessor entry(list.ReadAt(i));
    if (!entry.ReadBool(u"enabled", 0, nullptr)) continue;
    MimicMouthEntry e;
    e.control->ReadParam(entry);
    mouthList.push_back(std::move(e));
    MimicMouthEntry &stored = mouthList.back();
    stored.label = TextMember(entry, u"label");
    stored.talkLabel = TextMember(entry, u"talkLabel");
    // One entry answers to two names with the same type and index. SetVariable tells them apart by
    // comparing the name with label and talkLabel.
    Bind(stored.label, MimicVariableBinding::kMouth, mouthList.size() - 1);
    Bind(stored.talkLabel, MimicVariableBinding::kMouth, mouthList.size() - 1);
  }
}

// Transitions have to be read before selectors, because a selector's options look up their tweens
// in transitionList by label.
void MimicController::ReadOtherControls(const rxbPropAccessor &meta) {
  {
    rxbPropAccessor list(meta.Read(u"transitionControl", 0, nullptr));
    const int32_t n = list.ReadCount();
    for (int32_t i = 0; i < n; ++i) {
      rxbPropAccessor entry(list.ReadAt(i));
      if (!entry.ReadBool(u"enabled", 0, nullptr)) continue;
      transitionList.emplace_back();
      transitionList.back().label = TextMember(entry, u"label");
      Bind(transitionList.back().label, MimicVariableBinding::kTransition, transitionList.size() - 1);
    }
  }
  RXS::tRXSVariant selectors;
  if (meta.Probe(u"selectorControl", nullptr, selectors)) {
    rxbPropAccessor list(selectors);
    const int32_t n = list.ReadCount();
    for (int32_t i = 0; i < n; ++i) {
      rxbPropAccessor entry(list.ReadAt(i));
      // Read ahead of the enabled test, so a label that cannot be converted stops the set-up even
      // for a disabled selector.
      const std::u16string label = TextMember(entry, u"label");
      if (!entry.ReadBool(u"enabled", 0, nullptr)) continue;
      rxbPropAccessor options(entry.Read(u"optionList", 0, nullptr));
      MimicSelectorEntry e;
      const int32_t m = options.ReadCount();
      for (int32_t k = 0; k < m; ++k) {
        rxbPropAccessor option(options.ReadAt(k));
        const std::u16string optionLabel = TextMember(option, u"label");
        // Stays null when no transition has the option's label. The option is added all the same,
        // so that option numbers keep matching the positions in optionList.
        MimicTween *tween = nullptr;
        for (auto &t : transitionList)
          if (t.label == optionLabel) {
            // A plain pointer to a tween that the transition entry owns, so selectorList must not
            // be used once transitionList has been cleared or refilled.
            tween = t.tween.get();
            t.enabled = false;  // the selector drives it from now on
            break;
          }
        const float off = FloatMember(option, u"offValue");
        const float on = FloatMember(option, u"onValue");
        e.control->options.push_back({tween, off, on});
      }
      // Called once the options are all in place, so that option 0 exists when the list is not
      // empty.
      e.control->Select(0, 0.0f, 0.0f);
      e.label = label;
      e.active = true;
      selectorList.push_back(std::move(e));
      Bind(label, MimicVariableBinding::kSelector, selectorList.size() - 1);
    }
  }
  {
    rxbPropAccessor list(meta.Read(u"loopControl", 0, nullptr));
    const int32_t n = list.ReadCount();
    for (int32_t i = 0; i < n; ++i) {
      rxbPropAccessor entry(list.ReadAt(i));
      if (!entry.ReadBool(u"enabled", 0, nullptr)) continue;
      rxbPropAccessor items(entry.Read(u"transitionList", 0, nullptr));
      MimicLoopEntry e;
      const int32_t m = items.ReadCount();
      for (int32_t k = 0; k < m; ++k) {
        rxbPropAccessor item(items.ReadAt(k));
        MimicLoopController::Segment s;
        // A segment is an array read by position: [0, 1, 30] gives from 0, to 1 and length 30.
        s.from = float(item.ReadAt(0).AsReal());
        s.to = float(item.ReadAt(1).AsReal());
        s.length = float(item.ReadAt(2).AsReal());
        e.control->segments.push_back(s);
      }
      loopList.push_back(std::move(e));
      // The name comes from var_loop, the variable the loop writes, and not from a label. Binding
      // it makes SetVariable ignore values sent to that name.
      loopList.back().label = TextMember(entry, u"var_loop");
      Bind(loopList.back().label, MimicVariableBinding::kLoop, loopList.size() - 1);
    }
  }
  rxbPropAccessor list(meta.Read(u"clampControl", 0, nullptr));
  const int32_t n = list.ReadCount();
  for (int32_t i = 0; i < n; ++i) {
    rxbPropAccessor entry(list.ReadAt(i));
    if (!entry.ReadBool(u"enabled", 0, nullptr)) continue;
    // Clamps are not bound: lrName and udName are names that other controllers or plain variables
    // may hold, and binding them here would take those names away from their entries.
    clampList.emplace_back();
    MimicClampEntry &c = clampList.back();
    c.type = entry.ReadInt(u"type", 0, nullptr);
    c.lrName = TextMember(entry, u"var_lr");
    c.udName = TextMember(entry, u"var_ud");
    c.min = entry.ReadReal(u"min", 0, nullptr);
    c.max = entry.ReadReal(u"max", 0, nullptr);
  }
}

}  // namespace motion
