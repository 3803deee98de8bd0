/*
 * Moves sprite parameters and the virtual camera along Bezier curves as time passes, and saves and
 * loads that state. A caller passes milliseconds to Advance, which updates the timing fields and
 * hands a progress from 0 to 1 to the virtual ApplyProgress; the sprite action then evaluates the
 * curves its masks select and writes or adds the results to the caller's record. The setters fill
 * a curve and raise its mask bits together, since a curve without a bit has no effect. The camera
 * action keeps its own clock in OnTimer and shares only the curve type and the curve stream
 * helpers. Save and load must go through the same fields in the same order, because the stream
 * carries no field names.
 */
#include "common/movenaglx/sprite/action/mglx_sprite_action.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePlainSpriteActionBase() { return new MGLSprite::Action(); }
BSLObject *CreatePlainSpriteAction() { return new MGLSpriteAction(); }
BSLObject *CreatePlainCameraAction() { return new MGLSpriteCameraAction(); }

const MGLClassRegistration kSpriteActionBaseRegistration(MGLSprite::Action::kClassRecord);
const MGLClassRegistration kSpriteActionRegistration(MGLSpriteAction::kClassRecord);
const MGLClassRegistration kCameraActionRegistration(MGLSpriteCameraAction::kClassRecord);

constexpr double kActionThird = 0.3333333333333333;
// Indexed by Group, so the order must follow that enum. Each entry equals the number of nonzero
// bits in the group's row of kActionGroupBits.
constexpr uint32_t kActionCurveDimensions[MGLSpriteAction::groupCount] = {3, 2, 2, 1, 1, 1, 1};
// The groups' mask bits, one per coordinate.
constexpr uint32_t kActionGroupBits[MGLSpriteAction::groupCount][3] = {
    {0x1, 0x2, 0x4}, {0x10, 0x20, 0}, {0x100, 0x200, 0}, {0x1000, 0, 0}, {0x2000, 0, 0}, {0x4000, 0, 0}, {0x8000, 0, 0}};

// Rounds half away from zero and keeps the low 32 bits: the filter fields hold unsigned words
// (colours among them), so a value from 2^31 up must reach the field whole, not clamped.
// Only what no 64-bit integer holds (NaN, beyond +-2^63) is saturated first.
int32_t ActionRoundToInt(double v) {
  // std::round passes NaN through, and converting NaN to an integer is undefined.
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  int64_t whole;
  // The literal has no exact double and becomes 2^63, so >= also catches 2^63 itself, the first
  // value int64_t cannot hold.
  if (r >= 9223372036854775807.0) {
    whole = INT64_MAX;
  } else if (r <= -9223372036854775808.0) {
    whole = INT64_MIN;
  } else {
    whole = static_cast<int64_t>(r);
  }
  // Going through unsigned types reduces the value modulo 2^32: 4278190080.0 (0xFF000000) comes
  // out as -16777216, which has the same 32 bits.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
}

// Writes the point count and then count times dimension doubles. The dimension is not stored, so
// the reading curve must already have the right one.
bool WriteActionCurve(SSystem::SFileInterface *stream, const MGLSpriteCurve &curve) {
  const uint32_t n = curve.GetCount();
  if (!SpriteStream::WriteValue(stream, n)) return false;
  for (size_t i = 0; i < static_cast<size_t>(n) * curve.dimension; ++i) {
    if (!SpriteStream::WriteValue(stream, curve.points[i])) return false;
  }
  return true;
}

// The count is checked against the bytes left before the curve grows.
bool ReadActionCurve(SSystem::SFileInterface *stream, MGLSpriteCurve *curve) {
  uint32_t n = 0;
  if (!SpriteStream::ReadValue(stream, &n)) return false;
  // A coordinate takes 8 bytes, so one point of a three-dimensional curve needs 24.
  if (!SpriteStream::CountFits(stream, n, uint64_t{8} * curve->dimension)) return false;
  // If a read fails below, the curve keeps this size, with zeros from the failing value on.
  curve->points.assign(static_cast<size_t>(n) * curve->dimension, 0.0);
  for (double &v : curve->points) {
    if (!SpriteStream::ReadValue(stream, &v)) return false;
  }
  return true;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSprite::Action, "MovenaGL::MGLSprite::Action", CreatePlainSpriteActionBase, MGLObject)
BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteAction, "MovenaGL::MGLSpriteAction", CreatePlainSpriteAction, MGLSprite::Action)
BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteCameraAction, "MovenaGL::MGLSpriteCameraAction", CreatePlainCameraAction,
                              MGLSpriteTimer)

// Timing.

MGLObject *MGLSprite::Action::Duplicate() {
  auto *copy = new Action();
  copy->type = type;
  copy->delayFlag = delayFlag;
  copy->elapsed = elapsed;
  copy->delay = delay;
  copy->duration = duration;
  copy->setMask = setMask;
  copy->addMask = addMask;
  return copy;
}

bool MGLSprite::Action::Advance(Parameter *record, uint32_t ms) {
  if (delayFlag) {
    // A step equal to the delay is used up entirely: with delay 100, ms 100 leaves 0 and applies
    // nothing, while ms 130 passes 30 on to the animation.
    if (delay != 0 && delay >= ms) {
      delay -= ms;
      return false;
    }
    if (delay != 0) {
      ms -= delay;
      delay = 0;
    }
    // Without a duration the final state is due as soon as the delay is over; this also keeps zero
    // out of the divisions further down.
    if (duration == 0) {
      Complete(record);
      return true;
    }
  }
  const uint32_t t32 = elapsed + ms;
  elapsed = t32;
  if (duration == 0) {
    Complete(record);
    return true;
  }
  uint64_t t = t32;
  if (type == actionTurn) {
    // Forward and back is one cycle, doubled in 64 bits so that a long duration cannot overflow.
    // With duration 1000, t 1300 gives q 1300 and a folded t of 700, progress 0.7 on the way back.
    const uint64_t cycle = uint64_t{duration} * 2;
    const uint64_t q = t % cycle;
    // Keeps the unfolded position: 700 instead of 1300 would lose the direction, and the next step
    // would run forward again.
    elapsed = static_cast<uint32_t>(q);
    t = q <= duration ? q : cycle - q;
  } else if (type == actionLoop) {
    // Reaching the duration exactly wraps to 0, so a loop starts over at progress 0 and does not
    // show progress 1.
    elapsed = static_cast<uint32_t>(t % duration);
    t = elapsed;
  } else if (t >= duration) {
    elapsed = duration;
    Complete(record);
    return true;
  }
  ApplyProgress(record, static_cast<double>(t) / static_cast<double>(duration));
  return false;
}

void MGLSprite::Action::Complete(Parameter *record) { ApplyProgress(record, 1.0); }

// The base class only keeps time; derived classes override this to change the record.
void MGLSprite::Action::ApplyProgress(Parameter *, double) {}

int32_t MGLSprite::Action::SaveTiming(SSystem::SFileInterface *stream) {
  const uint32_t words[7] = {type, delayFlag ? 1u : 0u, elapsed, delay, duration, setMask, addMask};
  return SpriteStream::WriteBytes(stream, words, sizeof(words)) ? 0 : 1;
}

int32_t MGLSprite::Action::LoadTiming(SSystem::SFileInterface *stream) {
  // The entry for delayFlag in the pointer table is null because a bool cannot be filled through a
  // uint32_t pointer. The other fields are assigned as they are read, so a short stream leaves the
  // earlier ones changed.
  uint32_t words[7] = {type, delayFlag ? 1u : 0u, elapsed, delay, duration, setMask, addMask};
  uint32_t *fields[7] = {&type, nullptr, &elapsed, &delay, &duration, &setMask, &addMask};
  for (int i = 0; i < 7; ++i) {
    if (!SpriteStream::ReadValue(stream, &words[i])) return 1;
    if (fields[i] != nullptr) *fields[i] = words[i];
  }
  // Only the lowest bit counts: a stored 2 loads as false.
  delayFlag = (words[1] & 1) != 0;
  return 0;
}

int32_t MGLSprite::Action::SaveObject(SSystem::SFileInterface *stream) { return SaveTiming(stream); }

int32_t MGLSprite::Action::LoadObject(SSystem::SFileInterface *stream) { return LoadTiming(stream); }

// Curves.

void MGLSpriteCurve::Evaluate(double x, double *out) const {
  const uint32_t n = GetCount();
  for (uint32_t d = 0; d < dimension; ++d) out[d] = 0;
  if (n < 4) return;
  // Neighbouring segments share an end point, so k segments need 3k + 1 points. Seven points make
  // two segments; an eighth would be ignored.
  const uint32_t k = (n - 1) / 3;
  // Starts at the last segment, which stays chosen when no inner boundary reaches x. With k = 2, x
  // = 0.5 picks segment 0 with s = 1, and x = 0.75 keeps segment 1 with s = 0.5.
  uint32_t i = k - 1;
  for (uint32_t j = 1; j + 1 <= k; ++j) {
    if (static_cast<double>(j) / k >= x) {
      i = j - 1;
      break;
    }
  }
  const double s = (x - static_cast<double>(i) / k) * k;
  const double u = 1 - s;
  // Steps three points per segment, not four, because of the shared end point.
  const double *p = points.data() + static_cast<size_t>(3) * i * dimension;
  for (uint32_t d = 0; d < dimension; ++d) {
    out[d] = u * u * u * p[d] + 3 * s * u * u * p[dimension + d] + 3 * s * s * u * p[2 * dimension + d] +
             s * s * s * p[3 * dimension + d];
  }
}

MGLSpriteAction::MGLSpriteAction() {
  // The dimension must be set before points arrive: GetCount, Evaluate and the stream helpers all
  // derive their sizes from it.
  for (uint32_t g = 0; g < groupCount; ++g) curves_[g].dimension = kActionCurveDimensions[g];
}

MGLObject *MGLSpriteAction::Duplicate() {
  auto *copy = new MGLSpriteAction();
  copy->type = type;
  copy->delayFlag = delayFlag;
  copy->elapsed = elapsed;
  copy->delay = delay;
  copy->duration = duration;
  copy->setMask = setMask;
  copy->addMask = addMask;
  for (uint32_t g = 0; g < groupCount; ++g) copy->curves_[g] = curves_[g];
  return copy;
}

void MGLSpriteAction::ApplyProgress(MGLSprite::Parameter *record, double x) {
  double value[3];
  // Position, centre, zoom: coordinates rounded through float.
  double *vectors[3][3] = {{&record->vDst[0], &record->vDst[1], &record->vDst[2]},
                           {&record->vCenter[0], &record->vCenter[1], nullptr},
                           {&record->vZoom[0], &record->vZoom[1], nullptr}};
  // Relies on position, centre and zoom being the first three groups, in the order of the vectors
  // table.
  for (uint32_t g = groupPosition; g <= groupZoom; ++g) {
    uint32_t bits = 0;
    for (uint32_t bit : kActionGroupBits[g]) bits |= bit;
    // One add bit switches the whole group to adding, and its set bits are then ignored: addMask
    // 0x1 with setMask 0x2 changes only X.
    const bool add = (addMask & bits) != 0;
    const uint32_t mask = add ? addMask : setMask;
    if ((mask & bits) == 0) continue;
    curves_[g].Evaluate(x, value);
    for (uint32_t d = 0; d < curves_[g].dimension; ++d) {
      if ((mask & kActionGroupBits[g][d]) == 0) continue;
      const double v = static_cast<double>(static_cast<float>(value[d]));
      if (add) {
        *vectors[g][d] += v;
      } else {
        *vectors[g][d] = v;
      }
    }
  }
  // Angle, in doubles.
  if ((addMask & 0x1000) != 0) {
    curves_[groupAngle].Evaluate(x, value);
    record->zAngle += value[0];
  } else if ((setMask & 0x1000) != 0) {
    curves_[groupAngle].Evaluate(x, value);
    record->zAngle = value[0];
  }
  // Transparency and the filters, rounded to integers.
  struct {
    uint32_t group;
    uint32_t bit;
    int32_t *field;
  } integers[3] = {{groupTransparency, 0x2000, &record->nTransparency},
                   {groupFilter, 0x4000, reinterpret_cast<int32_t *>(&record->paramFilter)},
                   {groupFilter2, 0x8000, reinterpret_cast<int32_t *>(&record->paramFilter2)}};
  for (auto &entry : integers) {
    if ((addMask & entry.bit) != 0) {
      // The sum is made in unsigned arithmetic, so it wraps modulo 2^32 where a signed sum would
      // overflow: 0xFFFFFFFF plus 2 gives 1.
      curves_[entry.group].Evaluate(x, value);
      *entry.field = static_cast<int32_t>(static_cast<uint32_t>(*entry.field) +
                                          static_cast<uint32_t>(ActionRoundToInt(value[0])));
    } else if ((setMask & entry.bit) != 0) {
      curves_[entry.group].Evaluate(x, value);
      *entry.field = ActionRoundToInt(value[0]);
    }
  }
}

// Replaces the group's curve with four points whose inner two lie a third of the way in from each
// end, scaled by the ease factors. From 0 to 90 with both factors 1 the points are 0, 30, 60, 90,
// which is steady motion; a0 = 0 gives 0, 0, 60, 90, which starts from rest.
void MGLSpriteAction::SetSegment(Group group, const double *p0, const double *p3, double a0, double a1) {
  MGLSpriteCurve &curve = curves_[group];
  const uint32_t dim = curve.dimension;
  curve.points.assign(static_cast<size_t>(dim) * 4, 0.0);
  for (uint32_t d = 0; d < dim; ++d) {
    const double D = p3[d] - p0[d];
    curve.points[d] = p0[d];
    curve.points[dim + d] = p0[d] + a0 * D * kActionThird;
    curve.points[2 * dim + d] = p3[d] - a1 * D * kActionThird;
    curve.points[3 * dim + d] = p3[d];
  }
}

void MGLSpriteAction::SetMoveTo(MGLSprite *sprite, double x, double y, double a0, double a1) {
  const MGLSprite::Parameter &p = sprite->GetParameter();
  // The start is the sprite's position at the time of this call, not when the action first
  // advances. Z ends where it starts, so the action holds it at that value.
  const double end[3] = {x, y, p.vDst[2]};
  SetSegment(groupPosition, p.vDst, end, a0, a1);
  setMask |= 0x7;
}

void MGLSpriteAction::SetZoomTo(MGLSprite *sprite, double x, double y, double a0, double a1) {
  const MGLSprite::Parameter &p = sprite->GetParameter();
  const double end[2] = {x, y};
  SetSegment(groupZoom, p.vZoom, end, a0, a1);
  setMask |= 0x300;
}

void MGLSpriteAction::SetRotationTo(MGLSprite *sprite, double z, double a0, double a1) {
  const double start = sprite->GetParameter().zAngle;
  SetSegment(groupAngle, &start, &z, a0, a1);
  setMask |= 0x1000;
}

void MGLSpriteAction::SetTransparencyTo(MGLSprite *sprite, uint32_t value) {
  // Read as unsigned so that a stored -1 starts from 4294967295, on the same scale as the unsigned
  // end value.
  const double start = static_cast<uint32_t>(sprite->GetParameter().nTransparency);
  const double end = value;
  SetSegment(groupTransparency, &start, &end, 1, 1);
  setMask |= 0x2000;
}

void MGLSpriteAction::SetFilterTo(MGLSprite *sprite, uint32_t value) {
  // The word is interpolated as one number: halfway from 0 to 0x00FF0000 is 0x007F8000.
  const double start = sprite->GetParameter().paramFilter;
  const double end = value;
  SetSegment(groupFilter, &start, &end, 1, 1);
  setMask |= 0x4000;
}

void MGLSpriteAction::SetFilter2To(MGLSprite *sprite, uint32_t value) {
  const double start = sprite->GetParameter().paramFilter2;
  const double end = value;
  SetSegment(groupFilter2, &start, &end, 1, 1);
  setMask |= 0x8000;
}

void MGLSpriteAction::SetCurve(Group group, const double *points, uint32_t count, bool offset) {
  MGLSpriteCurve &curve = curves_[group];
  // Null counts as an empty curve, but the mask bits are still raised below. Evaluate yields 0 for
  // it, so in set mode the group's parameters become 0.
  if (points == nullptr) count = 0;
  curve.points.assign(points, points + static_cast<size_t>(count) * curve.dimension);
  uint32_t bits = 0;
  for (uint32_t bit : kActionGroupBits[group]) bits |= bit;
  if (offset) {
    addMask |= bits;
  } else {
    setMask |= bits;
  }
}

void MGLSpriteAction::SetBezierCurve(const double *points, uint32_t count, bool offset) {
  SetCurve(groupPosition, points, count, offset);
}

void MGLSpriteAction::SetZoomCurve(const double *points, uint32_t count, bool offset) {
  SetCurve(groupZoom, points, count, offset);
}

void MGLSpriteAction::SetAngleCurve(const double *points, uint32_t count, bool offset) {
  SetCurve(groupAngle, points, count, offset);
}

void MGLSpriteAction::SetTransparencyCurve(const double *points, uint32_t count, bool offset) {
  SetCurve(groupTransparency, points, count, offset);
}

void MGLSpriteAction::SetCenterCurve(const double *points, uint32_t count, bool offset) {
  SetCurve(groupCenter, points, count, offset);
}

void MGLSpriteAction::SetFilterCurve(const double *points, uint32_t count, bool offset) {
  SetCurve(groupFilter, points, count, offset);
}

void MGLSpriteAction::SetFilter2Curve(const double *points, uint32_t count, bool offset) {
  SetCurve(groupFilter2, points, count, offset);
}

int32_t MGLSpriteAction::SaveObject(SSystem::SFileInterface *stream) {
  if (SaveTiming(stream) != 0) return 1;
  // Stops at groupFilter, so the stream holds six curves; LoadObject must use the same bounds.
  for (uint32_t g = groupPosition; g <= groupFilter; ++g) {
    if (!WriteActionCurve(stream, curves_[g])) return 1;
  }
  return 0;
}

int32_t MGLSpriteAction::LoadObject(SSystem::SFileInterface *stream) {
  if (LoadTiming(stream) != 0) return 1;
  for (uint32_t g = groupPosition; g <= groupFilter; ++g) {
    if (!ReadActionCurve(stream, &curves_[g])) return 1;
  }
  // This curve is not in the stream, so it is emptied rather than left over from the object's
  // earlier use.
  curves_[groupFilter2].points.clear();
  return 0;
}

// The camera action.

MGLSpriteCameraAction::MGLSpriteCameraAction() {
  cameraCurve.dimension = 3;
  targetCurve.dimension = 3;
}

MGLObject *MGLSpriteCameraAction::Duplicate() {
  auto *copy = new MGLSpriteCameraAction();
  copy->cameraCurve = cameraCurve;
  copy->targetCurve = targetCurve;
  return copy;
}

bool MGLSpriteCameraAction::OnTimer(MGLSprite *sprite, uint32_t ms) {
  // A zero duration means idle, and it also guards the division below.
  if (duration == 0 || sprite == nullptr || sprite->GetVirtualCamera() == nullptr) return false;
  // Added in 64 bits and capped: elapsed 900 plus 200 with duration 1000 gives 1000, so the last
  // step lands exactly on progress 1.
  elapsed = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{elapsed} + ms, duration));
  const double x = static_cast<double>(elapsed) / duration;
  const MGLSprite::Virtual3DParam &v = *sprite->GetVirtualCamera();
  double camera[3] = {v.vCamera[0], v.vCamera[1], v.vCamera[2]};
  double target[3] = {v.vTarget[0], v.vTarget[1], v.vTarget[2]};
  // Evaluate would zero the vector for a shorter curve; skipping it keeps the camera's present
  // position, and likewise the target below.
  if (cameraCurve.GetCount() >= 4) cameraCurve.Evaluate(x, camera);
  if (targetCurve.GetCount() >= 4) targetCurve.Evaluate(x, target);
  sprite->SetVirtualCamera(camera, target);
  if (elapsed >= duration) {
    // Runs after the end position has been applied. The zero duration makes later calls return at
    // the guard until a new one is set.
    duration = 0;
    elapsed = 0;
    cameraCurve.points.clear();
    targetCurve.points.clear();
  }
  return false;
}

int32_t MGLSpriteCameraAction::SaveObject(SSystem::SFileInterface *stream) {
  SpriteStream::WriteValue<uint32_t>(stream, 0);
  if (!WriteActionCurve(stream, cameraCurve) || !WriteActionCurve(stream, targetCurve)) return 1;
  SpriteStream::WriteValue(stream, duration);
  SpriteStream::WriteValue(stream, elapsed);
  return 0;
}

int32_t MGLSpriteCameraAction::LoadObject(SSystem::SFileInterface *stream) {
  uint32_t reserved = 0;
  // Read only to move past the leading zero word that SaveObject writes; its value is not used.
  if (!SpriteStream::ReadValue(stream, &reserved)) return 1;
  if (!ReadActionCurve(stream, &cameraCurve) || !ReadActionCurve(stream, &targetCurve)) return 1;
  SpriteStream::ReadValue(stream, &duration);
  SpriteStream::ReadValue(stream, &elapsed);
  return 0;
}

}  // namespace MovenaGL
