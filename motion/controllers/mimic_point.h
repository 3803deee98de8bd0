// A point of the physics space.
#pragma once

namespace motion {

struct MimicPoint {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

}  // namespace motion
