// Test stand-ins for the runtime's seams: a decoder reading a project file as JSON (the file's
// bytes are the JSON text) and a renderer that fills each layer of the project's "layers" list
// ({"left", "top", "width", "height", "color": [r, g, b, a]}) with its flat colour, placed by
// the render transform and the player's coordinate.
#pragma once

#include <memory>

#include "motion/runtime/motion_runtime_seams.h"

namespace motion_test {

std::shared_ptr<motion::ProjectDecoder> MakeJsonDecoder();
std::shared_ptr<motion::LayerRenderer> MakeFlatLayerRenderer();

// Installs both for the scope's life, then removes them.
class ScopedTestSeams {
 public:
  ScopedTestSeams();
  ~ScopedTestSeams();
  ScopedTestSeams(const ScopedTestSeams &) = delete;
  ScopedTestSeams &operator=(const ScopedTestSeams &) = delete;
};

}  // namespace motion_test
