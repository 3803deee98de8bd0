// A custom shader the script removes from its device while a vertex buffer has recorded with it
// and the OpenGL render context still has it attached: both forget it, and the buffer's triangle
// is drawn on with the default program (pixels read back; the sanitizer build sees no use of the
// deleted program).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bindings/sorvath/frame/native_frame.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/opengl/shader/s3d_shader_descriptor.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "lit_triangle_program.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"
#include "tests/bindings/sorvath/image/package_run.h"
#include "tools/gl_rig/gl_rig.h"

namespace sorvath_render_test {
namespace {

MovenaGL::S3DRenderContextInterface *g_pShaderRenderer = nullptr;

// ShaderTest.renderer(): the test's render context, referred to, not owned.
void ShaderTestRenderer(Sorvath::LContext &context) {
  if (g_pShaderRenderer == nullptr) {
    Sorvath::ReturnObject(context, nullptr);
    return;
  }
  Sorvath::LObjPtr wrapper = Sorvath::NewNativeObject(
      *context.m_pVM, U"RuxalTez4.RenderContext",
      Sorvath::MakeReference(static_cast<MovenaGL::MGLPaintContextInterface *>(g_pShaderRenderer)));
  Sorvath::ReturnObject(context, wrapper.Get());
}

const bool shaderTestRegistered = [] {
  static Sorvath::LNativeFuncEntry natives[] = {{U"ShaderTest_renderer", &ShaderTestRenderer, nullptr}};
  for (Sorvath::LNativeFuncEntry &entry : natives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

TEST(SorvathRemovedShader, WhatHadItAttachedForgetsItAndDrawsWithTheDefaultProgram) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext()) << rig.window->ContextError();
  EXPECT_TRUE(rig.producer->CompileDefaultShader(1));
  EXPECT_TRUE(rig.producer->CompileDefaultShader(2));
  // "lit" is built before the program runs: it only has to exist on the device.
  {
    std::string text = "<shader><feature language=\"glsl\" base_shader=\"non_shading\"/></shader>";
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    SSystem::SXMLDocument document;
    ASSERT_EQ(document.ReadDocument(&file, nullptr, 1), 0);
    MovenaGL::S3DRenderDevice::ShaderDescriptor descriptor;
    descriptor.ReadDescription(document.FindElement(SSystem::SXMLDocument::xmlTag, L"shader"));
    ASSERT_NE(rig.producer->BuildCustomShader(L"lit", &descriptor, nullptr, nullptr, nullptr), nullptr);
  }
  auto renderer = std::make_unique<MovenaGL::S3DOpenGLBufferedRenderer>(rig.producer);
  g_pShaderRenderer = renderer.get();
  // The buffer records its triangle with the shader attached; the removal comes between the
  // recording and the draw.
  const auto ran = sorvath_image_test::RunWithPackage(
      "class ShaderTest { public static native RuxalTez4.RenderContext renderer(); }"
      "RuxalTez4.RenderContext glrc = ShaderTest.renderer();"
      "RuxalTez4.RenderDevice gl = glrc.getRenderDeviceObject();"
      "RuxalTez4.CustomShader lit = gl.getCustomShaderAs(\"lit\");"
      "String drop() { gl.removeCustomShader(\"lit\"); return \"\"; }" +
      Program(LitTriangle("1.0; RuxalTez4.VertexBuffer kept = vb; kept.attachCustomShader(lit); rc.attachCustomShader(lit)",
                          "drop() + vb.renderBufferTo(rc)", "glrc")) +
      "out(\"\" + (lit != null) + (rc.getCustomShader() == null) + (kept.getCustomShader() == null)"
      "  + (gl.getCustomShaderAs(\"lit\") == null));");
  g_pShaderRenderer = nullptr;
  renderer.reset();
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  Pixels drawn;
  ASSERT_TRUE(ReadPixels(ran.out, drawn)) << ran.out;
  EXPECT_GT(Channel(drawn.inside, 8), 200u) << std::hex << drawn.inside;
  EXPECT_EQ(drawn.outside & 0x00FFFFFF, 0u) << std::hex << drawn.outside;
  EXPECT_NE(ran.out.find(" 1111 "), std::string::npos) << ran.out;
}

}  // namespace
}  // namespace sorvath_render_test
