/*
 * Holds the process's single set of GL gates, initially all closed.
 */
#include "common/movenagl/opengl/device/opengl_settings.h"

namespace MovenaGL {

namespace {
OpenGLGates g_gates;
}  // namespace

OpenGLGates &mglGates() { return g_gates; }

}  // namespace MovenaGL
