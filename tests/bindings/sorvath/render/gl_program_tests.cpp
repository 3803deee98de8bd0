// Whole programs drawn through an OpenGL render context on the GL rig's off-screen window,
// pixels read back: the lit triangle program, and a sprite tree whose renderable sprite draws
// in onRender. The program is handed the context (and the frame) by test natives, the rest is
// the package's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bindings/sorvath/frame/native_frame.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "lit_triangle_program.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/bindings/sorvath/sprite/log_capture.h"
#include "system/file/file_confinement.h"
#include "tools/gl_rig/gl_rig.h"

namespace sorvath_render_test {
namespace {

MovenaGL::S3DRenderContextInterface *g_pRenderer = nullptr;

// GLTest.renderer(): the test's render context, referred to, not owned.
void sorvath_func_GLTest_renderer(Sorvath::LContext &context) {
  if (g_pRenderer == nullptr) {
    Sorvath::ReturnObject(context, nullptr);
    return;
  }
  Sorvath::LObjPtr wrapper = Sorvath::NewNativeObject(
      *context.m_pVM, U"RuxalTez4.RenderContext",
      Sorvath::MakeReference(static_cast<MovenaGL::MGLPaintContextInterface *>(g_pRenderer)));
  Sorvath::ReturnObject(context, wrapper.Get());
}

// GLTest.frame(sprite, flags): one frame of the sprite's tree as a window draws it (prepare,
// render, finish) on the test's render context.
void sorvath_func_GLTest_frame(Sorvath::LContext &context) {
  Sorvath::LNativeArgs args(context);
  auto *sprite = args.NeedEngineObject<MovenaGL::MGLSprite>();
  if (sprite == nullptr || g_pRenderer == nullptr) return;
  const int32_t flags = args.NextInt32();
  sprite->PrepareFrame();
  sprite->Render(static_cast<MovenaGL::MGLPaintContextInterface *>(g_pRenderer), flags);
  sprite->FinishFrame();
}

Sorvath::LNativeFuncEntry testNatives[] = {{U"GLTest_renderer", &sorvath_func_GLTest_renderer, nullptr},
                                           {U"GLTest_frame", &sorvath_func_GLTest_frame, nullptr}};
const bool testNativesRegistered = [] {
  for (Sorvath::LNativeFuncEntry &entry : testNatives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

class SorvathGLProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    rig = std::make_unique<gltest::Rig>();
    ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
    EXPECT_TRUE(rig->producer->CompileDefaultShader(1));
    EXPECT_TRUE(rig->producer->CompileDefaultShader(2));
    renderer = std::make_unique<MovenaGL::S3DOpenGLBufferedRenderer>(rig->producer);
    g_pRenderer = renderer.get();
  }
  void TearDown() override {
    g_pRenderer = nullptr;
    renderer.reset();
    rig.reset();
  }

  Pixels Render(const char *lightZ, const char *colours) {
    const auto ran = sorvath_image_test::RunWithPackage(
        "class GLTest { public static native RuxalTez4.RenderContext renderer(); }" +
        Program(LitTriangle(lightZ, "vb.renderBufferTo(rc)", "GLTest.renderer()", colours)));
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    Pixels pixels;
    EXPECT_TRUE(ReadPixels(ran.out, pixels)) << ran.out;
    return pixels;
  }

  std::unique_ptr<gltest::Rig> rig;  // outlives the renderer
  std::unique_ptr<MovenaGL::S3DOpenGLBufferedRenderer> renderer;
};

TEST_F(SorvathGLProgram, AVertexBufferTriangleDrawsThroughOpenGL) {
  const Pixels drawn = Render("1.0", "c[i * 2] = 0; c[i * 2 + 1] = 0xFF00FF00;");
  EXPECT_EQ(Channel(drawn.inside, 24), 0xFFu);
  EXPECT_GT(Channel(drawn.inside, 8), 200u) << std::hex << drawn.inside;
  EXPECT_LT(Channel(drawn.inside, 16), 30u) << std::hex << drawn.inside;
  EXPECT_LT(Channel(drawn.inside, 0), 30u) << std::hex << drawn.inside;
  EXPECT_EQ(drawn.outside & 0x00FFFFFF, 0u) << std::hex << drawn.outside;
}

// Without vertex colours, and with the context's shading set to Gouraud, the material's colour is
// what the light shades.
TEST_F(SorvathGLProgram, TheLightShadesAMaterialColouredTriangle) {
  const char *material = "levels[2] = 0; levels[3] = 0x00FF00; levels[6] = 0; mat.updateBuffer(); pb.pColor = null;";
  const Pixels lit = Render("1.0; rc.setShadingFlag(2)", material);
  const Pixels dark = Render("1.0; rc.setShadingFlag(2); lights[0].rgbColor = 0", material);
  EXPECT_GT(Channel(lit.inside, 8), 150u) << std::hex << lit.inside;
  EXPECT_LT(Channel(dark.inside, 8), 30u) << std::hex << dark.inside;
}

// A GLSL shader built on the OpenGL device from a description file draws the triangle in its
// own colour: blue, where the material and its light would give green.
TEST_F(SorvathGLProgram, ACustomShaderBuiltOnTheDeviceDrawsTheTriangle) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("sorvath_gl_shader_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  std::ofstream(root / "flat.xml")
      << "<shader><feature language=\"glsl\" base_shader=\"non_shading\"/>"
         "<vertex_shader>void main() {\n vec3 p;\n vec3 n;\n vertex_common(p, n);\n"
         " gl_Position = u_mat4PerspectiveView * vec4(p, 1.0);\n}\n</vertex_shader>"
         "<fragment_shader>void main() { write_frag1(vec4(0.0, 0.0, 1.0, 1.0)); }\n</fragment_shader></shader>";
  SSystem::SetConfinementRoots({SSystem::ResolveNativePath(root.string())}, {});
  const std::string build =
      "1.0; RuxalTez4.RenderDevice gl = rc.getRenderDeviceObject();"
      "RuxalTez4.RenderDevice.ShaderDesc desc = new RuxalTez4.RenderDevice.ShaderDesc();"
      "boolean described = desc.loadDescription(\"" + (root / "flat.xml").string() + "\");"
      "RuxalTez4.CustomShader flat = gl.buildCustomShader(\"flat\", desc); boolean attached = rc.attachCustomShader(flat)";
  const auto ran = sorvath_image_test::RunWithPackage(
      "class GLTest { public static native RuxalTez4.RenderContext renderer(); }" +
      Program(LitTriangle(build.c_str(), "vb.renderBufferTo(rc)", "GLTest.renderer()",
                          "c[i * 2] = 0; c[i * 2 + 1] = 0xFF00FF00;")) +
      "out(\"\" + described + (flat != null) + attached + (gl.getCustomShaderAs(\"flat\") != null));");
  SSystem::ClearConfinementRoots();
  std::filesystem::remove_all(root);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_NE(ran.out.find(" 1111 "), std::string::npos) << ran.out;
  Pixels drawn;
  ASSERT_TRUE(ReadPixels(ran.out, drawn)) << ran.out;
  EXPECT_GT(Channel(drawn.inside, 0), 200u) << std::hex << drawn.inside;
  EXPECT_LT(Channel(drawn.inside, 8), 30u) << std::hex << drawn.inside;
  EXPECT_EQ(drawn.outside & 0x00FFFFFF, 0u) << std::hex << drawn.outside;
}

// A custom shader samples an image uniform: the context names the image until it draws, so the
// image lives on after the script has let go of it, and the triangle comes out in its red.
TEST_F(SorvathGLProgram, AnImageUniformOutlivesTheScriptsHoldUntilTheContextDraws) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("sorvath_gl_sampler_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  std::ofstream(root / "sampled.xml")
      << "<shader><feature language=\"glsl\" base_shader=\"non_shading\"/>"
         "<uniforms><uniform name=\"u_samplerPicked\" type=\"sampler\"/></uniforms>"
         "<vertex_shader>void main() {\n vec3 p;\n vec3 n;\n vertex_common(p, n);\n"
         " gl_Position = u_mat4PerspectiveView * vec4(p, 1.0);\n}\n</vertex_shader>"
         "<fragment_shader>uniform sampler2D u_samplerPicked;\n"
         "void main() { write_frag1(vec4(TEX2D(u_samplerPicked, vec2(0.5, 0.5)).rgb, 1.0)); }\n"
         "</fragment_shader></shader>";
  SSystem::SetConfinementRoots({SSystem::ResolveNativePath(root.string())}, {});
  const std::string build =
      "1.0; RuxalTez4.RenderDevice gl = rc.getRenderDeviceObject();"
      "RuxalTez4.RenderDevice.ShaderDesc desc = new RuxalTez4.RenderDevice.ShaderDesc();"
      "boolean described = desc.loadDescription(\"" + (root / "sampled.xml").string() + "\");"
      "RuxalTez4.CustomShader sampled = gl.buildCustomShader(\"sampled\", desc); boolean attached = rc.attachCustomShader(sampled);"
      "RuxalTez4.Image red = new RuxalTez4.Image(); red.createImage(4, 4, RuxalTez4.Image.formatARGB, 32);"
      "red.fillImage(0xFFFF0000); boolean named = rc.setCustomShaderUniformImage(\"u_samplerPicked\", 8, red);"
      "red = null";
  const auto ran = sorvath_image_test::RunWithPackage(
      "class GLTest { public static native RuxalTez4.RenderContext renderer(); }" +
      Program(LitTriangle(build.c_str(), "vb.renderBufferTo(rc)", "GLTest.renderer()",
                          "c[i * 2] = 0; c[i * 2 + 1] = 0xFF00FF00;")) +
      "out(\"\" + described + (sampled != null) + attached + named);");
  SSystem::ClearConfinementRoots();
  std::filesystem::remove_all(root);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_NE(ran.out.find(" 1111 "), std::string::npos) << ran.out;
  Pixels drawn;
  ASSERT_TRUE(ReadPixels(ran.out, drawn)) << ran.out;
  EXPECT_GT(Channel(drawn.inside, 16), 200u) << std::hex << drawn.inside;
  EXPECT_LT(Channel(drawn.inside, 8), 30u) << std::hex << drawn.inside;
  EXPECT_EQ(drawn.outside & 0x00FFFFFF, 0u) << std::hex << drawn.outside;
}

// Procedures go to the OpenGL device's own thread: a synchronous one has run there when the call
// returns, and one that disposes the device value it was posted through runs to its end, with
// the device still serving the next one.
TEST_F(SorvathGLProgram, ProceduresRunOnTheDevicesThreadAndOutliveADisposedDevice) {
  const auto ran = sorvath_image_test::RunWithPackage(
      "class GLTest { public static native RuxalTez4.RenderContext renderer(); }"
      "RuxalTez4.RenderDevice gl = GLTest.renderer().getRenderDeviceObject(); int* seen = new int[3];"
      "Console.print(\"\" + gl.procedure(function[seen, gl]() { seen[0] = gl.isOnRenderThread() ? 1 : 2; }, 1)"
      "  + seen[0] + gl.isOnRenderThread() + \" \");"
      "RuxalTez4.RenderDevice held = GLTest.renderer().getRenderDeviceObject();"
      "Console.print(\"\" + held.procedure(function[seen, held, gl]() { held.dispose();"
      "  seen[1] = gl.isOnRenderThread() ? 1 : 2; }, 1) + seen[1] + \" \");"
      "try { held.isOnRenderThread(); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "Console.print(\"\" + gl.procedure(function[seen]() { seen[2] = 1; }, 1) + seen[2]);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "110 11 NullPointerException 11");
}

// A renderable sprite fills its top-left quarter in onRender; its rectangle child covers the
// bottom-right one. When onRender throws after drawing, the child is drawn all the same.
TEST_F(SorvathGLProgram, ARenderableSpriteDrawsInOnRenderAndAThrowLeavesItsChildrenDrawn) {
  for (const bool throws : {false, true}) {
    sorvath_sprite_test::LogCapture log;
    const auto ran = sorvath_image_test::RunWithPackage(
        std::string("class GLTest { public static native RuxalTez4.RenderContext renderer();"
                    "  public static native void frame(RuxalTez4.Sprite sprite, int flags); }"
                    "class Drawn extends RuxalTez4.RenderableSprite { public boolean boom = false;"
                    "  public void onRender(RuxalTez4.RenderContext rc, int flags) {"
                    "    rc.fillRectangle(0, 0, 8, 8, 0xFFFF0000); if (boom) throw \"render broke\"; } }"
                    "RuxalTez4.RenderContext rc = GLTest.renderer();"
                    "RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(16, 16, RuxalTez4.Image.formatARGB, 32);"
                    "rc.attachTargetImage(img); rc.fillClearTarget(0xFF000000);"
                    "Drawn top = new Drawn(); top.boom = ") +
        (throws ? "true" : "false") +
        ";"
        "RuxalTez4.RectangleSprite child = new RuxalTez4.RectangleSprite(); child.setRectangleSize(8, 8);"
        "child.setRectangleColor(0xFF0000FF); child.setPosition(8, 8); top.addChild(child);"
        "GLTest.frame(top, 0); Console.print(\"\" + rc.finish());"
        "uint* px = new uint[1]; img.getPixelARGB(px, 3, 3); Console.print(\" \" + px[0]);"
        "img.getPixelARGB(px, 12, 12); Console.print(\" \" + px[0]); img.getPixelARGB(px, 12, 3); Console.print(\" \" + px[0]);");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    // Red where onRender filled, blue under the child, the cleared black elsewhere.
    EXPECT_EQ(ran.out, "1 4294901760 4278190335 4278190080") << (throws ? "throwing" : "plain");
    EXPECT_EQ(log.All().find("render broke") != std::string::npos, throws) << log.All();
  }
}

}  // namespace
}  // namespace sorvath_render_test
