// A two-joint pendulum chain with a stretch constraint and a bend oscillation.
#pragma once

#include <cstdint>

#include "motion/controllers/mimic_point.h"
#include "rxs2/core/rxs_variant.h"

namespace motion {

struct MimicHairPhysics {
  // Set-up from one "hairControl" or "partsControl" element, which must be an object.
  void ReadParam(const RXS::tRXSVariant &entry);
  // ud is written only when `udJoint` is 0 or 1.
  void Step(float nodeX, float nodeY, float forceX, float forceY, float dt, float weight, float angle, float &lr0,
            float &lr1, float &ud);

  bool first = true;
  float gravity = 0.0f;
  float frictionX = 0.0f;
  float frictionY = 0.0f;
  float bRate = 0.0f;
  float vBound = 0.0f;
  int32_t udJoint = 0;
  float bendSpeed = 0.0f;
  float bendVolume = 0.0f;
  float length[2] = {0.0f, 0.0f};
  float ofs = 0.0f;
  float bendPhase = 0.0f;
  float bendLevel = 0.0f;
  float scale[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
  float baseX = 0.0f;
  float baseY = 0.0f;
  MimicPoint anchor;
  MimicPoint rest[2];
  MimicPoint position[2];
  MimicPoint velocity[2];
};

}  // namespace motion
