// Before the first context is probed the GL gates are shut: the gated operations answer without
// a single GL call (the checked-call counter stays put).
#include <gtest/gtest.h>

#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/texture/mgl_opengl_frame_buffer.h"
#include "common/movenagl/opengl/shader/mgl_opengl_shader_program.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary.h"
#include "gl_rig.h"

namespace {

using namespace MovenaGL;

TEST(GLGates, ShutBeforeTheFirstProbe) {
  gltest::EnsureSystemLocks();
  ASSERT_FALSE(mglGates().frameBufferObject);
  MGLOpenGLWindowProducer context;
  const uint64_t calls = mglGetCheckedGLCallCount();
  MGLOpenGLFrameBuffer frame;
  EXPECT_EQ(frame.CreateBuffer(), 1);
  frame.AttachTargets(nullptr, nullptr);
  frame.Unbind();
  context.BindFrameBuffer(nullptr);
  context.UseShaderProgram(nullptr);
  gltest::TestProgram program(&context);
  const ShaderSourcePiece piece{"void main() {}", nullptr, 0};
  EXPECT_EQ(program.CompileProgram(&piece, 1, nullptr, 0, &piece, 1, nullptr), -1);
  const uint64_t size[3] = {1, 1, 1};
  EXPECT_EQ(program.CompileComputeProgram(&piece, 1, size, nullptr), -1);
  S3DShaderBinary binary;
  EXPECT_EQ(program.LoadProgramBinary(&binary, nullptr), -1);
  EXPECT_EQ(mglGetCheckedGLCallCount(), calls);
}

}  // namespace
