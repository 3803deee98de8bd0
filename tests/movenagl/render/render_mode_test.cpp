#include <gtest/gtest.h>

#include "common/movenagl/render/context/mgl_render_mode.h"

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

}  // namespace
