#include <gtest/gtest.h>

#include <utility>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "system/platform/system_paths.h"
#include "system/platform/system_start.h"
#include "system/thread/system_locks.h"

namespace {

TEST(RenderMode, ModesResolveAgainstTheDefault) {
  using MovenaGL::mglResolveRenderMode;
  EXPECT_EQ(MovenaGL::mglDefaultRenderMode.load(), MovenaGL::renderModeHybrid);
  struct ModeRow {
    int32_t defaultMode, mode;
    MovenaGL::MGLRenderMode expected;
  } rows[] = {
      {1, 0, MovenaGL::renderModeHybrid},    {3, 0, MovenaGL::renderModeOpenGL},
      {1, 4, MovenaGL::renderModeStandard},  {1, -1, MovenaGL::renderModeStandard},
      {1, 99, MovenaGL::renderModeStandard}, {2, 0, MovenaGL::renderModeSoftware},
      {2, 1, MovenaGL::renderModeSoftware},  {3, 1, MovenaGL::renderModeHybrid},
      {3, 2, MovenaGL::renderModeSoftware},  {7, 0, MovenaGL::renderModeStandard},
  };
  for (const auto &row : rows) {
    MovenaGL::mglDefaultRenderMode = row.defaultMode;
    EXPECT_EQ(mglResolveRenderMode(row.mode), row.expected) << "default " << row.defaultMode << " mode " << row.mode;
  }
  MovenaGL::mglDefaultRenderMode = MovenaGL::renderModeHybrid;
}

// Opening a window makes OpenGL the process's render default; the engine's end gives back what
// it replaced, in every engine run, so a second session in one process starts as the first did.
TEST(RenderMode, TheEnginesEndGivesBackTheDefaultsTheOpenGLSetUpReplaced) {
  uint32_t plainFormat = 0, plainDepth = 0;
  MovenaGL::mglGetDefaultImageFormat(&plainFormat, &plainDepth);
  const int32_t plainMode = MovenaGL::mglDefaultRenderMode.load();
  ASSERT_NE(plainFormat, uint32_t{MovenaGL::formatABGR});
  ASSERT_NE(plainMode, MovenaGL::renderModeOpenGL);
  SSystem::SystemPaths paths;
  paths.storage_root = "/s";
  paths.local_root = "/l";
  ASSERT_TRUE(SSystem::ConfigureSystemPaths(paths));
  // The engine's start makes the system locks afresh and its end destroys them: locks that
  // earlier cases of this process made outside an engine run are put aside meanwhile, not lost.
  SSystem::SCriticalSection *const keptReferenceLock = SSystem::ReferenceLock;
  SSystem::SSharableMutex *const keptSystemLock = SSystem::SystemLock;
  SSystem::ReferenceLock = nullptr;
  SSystem::SystemLock = nullptr;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    SSystem::InitializeEngine();
    // A second window of the same run does not take the OpenGL defaults for the plain ones.
    MovenaGL::mglMakeOpenGLTheRenderDefault();
    MovenaGL::mglMakeOpenGLTheRenderDefault();
    uint32_t format = 0, depth = 0;
    MovenaGL::mglGetDefaultImageFormat(&format, &depth);
    EXPECT_EQ(format, uint32_t{MovenaGL::formatABGR});
    EXPECT_EQ(depth, 32u);
    EXPECT_EQ(MovenaGL::mglDefaultRenderMode.load(), MovenaGL::renderModeOpenGL);
    SSystem::FinalizeEngine();
    MovenaGL::mglGetDefaultImageFormat(&format, &depth);
    EXPECT_EQ(format, plainFormat);
    EXPECT_EQ(depth, plainDepth);
    EXPECT_EQ(MovenaGL::mglDefaultRenderMode.load(), plainMode);
  }
  SSystem::ReferenceLock = keptReferenceLock;
  SSystem::SystemLock = keptSystemLock;
  SSystem::ResetSystemPathsForTesting();
}

}  // namespace
