// Before the first context is probed the GL gates are shut: the gated operations answer without
// a single GL call (the checked-call counter stays put).
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/texture/mgl_opengl_frame_buffer.h"
#include "common/movenagl/opengl/shader/mgl_opengl_shader_program.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using namespace MovenaGL;

// The gates as a process has them before its first probe, for one case: an earlier case of the
// same process may have probed a context already. The gates it found are given back after.
class ShutGLGatesScope {
 public:
  ShutGLGatesScope() {
    for (std::size_t i = 0; i < kGateCount; ++i) saved_[i] = Gate(i).exchange(false);
  }
  ~ShutGLGatesScope() {
    for (std::size_t i = 0; i < kGateCount; ++i) Gate(i).store(saved_[i]);
  }
  ShutGLGatesScope(const ShutGLGatesScope &) = delete;
  ShutGLGatesScope &operator=(const ShutGLGatesScope &) = delete;

 private:
  static constexpr std::size_t kGateCount = 10;
  static std::atomic<bool> &Gate(std::size_t i) {
    OpenGLGates &g = mglGates();
    std::atomic<bool> *const gates[kGateCount] = {
        &g.textureUnitQuery, &g.activeTexture,          &g.frameBufferObject, &g.vertexArrayObject,
        &g.glsl,             &g.programBinary,          &g.multipleRenderTarget, &g.instancedDraw,
        &g.compute,          &g.multiVariantDraw};
    return *gates[i];
  }
  bool saved_[kGateCount] = {};
};

TEST(GLGates, ShutBeforeTheFirstProbe) {
  gltest::EnsureSystemLocks();
  ShutGLGatesScope shut;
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
