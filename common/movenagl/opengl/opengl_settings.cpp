#include "common/movenagl/opengl/opengl_settings.h"

#include <mutex>

namespace MovenaGL {

namespace {
std::mutex g_configuration_lock;
OpenGLConfiguration g_configuration;
OpenGLGates g_gates;
}  // namespace

OpenGLConfiguration mglGetOpenGLConfiguration() {
  std::lock_guard<std::mutex> guard(g_configuration_lock);
  return g_configuration;
}

void mglSetOpenGLConfiguration(const OpenGLConfiguration &configuration) {
  std::lock_guard<std::mutex> guard(g_configuration_lock);
  g_configuration = configuration;
}

OpenGLGates &mglGates() { return g_gates; }

}  // namespace MovenaGL
