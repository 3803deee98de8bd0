// The "opengl" limits as the default shader uses them: each configured value taken within the
// range the shader's arrays are built for (a negative or huge limit would otherwise size the
// bone and light uploads).
#pragma once

#include <cstdint>

namespace MovenaGL {

struct DefaultShaderLimits {
  uint64_t bone;       // 0-16
  uint64_t light;      // 0-4
  uint64_t shadowMap;  // 0-6
};

DefaultShaderLimits mglDefaultShaderLimits();

}  // namespace MovenaGL
