// The compute shader and the 5 x 5 shadow-map filter. Compute is off in the product (the
// capability probe clears it): then builds and dispatches answer -1. The GL cases force the
// flag on, since llvmpipe runs ES 3.1 compute, filter a layered float depth image and read
// the moments back.
#include <gtest/gtest.h>

#include <GLES3/gl32.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_multi_image.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/effect/mgl_opengl_compute_shader.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary.h"
#include "common/movenagl/opengl/texture/mgl_opengl_texture_buffer.h"
#include "common/movenagl/render/s3d_shader_parameter_table.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using MovenaGL::S3DOpenGLShadowmapDepthFilter5x5Shader;
using ComputeTestDescriptor = MovenaGL::S3DRenderDevice::ShaderDescriptor;

// Turns compute on for one test (on the rig's context and process-wide) and back off.
class ComputeForced {
 public:
  // Declare this after the Rig, so that its destructor runs while the context it resets still
  // exists.
  explicit ComputeForced(gltest::Rig &rig) : rig_(rig) {
    saved_ = MovenaGL::mglGates().compute;
    MovenaGL::mglGates().compute = true;
    rig_.producer->GetFeaturesForTesting().computeShader = true;
  }
  // Only the process-wide gate gets its earlier value back; the context's flag is simply set to
  // false.
  ~ComputeForced() {
    MovenaGL::mglGates().compute = saved_;
    rig_.producer->GetFeaturesForTesting().computeShader = false;
  }

 private:
  gltest::Rig &rig_;
  bool saved_;
};

// A layered float image of one layer (0x4002 one channel, 0x4003 four channels).
void MakeComputeImage(MovenaGL::MGLMultiImage &image, uint32_t format, uint32_t depth, uint32_t width, uint32_t height,
                      uint32_t layers) {
  // A failed ASSERT here ends only this helper; the calling test runs on with an image that has no
  // buffer.
  MovenaGL::MGLImageBufferInfo info{};
  info.format = format;
  info.depth = depth;
  info.width = width;
  info.height = height;
  ASSERT_EQ(image.CreateBuffer(&info, MovenaGL::bufferLayeredTexture, layers, 0), 0);
}

TEST(ComputeFilter, DispatchSizeBarrierBitsAndHeader) {
  // Each flag maps to one bit and the bits are or-ed together: 17 is 16 | 1, giving 0x8 | 0x20 =
  // 0x28, and 31 sets all five, giving 0x2F.
  const struct {
    uint32_t flags, bits;
  } barriers[] = {{17, 0x28}, {0, 0}, {1, 0x20}, {2, 0x1}, {4, 0x2}, {8, 0x4}, {16, 0x8}, {31, 0x2F}};
  for (const auto &row : barriers) EXPECT_EQ(MovenaGL::mglComputeBarrierBits(row.flags), row.bits) << row.flags;

  ComputeTestDescriptor d;
  S3DOpenGLShadowmapDepthFilter5x5Shader::Describe(&d);
  EXPECT_EQ(MovenaGL::MGLOpenGLComputeShader::ComputeShaderHeader(d),
            "#version 320 es\r\nprecision highp float;\r\n"
            "layout(local_size_x = 16, local_size_y = 16, local_size_z = 1) in;\r\n");
  // The version is read from the description; the 17 characters compared are the first line with
  // its line end.
  d.version = 310;
  EXPECT_EQ(MovenaGL::MGLOpenGLComputeShader::ComputeShaderHeader(d).substr(0, 17), "#version 310 es\r\n");

  // Groups cover the output image; without an output there is nothing to dispatch.
  MovenaGL::MGLMultiImage output;
  MakeComputeImage(output, 0x4003 | MovenaGL::formatFlagAlpha, 128, 1000, 600, 1);
  // There is no Rig in this test, so the locks are asked for directly before a context is
  // constructed.
  gltest::EnsureSystemLocks();
  MovenaGL::MGLOpenGLWindowProducer context;  // never bound
  S3DOpenGLShadowmapDepthFilter5x5Shader filter(&context);
  // Filled with nines so that the zeros must have been written by the call and are not left-over
  // values.
  uint64_t groups[3] = {9, 9, 9};
  filter.GetDispatchSize(groups);
  EXPECT_EQ(groups[0] + groups[1] + groups[2], 0u);
  // The local size comes from the build; an unbuilt program keeps 1 x 1 x 1.
  filter.SetOutputImage(&output);
  filter.GetDispatchSize(groups);
  EXPECT_EQ(groups[0], 1000u);
  EXPECT_EQ(groups[1], 600u);
  EXPECT_EQ(groups[2], 1u);
  // Compute off: no build, no dispatch.
  EXPECT_EQ(filter.BuildComputeShaderSource(&d, nullptr), -1);
  // The size is 1 x 1 x 1, so the -1 below cannot be put down to an empty dispatch.
  const MovenaGL::DispatchParams params{{1, 1, 1}, nullptr, 0};
  EXPECT_EQ(filter.Dispatch(&context, &params), -1);
  filter.SetOutputImage(nullptr);
}

TEST(ComputeFilter, ComputeOffMakesNoFilter) {
  gltest::Rig rig;
  // No ComputeForced here: with the flag off the factory answers null, and callers must check for
  // it.
  EXPECT_EQ(rig.producer->CreateEffectShader(L"SHADOWMAP_FILTER_5X5"), nullptr);
  // A compute description given to the graphics builder is refused too.
  ComputeTestDescriptor d;
  S3DOpenGLShadowmapDepthFilter5x5Shader::Describe(&d);
  // The test owns this object and deletes it itself. The refusal is 1, not the -1 that a compute
  // build answers when compute is off.
  MovenaGL::S3DCustomShader *custom = rig.producer->CreateCustomShader(0);
  EXPECT_EQ(rig.producer->CompileCustomShader(custom, &d, nullptr), 1);  // not a compute object
  delete custom;
}

TEST(ComputeFilter, FlatDepthGivesDepthAndSquaredDepth) {
  // Neither side is a multiple of the local size 16, so the last groups reach past the image edge;
  // two layers show that the filter goes beyond the first.
  constexpr uint32_t kWidth = 20, kHeight = 18, kLayers = 2;
  // Both 0.375 and its square 0.140625 are exact in binary. Averaging a flat image must return the
  // same depth, so any difference comes from the filter.
  constexpr float kDepth = 0.375f;
  MovenaGL::MGLMultiImage input, output;
  MakeComputeImage(input, 0x4002, 32, kWidth, kHeight, kLayers);
  MakeComputeImage(output, 0x4003 | MovenaGL::formatFlagAlpha, 128, kWidth, kHeight, kLayers);
  MovenaGL::MGLImageMemory *block = input.GetImageMemory();
  ASSERT_NE(block, nullptr);
  MovenaGL::MGLImageMemory *root = block->Root();
  // The fill covers the root block's own width and height, not kWidth x kHeight, since every layer
  // is expected to hold the depth later. Rows are stepped by the pitch, which may exceed the
  // width.
  for (uint32_t y = 0; y < root->info.height; ++y) {
    auto *row = reinterpret_cast<float *>(root->pixels + static_cast<size_t>(y) * root->info.pitchLine);
    for (uint32_t x = 0; x < root->info.width; ++x) row[x] = kDepth;
  }
  gltest::Rig rig;
  // Must come before CreateEffectShader, which otherwise gives null.
  ComputeForced forced(rig);
  auto *filter = BSLCast<S3DOpenGLShadowmapDepthFilter5x5Shader>(rig.producer->CreateEffectShader(L"SHADOWMAP_FILTER_5X5"));
  ASSERT_NE(filter, nullptr);
  uint64_t local[3];
  // Already 16 x 16 x 1 without a separate build call, so creating the effect has built the
  // program; an unbuilt one would say 1 x 1 x 1.
  filter->GetWorkGroupSize(local);
  EXPECT_EQ(local[0], 16u);
  EXPECT_EQ(local[1], 16u);
  EXPECT_EQ(local[2], 1u);
  // The build made the deviation-3 kernel.
  EXPECT_NEAR(filter->GetKernel()[12], 0.12668f, 1e-5);
  // Of the 25 row-by-row weights, index 12 is the centre (2 * 5 + 2) and index 0 a corner.
  EXPECT_NEAR(filter->GetKernel()[0], 0.00880f, 1e-5);
  // At 16 x 16 a 1000 x 600 output takes 63 x 38 groups.
  MovenaGL::MGLMultiImage large;
  MakeComputeImage(large, 0x4003 | MovenaGL::formatFlagAlpha, 128, 1000, 600, 1);
  filter->SetOutputImage(&large);
  uint64_t groups[3];
  // The division rounds up: 1000 / 16 = 62.5 becomes 63 and 600 / 16 = 37.5 becomes 38. Rounding
  // down would leave the last 8 columns and 8 rows unfiltered.
  filter->GetDispatchSize(groups);
  EXPECT_EQ(groups[0], 63u);
  EXPECT_EQ(groups[1], 38u);
  EXPECT_EQ(groups[2], 1u);
  {
    // Without an input image no sizes are exported: images and kernel only.
    MovenaGL::S3DShaderParameterTable sizeless;
    filter->WriteParameters(&sizeless);
    EXPECT_EQ(sizeless.GetCount(), 3u);
  }
  filter->SetInputImage(&input);
  filter->SetOutputImage(&output);
  filter->GetDispatchSize(groups);
  // 20 / 16 and 18 / 16 both round up to 2; the third count is the number of layers.
  EXPECT_EQ(groups[0], 2u);
  EXPECT_EQ(groups[1], 2u);
  EXPECT_EQ(groups[2], kLayers);
  MovenaGL::S3DShaderParameterTable table;
  filter->WriteParameters(&table);
  // With an input image, three size entries join the two images and the kernel.
  EXPECT_EQ(table.GetCount(), 6u);
  MovenaGL::MGLOpenGLShaderProgram *before = rig.producer->GetCurrentProgram();
  // The qualified name calls that class's Execute directly, without virtual dispatch.
  ASSERT_EQ(filter->MovenaGL::S3DShadowmapDepthFilter5x5Interface::Execute(rig.producer, 17), 0);
  EXPECT_EQ(rig.producer->GetCurrentProgram(), before) << "the dispatch gives the program it found back";

  // Starts at -1, which neither a depth nor its square can be here, so a texel that was never read
  // back fails the checks.
  std::vector<float> texels(static_cast<size_t>(kWidth) * kHeight * 4 * kLayers, -1.0f);
  // An ASSERT inside the lambda leaves only the lambda; this flag stays false then and stops the
  // test before it compares texels.
  bool ran = false;
  rig.RunGL([&] {
    MovenaGL::MGLOpenGLTextureBuffer *buffer = MovenaGL::MGLOpenGLTextureBuffer::AttachToImage(rig.producer, &output, nullptr);
    ASSERT_NE(buffer, nullptr);
    MovenaGL::MGLOpenGLTextureBuffer::GLResource *resource = buffer->GetGLResource(rig.producer);
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(resource->texture, 0u);
    GLuint frame = 0;
    // OpenGL ES has no glGetTexImage, so each layer is attached to a temporary frame buffer and
    // read from there.
    glGenFramebuffers(1, &frame);
    glBindFramebuffer(GL_FRAMEBUFFER, frame);
    for (uint32_t layer = 0; layer < kLayers; ++layer) {
      glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, resource->texture, 0, static_cast<GLint>(layer));
      ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
      // Layer 1 starts 20 * 18 * 4 = 1440 floats in, matching the flat index used by the
      // comparison below.
      glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_FLOAT, texels.data() + layer * kWidth * kHeight * 4);
      ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &frame);
    ran = true;
  });
  ASSERT_TRUE(ran);
  for (uint32_t i = 0; i < kWidth * kHeight * kLayers; ++i) {
    const std::string at = "texel " + std::to_string(i);
    // ASSERT stops at the first wrong texel instead of reporting up to 720 of them.
    ASSERT_NEAR(texels[i * 4 + 0], kDepth, 1e-5) << at;
    ASSERT_NEAR(texels[i * 4 + 1], kDepth * kDepth, 1e-5) << at;
    ASSERT_EQ(texels[i * 4 + 2], 0.0f) << at;
    ASSERT_EQ(texels[i * 4 + 3], 0.0f) << at;
  }
  filter->SetInputImage(nullptr);
  filter->SetOutputImage(nullptr);
}

TEST(ComputeFilter, BinaryKeepsTheLocalSize) {
  gltest::Rig rig;
  ComputeForced forced(rig);
  ComputeTestDescriptor d;
  S3DOpenGLShadowmapDepthFilter5x5Shader::Describe(&d);
  // Two different sizes, neither the default 16, so swapped axes or an ignored description would
  // show.
  d.localSize[0] = 8;
  d.localSize[1] = 4;
  MovenaGL::S3DShaderBinary binary;
  S3DOpenGLShadowmapDepthFilter5x5Shader built(rig.producer);
  // A separate object that is never built, so its local size can only come from the binary.
  S3DOpenGLShadowmapDepthFilter5x5Shader loaded(rig.producer);
  bool ran = false;
  rig.RunGL([&] {
    ASSERT_EQ(built.BuildComputeShaderSource(&d, nullptr), 0);
    ASSERT_EQ(rig.producer->SaveCustomShaderBinary(&binary, &built), 0);
    // The fallback 0 makes a missing property fail instead of passing as the right size.
    EXPECT_EQ(binary.GetIntegerProperty(L"local_size_x", 0), 8);
    EXPECT_EQ(binary.GetIntegerProperty(L"local_size_y", 0), 4);
    ASSERT_EQ(loaded.LoadProgramBinary(&binary, nullptr), 0);
    uint64_t size[3];
    loaded.GetWorkGroupSize(size);
    EXPECT_EQ(size[0], 8u);
    EXPECT_EQ(size[1], 4u);
    EXPECT_EQ(size[2], 1u);
    EXPECT_GE(loaded.FindUniform(L"u_filterKernel"), 0);  // declared again after the load
    // Both programs are released here, on the GL thread, before the shader objects are destroyed
    // on the test thread.
    built.ReleaseProgram();
    loaded.ReleaseProgram();
    ran = true;
  });
  ASSERT_TRUE(ran);
}

}  // namespace
