/*
 * Integrates one mass on a damped spring and turns its lag behind the anchor into two output
 * values. ReadParam clears the motion state, so starting points have to be set after it and before
 * the first Step.
 */
#include "motion/controllers/mimic_bust_physics.h"

#include <cmath>

#include "motion/controllers/mimic_soft_clamp.h"
#include "motion/player/rxb_prop_accessor.h"

namespace motion {

void MimicBustPhysics::ReadParam(const RXS::tRXSVariant &entry) {
  rxbPropAccessor e(entry);
  first = true;
  anchor = {};
  position = {};
  velocity = {};
  gravity = float(e.ReadReal(u"gravity", 0, nullptr));
  spring = float(e.ReadReal(u"spring", 0, nullptr));
  friction = float(e.ReadReal(u"friction", 0, nullptr));
  scaleX = float(e.ReadReal(u"scale_x", 0, nullptr));
  scaleY = float(e.ReadReal(u"scale_y", 0, nullptr));
}

void MimicBustPhysics::Step(float nodeX, float nodeY, float forceX, float forceY, float dt, float weight, float angle,
                            float &lr, float &ud) {
  if (first) {
    // The first step only records how far the anchor stands from the node; later steps keep that
    // distance, so the anchor moves with the node.
    first = false;
    baseX = anchor.x - nodeX;
    baseY = anchor.y - nodeY;
  } else {
    anchor.x = nodeX + baseX;
    anchor.y = nodeY + baseY;
  }
  const float s = sinf(angle);
  const float c = cosf(angle);
  const float k = spring * dt;
  const float g = gravity * dt;
  const float f = -friction * dt;
  // The outer force and gravity go through the same rotation; at angle 0 gravity acts on y alone.
  const float fx = (c * forceX + s * forceY) * dt;
  const float fy = (c * forceY - s * forceX) * dt;
  float vx = (fx + k * (anchor.x - position.x)) + velocity.x;
  float vy = (fy + k * (anchor.y - position.y)) + velocity.y;
  vx = vx + g * s;
  vy = vy + g * c;
  // Friction takes a share of the new velocity: 0.1 with a dt of 1 leaves 0.9 of it. The position
  // then moves by this velocity, not the old one.
  velocity.x = vx + f * vx;
  velocity.y = vy + f * vy;
  position.x = position.x + velocity.x * dt;
  position.y = position.y + velocity.y * dt;
  const float dx = anchor.x - position.x;
  const float dy = anchor.y - position.y;
  lr = SoftClamp(-dx * weight * scaleX);
  ud = SoftClamp((-dy * weight - ofs) * scaleY);
}

}  // namespace motion
