/*
 * Keeps the process-wide hooks and OpenGL settings in plain globals without locking. Installing
 * hooks replaces the whole table and returns the old one, so a caller can restore it.
 */
#include "system/graphics/graphics_hooks.h"

namespace BVSMovena2 {
namespace {

GraphicsHooks g_hooks;
OpenGLSettings g_settings;

}  // namespace

GraphicsHooks SetGraphicsHooks(const GraphicsHooks &hooks) {
  const GraphicsHooks previous = g_hooks;
  g_hooks = hooks;
  return previous;
}

const GraphicsHooks &GetGraphicsHooks() { return g_hooks; }

OpenGLSettings &GetOpenGLSettings() { return g_settings; }

}  // namespace BVSMovena2
