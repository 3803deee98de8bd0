/*
 * Runs one frame of the controller. Update advances the timelines, cuts the delta into sub-steps
 * in which the controls write their values into the shared variables table, and then hands that
 * table to the player with timeline contributions and mirroring added. Clamped pairs are computed
 * afterwards and overwrite what the first pass set. Only when the player has progressed are the
 * layer positions read for the bust and hair physics. The physics results go back into the table,
 * so they reach the player in the next Update.
 */
#include <algorithm>
#include <cmath>

#include "motion/controllers/mimic_controller.h"
#include "motion/controllers/mimic_convert.h"
#include "motion/player/rxb_prop_accessor.h"

namespace motion {

namespace {

void StoreVariable(std::unordered_map<std::u16string, double> &table, const std::u16string &name, float value) {
  table[name] = double(value);
}

// NaN fails the comparison and infinity the finite test, so a segment that passes can be used as a
// divisor.
bool UsableSegment(const MimicLoopController::Segment &s) { return s.length > 0.0f && std::isfinite(s.length); }

// Advances a loop by s; false when it has no usable segment (its variable is then left alone).
bool StepLoop(MimicLoopController &loop, float s, float &out) {
  float cycle = 0.0f;
  for (const auto &seg : loop.segments)
    if (UsableSegment(seg)) cycle += seg.length;
  // Past this return at least one segment is usable, which is what lets the two searches for a
  // usable segment below end.
  if (!(cycle > 0.0f) || !std::isfinite(cycle)) return false;
  const int32_t n = int32_t(loop.segments.size());
  // An index outside the list, as after the list became shorter, starts again at 0.
  if (loop.index < 0 || loop.index >= n) loop.index = 0;
  while (!UsableSegment(loop.segments[size_t(loop.index)])) loop.index = (loop.index + 1) % n;
  loop.time = loop.time + s;
  // Whole cycles come back to the same segment: only the remainder walks, at most one turn.
  if (loop.time >= cycle) loop.time = std::fmod(loop.time, cycle);
  // Carries the surplus into the following segments. With lengths 10 and 20, index 0 and time 25,
  // the loop moves to index 1 with time 15. The guard bounds the walk should rounding leave a time
  // that never drops below the length.
  for (int32_t guard = 0; guard <= n && loop.time >= loop.segments[size_t(loop.index)].length; ++guard) {
    loop.time = loop.time - loop.segments[size_t(loop.index)].length;
    do loop.index = (loop.index + 1) % n;
    while (!UsableSegment(loop.segments[size_t(loop.index)]));
  }
  const auto &seg = loop.segments[size_t(loop.index)];
  // Linear blend over the segment: at time 15 of 20, r is 0.75, and a segment from 0 to 4 gives 3.
  const float r = loop.time / seg.length;
  out = r * seg.to + (1.0f - r) * seg.from;
  return true;
}

// Brings the pair to -1..1 over the range, pulls the corners in towards the unit circle and maps
// back. With a range of -30 to 30, the corner (30, 30) becomes (1, 1), then about (0.707, 0.707),
// and returns as about (21.2, 21.2) for both types.
void MapClamp(const MimicClampEntry &c, double &lr, double &ud) {
  const double range = c.max - c.min;
  // An empty or unbounded range has nothing to normalise by.
  if (range == 0.0 || !std::isfinite(range)) return;
  double x = 2.0 * (lr - c.min) / range - 1.0;
  double y = 2.0 * (ud - c.min) / range - 1.0;
  // A point on an axis skips the shaping, which also keeps x / y and sin(d) / d below from
  // dividing by zero.
  if (x != 0.0 && y != 0.0) {
    if (c.type == 0) {
      // h is the smaller coordinate over the larger: 0 near an axis, 1 on the diagonal. Dividing
      // by n puts the edge of the square on the unit circle.
      double h = std::fabs(x / y);
      if (h > 1.0) h = 1.0 / h;
      const double n = std::sqrt(h * h + 1.0);
      x /= n;
      y /= n;
      const double d = std::sqrt(x * x + y * y);
      // Pushes inner points outwards again, fully on the diagonal and hardly near an axis. For
      // (0.5, 0.5), d is 0.5 and f about 1.414, so the point stays at (0.5, 0.5); at d = 1 the
      // factor is 1 and the rim stays put.
      const double f = (std::sin(d * 1.57079633) / d - 1.0) * (1.0 - std::cos(h * 1.57079633)) + 1.0;
      x *= f;
      y *= f;
    } else if (c.type == 1) {
      // Points inside the disc stay as they are; those outside move to the rim in the same
      // direction.
      if (std::sqrt(x * x + y * y) > 1.0) {
        const double theta = std::atan2(y, x);
        x = std::cos(theta);
        y = std::sin(theta);
      }
    }
  }
  lr = (x + 1.0) * range * 0.5 + c.min;
  ud = (y + 1.0) * range * 0.5 + c.min;
}

}  // namespace

// Each answer is remembered in one of two sets, and those are asked first. A change to
// mirrorPatterns therefore reaches a name already looked up only once both sets are cleared.
bool MimicController::IsMirrored(const std::u16string &name) {
  if (mirroredNames.count(name)) return true;
  if (plainNames.count(name)) return false;
  bool mirrored = false;
  for (const auto &fragment : mirrorPatterns) {
    if (fragment.empty()) continue;
    const size_t at = name.find(fragment);
    // The fragment has to be preceded by something: a first match at position 0 does not count.
    if (at != std::u16string::npos && at > 0) {
      mirrored = true;
      break;
    }
  }
  (mirrored ? mirroredNames : plainNames).insert(name);
  return mirrored;
}

// The order of the lists matters when two entries share a label: the later write replaces the
// earlier one in the table.
void MimicController::RunSubstep(float s) {
  for (auto &e : eyeList) {
    float out = 0.0f;
    e.control->Update(s, &out);
    StoreVariable(variables, e.label, out);
  }
  for (auto &e : eyebrowList) {
    float out = 0.0f;
    e.control->Update(s, &out);
    StoreVariable(variables, e.label, out);
  }
  for (auto &e : mouthList) {
    float frame = 0.0f, value = 0.0f;
    e.control->Update(s, &frame, &value);
    StoreVariable(variables, e.label, frame);
    StoreVariable(variables, e.talkLabel, value);
  }
  for (auto &e : selectorList) {
    float out = 0.0f;
    e.control->Update(s, &out);
    StoreVariable(variables, e.label, out);
  }
  for (auto &e : transitionList) {
    float out = 0.0f;
    e.tween->Update(s, &out);
    StoreVariable(variables, e.label, out);
  }
  for (auto &e : loopList) {
    float out = 0.0f;
    if (StepLoop(*e.control, s, out)) StoreVariable(variables, e.label, out);
  }
  ApplyBaseControls(s);
}

// Feeds position, colour, scale and rotation from their tweens to the player. The changed flag is
// raised only when a state value really differs, so a resting tween does not mark the state.
void MimicController::ApplyBaseControls(float s) {
  Player::State &st = player->state;
  float xy[2];
  coordTween->Update(s, xy);
  if (st.x != double(xy[0]) || st.y != double(xy[1])) {
    st.x = xy[0];
    st.y = xy[1];
    st.changed = 1;
  }
  float rgba[4];
  colorTween->Update(s, rgba);
  const uint32_t r = uint32_t(FloatToInt32(rgba[0])), g = uint32_t(FloatToInt32(rgba[1]));
  const uint32_t b = uint32_t(FloatToInt32(rgba[2])), a = uint32_t(FloatToInt32(rgba[3]));
  // Packs as alpha, red, green, blue from the top byte down: 255, 128, 0 with alpha 255 gives
  // 0xFFFF8000. The masks make a channel above 255 wrap instead of spilling into its neighbour.
  player->color = (a << 24) | ((r << 16) & 0xFFFFFFu) | ((g << 8) & 0xFFFFu) | (b & 0xFFu);
  float k = 1.0f;
  scaleTween->Update(s, &k);
  // ReadLayerPosition uses the inverse of this product to take the scale out of layer coordinates.
  const double product = metadataScale * double(k);
  // No scale (or one of no number) would make every layer position NaN.
  inverseScale = product != 0.0 && std::isfinite(product) ? 1.0 / product : 1.0;
  if (st.scaleX != double(k) || st.scaleY != double(k)) {
    st.scaleX = k;
    st.scaleY = k;
    st.changed = 1;
  }
  const float angle = rotateTween->Update(s);
  double degrees = double(angle) * 57.29577951307874;
  if (player->ownRotationMode) {
    if (!std::isfinite(degrees)) degrees = 0.0;
    // Far angles are reduced first so that the two loops below take only a few turns: 1500 becomes
    // 60 here, while -90 becomes 270 in the loop.
    if (degrees >= 360.0 * 4 || degrees <= -360.0 * 4) degrees = std::fmod(degrees, 360.0);
    while (degrees < 0.0) degrees += 360.0;
    while (degrees >= 360.0) degrees -= 360.0;
    player->rotation = degrees;
    player->applyRotation(2);
  } else if (st.rotation != degrees) {
    st.rotation = degrees;
    st.changed = 1;
  }
}

void MimicController::Update(double delta) {
  // A delta of no number would stall every clock of the record for good.
  if (!std::isfinite(delta)) delta = 0.0;
  AdvanceTimelines(false, delta);
  // A raised dirty flag forces one pass even with a delta of 0, so the controls' values still get
  // into the table.
  if (delta > 0.0 || dirty) {
    double r = delta;
    do {
      // Sub-steps are at most 1.1 long: a delta of 2.5 runs as 1.1, 1.1 and about 0.3.
      const double step = std::min(1.1, r);
      // Cleared before the sub-step, so that a flag raised during it causes another pass.
      dirty = false;
      RunSubstep(float(step));
      r = r - step;
    } while (r > 0.0 || dirty);
  }
  for (const auto &[name, stored] : variables) {
    // Contributions and the mirrored sign go into this copy; applied to the table itself they
    // would add up from frame to frame.
    double v = stored;
    AddTimelineContributions(name, v);
    if (mirror && IsMirrored(name)) v = -v;
    player->setVariable(name, 0, v);
  }
  // Starts again from the raw table values, a missing name counting as 0. The sign is flipped
  // after the clamp, so a range that is not symmetric about 0 applies to the unmirrored value.
  for (const auto &c : clampList) {
    auto lrIt = variables.find(c.lrName);
    auto udIt = variables.find(c.udName);
    double lr = lrIt == variables.end() ? 0.0 : lrIt->second;
    double ud = udIt == variables.end() ? 0.0 : udIt->second;
    AddTimelineContributions(c.lrName, lr);
    AddTimelineContributions(c.udName, ud);
    MapClamp(c, lr, ud);
    if (mirror && IsMirrored(c.lrName)) lr = -lr;
    player->setVariable(c.lrName, 0, lr);
    player->setVariable(c.udName, 0, ud);
  }
  player->setFrameEventReceiver(nullptr);
  player->progress(delta);
  player->updateLayers();
  player->calcBounds();
  player->dispatchFrameEvents(player->frameEventReceiver());
  player->setFrameEventReceiver(nullptr);
  // Comes after the player's progress because the physics reads layer positions from it. A delta
  // of 0 leaves the forces and the physics untouched.
  if (delta != 0.0) {
    const float d = float(delta);
    float bf[2], hf[2], pf[2];
    bustForce->Update(d, bf);
    hairForce->Update(d, hf);
    partsForce->Update(d, pf);
    UpdateBustPhysics(d, bf[0], bf[1]);
    UpdateHairPhysics(hf[0], hf[1], hairList, hairWeight, d);
    UpdateHairPhysics(pf[0], pf[1], partsList, partsWeight, d);
  }
}

// Leaves both outputs as they were on every early return. The callers preset them with the
// previous position, so an entry whose layer can't be read stands still instead of jumping to 0.
void MimicController::ReadLayerPosition(const std::u16string &layer, float &first, float &second) {
  const RXS::tRXSVariant value = player->findLayer(layer);
  if (value.Type() != RXS::tRXSVariant::kObject || !value.Object()) return;
  rxbPropAccessor layerObject(value.Object());
  RXS::tRXSVariant shape;
  if (layerObject.object()->PropGet(0, u"shape", nullptr, &shape, layerObject.object()) < 0) return;
  if (shape.Type() != RXS::tRXSVariant::kObject || !shape.Object()) return;
  rxbPropAccessor s(shape.Object());
  if (s.ReadInt(u"type", 0, nullptr) != 0) return;
  const double x = s.ReadReal(u"x", 0, nullptr);
  const double y = s.ReadReal(u"y", 0, nullptr);
  const double cx = player->state.x, cy = player->state.y, k = inverseScale;
  // Scales the distance from the player's position: with cx = 100, x = 300 and k = 0.5 the result
  // is 200.
  first = float((x - cx) * k + cx);
  second = float((y - cy) * k + cy);
}

void MimicController::UpdateBustPhysics(float delta, float forceX, float forceY) {
  const float weight = float(physicsWeight);
  for (auto &e : bustList) {
    float x = e.prevX, y = e.prevY;
    ReadLayerPosition(e.baseLayer, x, y);
    const float angle = float(player->currentAngle() * 0.017453292519943986);
    float lr = 0.0f, ud = 0.0f;
    bool stepped = false;
    // The first step has no previous position to interpolate from, so it takes the whole delta at
    // the current one.
    if (e.firstStep) {
      e.firstStep = false;
      e.physics->Step(x, y, forceX, forceY, delta, weight, angle, lr, ud);
      stepped = true;
    } else if (delta - 0.0001f > 0.0f && std::isfinite(delta)) {
      float m = 0.0f;
      do {
        const float h = std::min(delta - m, 1.1f);
        m = m + h;
        const float t = m / delta;
        // The base moves evenly across the sub-steps: from 10 to 20 with a delta of 2.2 it is at
        // 15, then at 20. The margin of 0.0001 in the loop condition avoids an extra step for a
        // rounding remainder.
        e.physics->Step((1.0f - t) * e.prevX + t * x, (1.0f - t) * e.prevY + t * y, forceX, forceY, h, weight, angle,
                        lr, ud);
      } while (m < delta - 0.0001f);
      stepped = true;
    }
    e.prevX = x;
    e.prevY = y;
    // Without a step there is nothing new to write: the outputs keep their values.
    if (stepped) {
      StoreVariable(variables, e.lrName, lr);
      StoreVariable(variables, e.udName, ud);
    }
  }
}

// Serves both the hair and the parts list, with sub-steps as in UpdateBustPhysics.
void MimicController::UpdateHairPhysics(float forceX, float forceY, std::deque<MimicHairEntry> &list, double w,
                                        float delta) {
  const float weight = float(w);
  for (auto &e : list) {
    MimicHairPhysics &p = *e.physics;
    float x = e.prevX, y = e.prevY;
    ReadLayerPosition(e.baseLayer, x, y);
    const float angle = float(player->currentAngle() * 0.017453292519943986);
    // A joint other than 0 or 1 gives no vertical output: the variable gets 0.
    float lr0 = 0.0f, lr1 = 0.0f, ud = 0.0f;
    // Adds a swing whose strength grows while ud is beyond 28 either way and fades otherwise,
    // taking 32 time units between 0 and 1. The two joints get it with opposite signs.
    auto bend = [&](float h) {
      if (std::fabs(ud) <= 28.0f)
        p.bendLevel = std::max(p.bendLevel - h * 0.03125f, 0.0f);
      else
        p.bendLevel = std::min(p.bendLevel + h * 0.03125f, 1.0f);
      p.bendPhase = fmodf(p.bendSpeed * p.bendLevel * h + p.bendPhase, 6.2831855f);
      const float c = sinf(p.bendPhase) * p.bendLevel * p.bendVolume;
      lr1 += c;
      lr0 -= c;
    };
    bool stepped = false;
    if (e.firstStep) {
      e.firstStep = false;
      p.Step(x, y, forceX, forceY, delta, weight, angle, lr0, lr1, ud);
      bend(delta);
      stepped = true;
    } else if (delta - 0.0001f > 0.0f && std::isfinite(delta)) {
      float m = 0.0f;
      do {
        const float h = std::min(delta - m, 1.1f);
        m = m + h;
        const float t = m / delta;
        p.Step((1.0f - t) * e.prevX + t * x, (1.0f - t) * e.prevY + t * y, forceX, forceY, h, weight, angle, lr0, lr1,
               ud);
        // Has to follow Step, which sets ud and overwrites lr0 and lr1; the swing therefore does
        // not pile up over the sub-steps.
        bend(h);
      } while (m < delta - 0.0001f);
      stepped = true;
    }
    e.prevX = x;
    e.prevY = y;
    if (stepped) {
      // The second joint goes to lrName and the first to lrmName.
      StoreVariable(variables, e.lrName, lr1);
      StoreVariable(variables, e.lrmName, lr0);
      StoreVariable(variables, e.udName, ud);
    }
  }
}

}  // namespace motion
