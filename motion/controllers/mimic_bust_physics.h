// A damped spring holding one mass to an anchor that follows a base layer.
#pragma once

#include "motion/controllers/mimic_point.h"
#include "rxs2/core/rxs_variant.h"

namespace motion {

struct MimicBustPhysics {
  // Set-up from one "bustControl" element, which must be an object.
  void ReadParam(const RXS::tRXSVariant &entry);
  void Step(float nodeX, float nodeY, float forceX, float forceY, float dt, float weight, float angle, float &lr,
            float &ud);

  bool first = true;
  float gravity = 0.0f;
  float spring = 0.0f;
  float friction = 0.0f;
  float ofs = 0.0f;
  float scaleX = 0.0f;
  float scaleY = 0.0f;
  float baseX = 0.0f;
  float baseY = 0.0f;
  MimicPoint anchor;
  MimicPoint position;
  MimicPoint velocity;
};

}  // namespace motion
