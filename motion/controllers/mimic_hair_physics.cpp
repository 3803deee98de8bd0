/*
 * Simulates a chain of two joints hanging from an anchor that follows a layer. ReadParam loads the
 * settings and puts the chain at rest; each Step moves the anchor, then the joints in order, and
 * turns their distance from rest into output values. Positions and velocities carry over between
 * steps, so the result depends on every step before.
 */
#include "motion/controllers/mimic_hair_physics.h"

#include <cmath>

#include "motion/controllers/mimic_soft_clamp.h"
#include "motion/player/rxb_prop_accessor.h"

namespace motion {

void MimicHairPhysics::ReadParam(const RXS::tRXSVariant &entry) {
  rxbPropAccessor e(entry);
  first = true;
  bendPhase = 0.0f;
  bendLevel = 0.0f;
  anchor = {};
  gravity = float(e.ReadReal(u"gravity", 0, nullptr));
  frictionX = float(e.ReadReal(u"friction_x", 0, nullptr));
  frictionY = float(e.ReadReal(u"friction_y", 0, nullptr));
  bRate = float(e.ReadReal(u"b_rate", 0, nullptr));
  vBound = float(e.ReadReal(u"v_bound", 0, nullptr));
  udJoint = e.ReadInt(u"ud_eft", 0, nullptr);
  bendSpeed = float(e.ReadReal(u"bend_spd", 0, nullptr));
  bendVolume = float(e.ReadReal(u"bend_vol", 0, nullptr));
  rxbPropAccessor lengths(e.Read(u"length", 0, nullptr));
  rxbPropAccessor scalesX(e.Read(u"scale_x", 0, nullptr));
  rxbPropAccessor scalesY(e.Read(u"scale_y", 0, nullptr));
  for (int i = 0; i < 2; ++i) length[i] = float(lengths.ReadAt(i).AsReal());
  for (int i = 0; i < 2; ++i) scale[i][0] = float(scalesX.ReadAt(i).AsReal());
  for (int i = 0; i < 2; ++i) scale[i][1] = float(scalesY.ReadAt(i).AsReal());
  for (int i = 0; i < 2; ++i) {
    // Hangs towards larger y; Step rebuilds the rest positions from the anchor each time.
    rest[i] = {0.0f, length[i], 0.0f};
    position[i] = rest[i];
    velocity[i] = {};
  }
}

void MimicHairPhysics::Step(float nodeX, float nodeY, float forceX, float forceY, float dt, float weight,
                            float angle, float &lr0, float &lr1, float &ud) {
  // The first step records the offset between anchor and node, so only later movement counts: a
  // node first at 50 and then at 53 moves an anchor that began at 0 to 3.
  if (first) {
    first = false;
    baseX = anchor.x - nodeX;
    baseY = anchor.y - nodeY;
  } else {
    anchor.x = nodeX + baseX;
    anchor.y = nodeY + baseY;
  }
  rest[0] = {anchor.x, anchor.y + length[0], anchor.z};
  rest[1] = {anchor.x, anchor.y + length[0] + length[1], anchor.z};
  const float s = sinf(angle);
  const float c = cosf(angle);
  // Turns the force into the chain's rotated frame; at angle 0 it is simply the force times dt.
  // Gravity is turned the same way further down.
  const float fx = (c * forceX + s * forceY) * dt;
  const float fy = (c * forceY - s * forceX) * dt;
  const float g = gravity * dt;
  float *lr[2] = {&lr0, &lr1};
  for (int i = 0; i < 2; ++i) {
    // The second joint hangs from the first as already moved in this step, so the order of the
    // loop matters.
    const MimicPoint parent = i == 0 ? anchor : position[0];
    MimicPoint &p = position[i];
    MimicPoint &v = velocity[i];
    const float ex = parent.x - p.x, ey = parent.y - p.y, ez = parent.z - p.z;
    const float d2 = ex * ex + ey * ey + ez * ez;
    // Acts only when the link is stretched; a shorter one is left slack.
    if (d2 > length[i] * length[i]) {
      const float d = sqrtf(d2);
      // Skips links too short to give a steady direction when divided by d.
      if (d > 0.015625f) {
        const float ux = ex / d, uy = ey / d, uz = ez / d;
        const float excess = d - length[i];
        // The first joint is pulled back softly through its velocity. The second is set back to
        // the link length at once, and its speed along the link is damped by vBound.
        if (i == 0) {
          const float a = excess * bRate * dt;
          v.x += a * ux;
          v.y += a * uy;
          v.z += a * uz;
        } else {
          p.x += excess * ux;
          p.y += excess * uy;
          p.z += excess * uz;
          const float a = (ux * v.x + uy * v.y + uz * v.z) * vBound * dt;
          v.x -= a * ux;
          v.y -= a * uy;
          v.z -= a * uz;
        }
      }
    }
    v.x = (v.x + fx) + s * g;
    v.y = (v.y + fy) + c * g;
    p.z += v.z * dt;
    // Friction acts on the speed just updated, before it moves the joint.
    v.x -= frictionX * v.x * dt;
    v.y -= frictionY * v.y * dt;
    p.x += v.x * dt;
    p.y += v.y * dt;
    *lr[i] = SoftClamp((p.x - rest[i].x) * scale[i][0] * weight);
    // Written for the chosen joint only; otherwise the caller's ud stays as passed in.
    if (i == udJoint) ud = SoftClamp((ofs - (rest[i].y - p.y)) * scale[i][1] * weight);
  }
}

}  // namespace motion
