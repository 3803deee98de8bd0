// The context's work procedures on the rig: image and vertex-buffer commits handed to the
// render thread (and refused), the effect-shader name table, and the custom-shader binary
// operations' refusals.
#include <gtest/gtest.h>

#include <GLES3/gl32.h>

#include <string>
#include <vector>

#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary.h"
#include "common/movenagl/opengl/shader/s3d_shader_descriptor.h"
#include "common/movenagl/opengl/texture/mgl_opengl_texture_buffer.h"
#include "common/movenagl/opengl/vertex/mgl_opengl_vertex_buffer.h"
#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using MovenaGL::MGLOpenGLVertexBuffer;

TEST(ContextWork, ImageCommitsRunOnTheRenderThreadOrAnswerRefusal) {
  gltest::Rig rig;
  MovenaGL::MGLSmartImage image;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = info.height = 8;
  ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
  EXPECT_EQ(rig.producer->CommitImage(&image, 1000), 0);  // waited for
  MovenaGL::MGLRect rect{};
  auto *buffer = BSLCast<MovenaGL::MGLOpenGLTextureBuffer>(
      image.FindDeviceBuffer(MovenaGL::MGLImageBufferInterface::kindTexture, &rect, false));
  ASSERT_NE(buffer, nullptr);
  bool ran = false;
  rig.RunGL([&] {
    MovenaGL::MGLOpenGLTextureBuffer::GLResource *r = buffer->GetGLResource(rig.producer);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->texture, 0u);
    ran = true;
  });
  ASSERT_TRUE(ran);
  // A refused commit: handed over as far as an unwaited caller knows, timed out for a waiting one.
  rig.window->refusePosts = true;
  EXPECT_EQ(rig.producer->CommitImage(&image, 0), 0);
  EXPECT_EQ(rig.producer->CommitImage(&image, 50), 4);
  rig.window->refusePosts = false;
  EXPECT_EQ(rig.producer->ReleaseImage(&image), 0);
  EXPECT_EQ(image.FindDeviceBuffer(MovenaGL::MGLImageBufferInterface::kindTexture, &rect, false), nullptr);
  EXPECT_EQ(rig.producer->ReleaseImage(nullptr), 0);
}

TEST(ContextWork, VertexBufferCommitMakesTheGLBuffers) {
  gltest::Rig rig;
  MovenaGL::S3DRenderBuffer owner;
  const float positions[12] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
  const uint32_t indices[3] = {0, 1, 2};
  ASSERT_EQ(owner.AddIndexedPrimitiveList(nullptr, 0, MovenaGL::primitiveTriangle, 3, 3, positions, nullptr, nullptr,
                                          nullptr, indices),
            0);
  EXPECT_EQ(rig.producer->CommitVertexBuffer(&owner, 1000), 0);
  auto *device = static_cast<MGLOpenGLVertexBuffer *>(owner.FindDeviceBufferOf(&MGLOpenGLVertexBuffer::kClassRecord));
  ASSERT_NE(device, nullptr);
  bool ran = false;
  rig.RunGL([&] {
    MGLOpenGLVertexBuffer::GLResource *r = device->CommitBuffer(rig.producer);  // already sent: nothing dirty
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->arrayBuffer, 0u);
    EXPECT_EQ(r->dirty, 0u);
    EXPECT_GE(r->arraySize, device->GetVertexBytes());
    ran = true;
  });
  ASSERT_TRUE(ran);
  rig.window->refusePosts = true;
  EXPECT_EQ(rig.producer->CommitVertexBuffer(&owner, 0), 0);
  EXPECT_EQ(rig.producer->CommitVertexBuffer(&owner, 50), 4);
  rig.window->refusePosts = false;
  // Not a render buffer and no GL copy: refused.
  MovenaGL::S3DRenderBuffer *none = nullptr;
  EXPECT_EQ(rig.producer->CommitVertexBuffer(none, 0), 1);
  EXPECT_EQ(rig.producer->ReleaseVertexBuffer(&owner), 0);
  EXPECT_EQ(owner.FindDeviceBufferOf(&MGLOpenGLVertexBuffer::kClassRecord), nullptr);
  rig.window->Drain();  // the GL names go on the render thread
}

TEST(ContextWork, EffectShadersAreFoundByTheirNames) {
  uint32_t count = 0;
  const MovenaGL::EffectShaderName *names = MovenaGL::mglEffectShaderNames(&count);
  ASSERT_EQ(count, 12u);
  EXPECT_EQ(std::wstring(names[0].name), L"DRAW_WITH_DEPTH");
  EXPECT_EQ(std::wstring(names[11].name), L"SIMPLE_UV_WIRE_FRAME");
  // The two rows the context describes: computed depth and two render targets.
  EXPECT_TRUE(names[0].describedByContext);
  EXPECT_EQ(names[0].features, 0x2000600u);
  EXPECT_EQ(names[1].features, 0x800E00u);
  EXPECT_EQ(names[1].renderTargets, 2);
  gltest::Rig rig;
  MovenaGL::S3DCustomShader *depth = rig.producer->CreateEffectShader(L"DRAW_WITH_DEPTH");
  ASSERT_NE(depth, nullptr);
  EXPECT_STREQ(depth->GetClassName(), "MovenaGL::MGLOpenGLDrawWithDepthShader");
  EXPECT_EQ(rig.producer->CreateEffectShader(L"DRAW_WITH_DEPTH"), depth);
  EXPECT_EQ(rig.producer->CreateEffectShader(L"draw_with_depth"), nullptr);  // whole, exact names
  EXPECT_EQ(rig.producer->CreateEffectShader(L"DRAW_WITH_DEPTH "), nullptr);
  EXPECT_EQ(rig.producer->CreateEffectShader(nullptr), nullptr);
  // The stereo composers are not made by this call.
  EXPECT_EQ(rig.producer->CreateEffectShader(L"ANAGLYPH"), nullptr);
}

TEST(ContextWork, CustomShaderBinariesNeedShaderPrograms) {
  gltest::Rig rig;
  MovenaGL::S3DShaderBinary binary;
  EXPECT_EQ(rig.producer->LoadCustomShader(nullptr, &binary, nullptr), 1);
  EXPECT_EQ(rig.producer->SaveCustomShaderBinary(&binary, nullptr), 1);
  MovenaGL::MGLOpenGLDefaultShader unbuilt(rig.producer);
  EXPECT_EQ(rig.producer->SaveCustomShaderBinary(&binary, &unbuilt), 1);  // no binary yet
  EXPECT_NE(rig.producer->LoadCustomShader(&unbuilt, &binary, nullptr), 0);  // an empty entry
}

}  // namespace
