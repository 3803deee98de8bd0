// A bare EGL context of a test that checks the engine against Mesa itself, opened and closed
// while the engine's GL windows live: the display they share stays usable for new windows.
#include <gtest/gtest.h>

#include "tools/gl_rig/gl_rig.h"
#include "tests/support/bare_egl.h"

namespace {

TEST(BareContextBesideRig, ClosingItLeavesTheSharedDisplayToTheWindows) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext());
  {
    bare_egl::Context bare;
    ASSERT_TRUE(bare.Open(8, 8));
  }
  // A window made afterwards gets its pbuffer and context on the same display.
  gltest::TestWindow second;
  EXPECT_TRUE(second.HasContext()) << second.ContextError();
  EXPECT_TRUE(rig.RunGL([] { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }));
}

}  // namespace
