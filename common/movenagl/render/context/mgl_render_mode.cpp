/*
 * Keeps the process-wide default mode, swaps in the OpenGL defaults for an engine run and resolves
 * requested modes to concrete ones. The set-up saves the old values and registers a cleanup that
 * restores them; the system lock word guards the saved record, while the defaults themselves are
 * set outside it.
 */
#include "common/movenagl/render/context/mgl_render_mode.h"

#include "common/movenagl/image/mgl_image_memory.h"
#include "system/platform/system_start.h"
#include "system/platform/system_lock_word.h"

namespace MovenaGL {

std::atomic<int32_t> mglDefaultRenderMode{renderModeHybrid};

namespace {

// The defaults the first OpenGL set-up of an engine run replaced, and whether the engine's
// cleanup list holds the record that gives them back (a record is listed once at most).
struct ReplacedDefaults {
  bool listed = false;
  uint32_t imageFormat = 0;
  uint32_t imageDepth = 0;
  int32_t renderMode = renderModeHybrid;
};
ReplacedDefaults g_replaced;

void GiveDefaultsBack(SSystem::CleanupRecord *) {
  ReplacedDefaults replaced;
  {
    SSystem::SystemLockWordHold hold;
    replaced = g_replaced;
    // Lets the set-up of a later run save its values and register the record again.
    g_replaced.listed = false;
  }
  mglSetDefaultImageFormat(replaced.imageFormat, replaced.imageDepth);
  mglDefaultRenderMode.store(replaced.renderMode);
}

SSystem::CleanupRecord g_giveBack{nullptr, GiveDefaultsBack};

}  // namespace

void mglMakeOpenGLTheRenderDefault() {
  uint32_t format = 0;
  uint32_t depth = 0;
  mglGetDefaultImageFormat(&format, &depth);
  bool list = false;
  {
    SSystem::SystemLockWordHold hold;
    // A repeated set-up in one run must not save again, or the OpenGL values would overwrite the
    // originals to be given back.
    if (!g_replaced.listed) {
      g_replaced = {true, format, depth, mglDefaultRenderMode.load()};
      list = true;
    }
  }
  if (list) SSystem::RegisterCleanup(&g_giveBack);
  mglSetDefaultImageFormat(formatABGR, 32);
  mglDefaultRenderMode.store(renderModeOpenGL);
}

MGLRenderMode mglResolveRenderMode(int32_t mode) {
  const int32_t defaultMode = mglDefaultRenderMode.load(std::memory_order_relaxed);
  if (mode == renderModeDefault) mode = defaultMode;
  // A software default also overrides an explicit hybrid request: mode 1 with default 2 gives 2,
  // whereas mode 3 stays 3.
  if (mode == renderModeHybrid && defaultMode == renderModeSoftware) mode = renderModeSoftware;
  switch (mode) {
    case renderModeHybrid:
    case renderModeSoftware:
    case renderModeOpenGL:
      return static_cast<MGLRenderMode>(mode);
    default:
      // Catches unlisted values such as 7, and also a default that is itself 0.
      return renderModeStandard;
  }
}

}  // namespace MovenaGL
