/*
 * Keeps one process-wide gate set, initially closed, shared by reference.
 */
#include "common/movenagl/opengl/opengl_settings.h"

namespace MovenaGL {

namespace {
OpenGLGates g_gates;
}  // namespace

OpenGLGates &mglGates() { return g_gates; }

}  // namespace MovenaGL
