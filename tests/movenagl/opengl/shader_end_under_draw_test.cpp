// Shaders whose end comes while the render thread draws with them: a script thread removes a
// custom shader by name, or the whole table goes, in the middle of a frame that uses it (a
// program in use, a renderer's lists); and a context deleted without releasing its resources
// first still frees its own programs.
#include <gtest/gtest.h>

#include <GLES3/gl32.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_directly_renderer.h"
#include "common/movenagl/opengl/shader/default/default_shader_draw_features.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/opengl/shader/mgl_opengl_shader_program.h"
#include "common/movenagl/opengl/shader/s3d_shader_descriptor.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "common/movenagl/render/s3d_shader_value.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"
#include "renderer_test_images.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using namespace MovenaGL;

bool BuildRemovableShader(MGLOpenGLContext *device, const wchar_t *name) {
  std::string text = "<shader><feature language=\"glsl\" base_shader=\"non_shading\"/></shader>";
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  SSystem::SXMLDocument document;
  if (document.ReadDocument(&file, nullptr, 1) != 0) return false;
  S3DRenderDevice::ShaderDescriptor descriptor;
  descriptor.ReadDescription(document.FindElement(SSystem::SXMLDocument::xmlTag, L"shader"));
  return device->BuildCustomShader(name, &descriptor, nullptr, nullptr, nullptr) != nullptr;
}

TEST(ShaderEndUnderDraw, AShaderRemovedByAnotherThreadMidFrameEndsAfterTheFrame) {
  const struct {
    const char *name;
    std::function<void(MGLOpenGLContext *)> remove;
  } rows[] = {
      {"removed by name", [](MGLOpenGLContext *d) { EXPECT_TRUE(d->RemoveCustomShaderNamed(L"tinted")); }},
      {"the whole table", [](MGLOpenGLContext *d) { d->RemoveCustomShader(0, d->GetCustomShaderCount()); }},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    gltest::Rig rig;
    ASSERT_TRUE(BuildRemovableShader(rig.producer, L"tinted"));
    GLuint name = 0;
    ASSERT_TRUE(rig.RunGL([&] {
      auto *program = BSLCast<MGLOpenGLShaderProgram>(rig.producer->GetCustomShaderAs(L"tinted"));
      ASSERT_NE(program, nullptr);
      rig.producer->UseShaderProgram(program);
      name = program->GetProgramName();
      // A script thread lets the shader go while this frame draws with it.
      std::thread script([&] { row.remove(rig.producer); });
      script.join();
      EXPECT_EQ(rig.producer->GetCustomShaderAs(L"tinted"), nullptr);
      // A take of the context nested in the frame (a paint inside it) leaves it to the frame.
      ASSERT_EQ(rig.producer->AttachGLCurrent(nullptr), 0);
      EXPECT_EQ(rig.producer->DetachGLCurrent(nullptr), 0);
      // The draw goes on with it to its end.
      const float alpha = 0.5f;
      program->SetUniform(program->FindUniform(L"u_fpEffectAlpha"), uniformFloat, &alpha, 1);
      EXPECT_EQ(program->GetProgramName(), name);
      EXPECT_TRUE(glIsProgram(name));
      glDrawArrays(GL_TRIANGLES, 0, 3);
      rig.producer->UseShaderProgram(nullptr);
    }));
    // The next frame finds it gone, its GL program with it.
    ASSERT_TRUE(rig.RunGL([&] {
      EXPECT_FALSE(glIsProgram(name));
      EXPECT_EQ(rig.producer->GetCurrentProgram(), nullptr);
    }));
  }
}

// A renderer drawing with the shader hears of the removal on the render thread, at the next
// frame: the script thread never changes its lists or programs under its draw.
TEST(ShaderEndUnderDraw, ARendererDrawingWithARemovedShaderFinishesItsFrameWithIt) {
  gltest::Rig rig;
  ASSERT_TRUE(BuildRemovableShader(rig.producer, L"tinted"));
  gltest::RendererImage target(16, 16);
  ASSERT_TRUE(target.ok);
  S3DMaterial material;
  material.SetSurfaceAttribute(DefaultSurfaceAttribute());
  const float p[16] = {-6, -6, 256, 0, -6, 6, 256, 0, 6, -6, 256, 0, 6, 6, 256, 0};
  const uint32_t colours[8] = {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0};
  const float screen[3] = {8, 8, 256};
  auto renderer = std::make_unique<S3DOpenGLDirectlyRenderer>();
  S3DCustomShader *tinted = nullptr;
  ASSERT_TRUE(rig.RunGL([&] {
    renderer->AttachTargetImage(&target.image, nullptr, nullptr);
    renderer->SetProjectionScreen(screen, 1.0, 1.0);
    tinted = rig.producer->GetCustomShaderAs(L"tinted");
    renderer->AttachCustomShader(tinted);
    ASSERT_EQ(renderer->GetCustomShader(), tinted);
    renderer->Begin3DRenderer(0);
    // The script removes it while the frame draws its lists.
    std::atomic<bool> removed{false};
    std::thread script([&] {
      EXPECT_TRUE(rig.producer->RemoveCustomShaderNamed(L"tinted"));
      removed.store(true, std::memory_order_relaxed);
    });
    for (int drawn = 0; drawn < 4 || (!removed.load(std::memory_order_relaxed) && drawn < 100000); ++drawn) {
      ASSERT_EQ(renderer->AddTriangleStrip(&material, 0, 2, p, nullptr, nullptr, colours), 0);
    }
    script.join();
    EXPECT_EQ(renderer->GetCustomShader(), tinted);
    renderer->End3DRenderer(0);
    renderer->Finish();
  }));
  ASSERT_TRUE(rig.RunGL([&] {
    EXPECT_EQ(renderer->GetCustomShader(), nullptr);
    renderer->Begin3DRenderer(0);
    EXPECT_EQ(renderer->AddTriangleStrip(&material, 0, 2, p, nullptr, nullptr, colours), 0);
    renderer->End3DRenderer(0);
    renderer->Finish();
    renderer->DetachTargetImage();
    renderer.reset();
  }));
}

// A node of the device's list that draws on the render thread, counting what it hears.
class RenderThreadHearer : public S3DRenderDevice::Notify {
 public:
  bool HearsRemovalsOnRenderThread() const override { return true; }
  void OnRemoveCustomShaders(S3DRenderDevice *) override { ++heard; }
  int heard = 0;
};

// Shaders removed together are heard of together: the renderers forget what they kept once for
// the batch, on the render thread, and every shader of it ends there.
TEST(ShaderEndUnderDraw, ShadersRemovedTogetherAreHeardOfOnceOnTheRenderThread) {
  gltest::Rig rig;
  const wchar_t *names[] = {L"tinted a", L"tinted b", L"tinted c"};
  std::vector<GLuint> programs;
  for (const wchar_t *name : names) {
    ASSERT_TRUE(BuildRemovableShader(rig.producer, name));
    programs.push_back(BSLCast<MGLOpenGLShaderProgram>(rig.producer->GetCustomShaderAs(name))->GetProgramName());
  }
  RenderThreadHearer hearer;
  ASSERT_TRUE(rig.RunGL([&] { hearer.LinkNotify(rig.producer); }));
  rig.producer->RemoveCustomShader(0, rig.producer->GetCustomShaderCount());
  ASSERT_TRUE(rig.RunGL([&] {
    EXPECT_EQ(hearer.heard, 1);
    for (GLuint program : programs) EXPECT_FALSE(glIsProgram(program));
    hearer.UnlinkNotify();
  }));
}

// A context the render thread uses directly, as a software or test device does.
class DirectRenderContext : public MGLOpenGLContext {
 public:
  bool IsOnRenderThread() override { return true; }
  int32_t WaitUntilAsyncAllProcedures(int64_t) override { return 0; }
};

// The leak check of the sanitizer build sees the variant objects a context's end keeps.
TEST(ShaderEndUnderDraw, AContextDeletedWithoutReleasingFreesItsDrawVariants) {
  gltest::Rig rig;
  bool built = false;
  rig.window->RunOnRenderThread([&] {
    auto *context = new DirectRenderContext;
    built = context->GetDrawVariant(2, drawFeatureLighting) != nullptr &&
            context->GetDrawVariant(1, drawFeatureLighting | drawFeatureFog) != nullptr;
    EXPECT_EQ(context->GetDrawVariantCount(), 2u);
    delete context;
  });
  EXPECT_TRUE(built);
}

}  // namespace
