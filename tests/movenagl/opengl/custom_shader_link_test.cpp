// Custom shaders built from descriptions on Mesa: every base shader with and without its own
// sources, sub-shaders and a geometry source compile and link; the context builds from any
// thread; a failing source reports the compile result and declares nothing.
#include <gtest/gtest.h>

#include <string>

#include "common/movenagl/opengl/effect/mgl_opengl_custom_shader.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using MovenaGL::MGLOpenGLCustomShader;
using LinkDescriptor = MovenaGL::S3DRenderDevice::ShaderDescriptor;

// Counts the uniform hook.
class CountingCustomShader : public MGLOpenGLCustomShader {
 public:
  using MGLOpenGLCustomShader::MGLOpenGLCustomShader;
  // Counts calls and not just whether one came, so a hook that runs twice for one program fails
  // the checks for exactly 1.
  void OnProgramReady() override { ++ready; }
  int ready = 0;
};

// Small limits are used so that the limiting lines take part in real compiles. The pieces are left
// alone, so each caller starts from a new descriptor.
void DescribeForLink(LinkDescriptor &d, int32_t base, uint32_t flags) {
  d.programType = 0;
  d.language = 1;
  d.version = 0;
  d.baseShader = base;
  d.features = flags;
  d.renderTargets = 2;
  d.boneLimit = 4;
  d.lightLimit = 2;
  d.shadowMapLimit = 1;
  d.subShaderFlags = 0;
}

// The std::string is made while bytes is still alive, so the result does not depend on the local
// buffer. A null text becomes an empty log.
std::string CustomLinkLog(const MGLOpenGLCustomShader &shader) {
  SSystem::SByteArray bytes;
  const char *utf8 = shader.GetInfoLog().GetUTF8(bytes);
  return utf8 ? utf8 : "";
}

// Defines the two functions that sub-shader flags 1 and 4 ask for. It calls utilDefaultLighting
// without defining it, so it compiles only when the shader's own pieces are joined with it.
constexpr char kLinkLightingSource[] =
    "void subLighting(out vec3 mulOut, out vec3 addOut, vec3 mulIn, vec3 addIn, vec3 lightColour,\n"
    "                 vec3 lightDirection, float shadow, float diffusion, float specular, float specularPower,\n"
    "                 bool doubleSided, float focus, highp vec3 position, highp vec3 positionDirection,\n"
    "                 vec3 normal) {\n"
    "  utilDefaultLighting(mulOut, addOut, mulIn, addIn, lightColour, lightDirection, shadow, diffusion,\n"
    "                      specular, specularPower, doubleSided, focus, position, positionDirection, normal);\n"
    "  mulOut *= 0.5;\n"
    "}\n"
    "vec3 subFogging(vec3 colour, vec3 fogColour, float depth) { return colour; }\n";

// None of the helpers or the uniform is declared here; the source relies on the text the custom
// shader puts before it.
constexpr char kLinkFragmentSource[] =
    "void main() {\n"
    "  vec4 c;\n"
    "  utilTextureColor(c, vec2(0.0));\n"
    "  write_frag2(c * u_fpEffectAlpha, vec3(0.0));\n"
    "}\n";

// Turns each triangle into a closed outline: k runs 0, 1, 2, 3 and i is 0, 1, 2, 0, which uses
// exactly the 4 vertices declared as the maximum. Stages are linked by name, so the g_ inputs must
// match the vertex outputs and the v_ outputs the fragment inputs.
constexpr char kLinkGeometrySource[] =
    "precision highp float;\n"
    "layout(triangles) in;\n"
    "layout(line_strip, max_vertices = 4) out;\n"
    "in vec3 g_vPosition[];\n"
    "in vec3 g_vNormal[];\n"
    "in vec2 g_vTextureCoord[];\n"
    "in vec4 g_vVertexMulColor[];\n"
    "in vec4 g_vVertexAddColor[];\n"
    "out vec3 v_vPosition;\n"
    "out vec3 v_vNormal;\n"
    "out vec2 v_vTextureCoord;\n"
    "out vec4 v_vVertexMulColor;\n"
    "out vec4 v_vVertexAddColor;\n"
    "void main() {\n"
    "  for (int k = 0; k < 4; k++) {\n"
    "    int i = k == 3 ? 0 : k;\n"
    "    v_vPosition = g_vPosition[i];\n"
    "    v_vNormal = g_vNormal[i];\n"
    "    v_vTextureCoord = g_vTextureCoord[i];\n"
    "    v_vVertexMulColor = g_vVertexMulColor[i];\n"
    "    v_vVertexAddColor = g_vVertexAddColor[i];\n"
    "    gl_Position = gl_in[i].gl_Position;\n"
    "    EmitVertex();\n"
    "  }\n"
    "  EndPrimitive();\n"
    "}\n";

TEST(CustomShaderLink, EveryBaseShaderLinks) {
  const struct {
    const char *name;
    int32_t base;
    uint32_t flags;
    bool lighting, fragment, geometry;
    int32_t subShaders;
    int32_t version;
  } rows[] = {
      {"no base shader", 0, 0xE00, false, false, false, 0, 0},
      {"no base shader, own fragment", 0, 0xE00, false, true, false, 0, 0},
      {"non shading", 0, 0xF00, false, false, false, 0, 0},
      {"gouraud", 2, 0x1F00 | 0x3F, false, false, false, 0, 0},
      {"gouraud with sub-shaders", 2, 0xF00, true, false, false, 1 | 4, 0},
      {"phong with geometry stage", 4, 0xF00 | 0x1F03F, false, false, false, 0, 0},
      {"phong without geometry stage", 4, 0x400F00 | 0x3, false, false, false, 0, 0},
      {"phong with sub-shaders", 4, 0x400F00, true, false, false, 1 | 4, 0},
      {"phong without base flag, own fragment", 4, 0xE00 | 0x11000, false, true, false, 0, 0},
      {"non shading with geometry source", 0, 0x200F00, false, true, true, 0, 0},
      {"GLSL ES 1.00", 2, 0xF00, false, false, false, 0, 100},
      {"multi-shaped with compute depth", 0, 0x2100E00, false, true, false, 0, 0},
  };
  gltest::Rig rig;
  // The checks sit inside the closure. If it were never run they would all be skipped silently, so
  // the flag is asserted at the end.
  bool ran = false;
  rig.RunGL([&] {
    for (const auto &row : rows) {
      // A new descriptor per row is required: pieces are only set when a row asks for them, and a
      // reused one would carry the previous row's sources along.
      LinkDescriptor d;
      DescribeForLink(d, row.base, row.flags);
      d.version = row.version;
      d.subShaderFlags = row.subShaders;
      if (row.lighting) d.pieces[LinkDescriptor::stageLighting] = {kLinkLightingSource, nullptr, 0};
      if (row.fragment) d.pieces[LinkDescriptor::stageFragment] = {kLinkFragmentSource, nullptr, 0};
      if (row.geometry) d.pieces[LinkDescriptor::stageGeometry] = {kLinkGeometrySource, nullptr, 0};
      CountingCustomShader shader(rig.producer);
      EXPECT_EQ(shader.BuildCustomShaderSource(&d, nullptr), 0) << row.name << "\n" << CustomLinkLog(shader);
      EXPECT_EQ(shader.ready, 1) << row.name;
      EXPECT_NE(shader.GetProgramName(), 0u) << row.name;
      // GL answers -1 for an attribute that is not active in the linked program, so this also
      // shows that the position is really used.
      EXPECT_GE(shader.GetAttributeLocation(MovenaGL::MGLOpenGLDefaultShader::a_vVertexPosition), 0) << row.name;
      // Stage 2 has text when the row brings a geometry source or when base 4 is not barred by
      // 0x400000. The row with 0x11E00 has no 0x100 and still expects the stage, because only the
      // base number and that one bit count.
      EXPECT_EQ(shader.GetStageSource(2).empty(), !(row.geometry || (row.base == 4 && !(row.flags & 0x400000))))
          << row.name;
      // The GL program is given back here, on the render thread, before the object goes out of
      // scope.
      shader.ReleaseProgram();
    }
    ran = true;
  });
  ASSERT_TRUE(ran);
}

TEST(CustomShaderLink, ContextBuildsOffTheRenderThreadAndRefusesOtherClasses) {
  gltest::Rig rig;
  LinkDescriptor d;
  DescribeForLink(d, 4, 0xF00);
  MovenaGL::S3DCustomShader *shader = rig.producer->CreateCustomShader(0);
  ASSERT_NE(BSLCast<MGLOpenGLCustomShader>(shader), nullptr);
  // Called from the test's own thread, without RunGL; the program name checked next shows that the
  // work was done by the time the call returned.
  EXPECT_EQ(rig.producer->CompileCustomShader(shader, &d, nullptr), 0);
  EXPECT_NE(BSLCast<MGLOpenGLCustomShader>(shader)->GetProgramName(), 0u);
  // A second build of the same object is refused by the program (it holds one).
  EXPECT_EQ(rig.producer->CompileCustomShader(shader, &d, nullptr), 1);
  // The order matters: the program is released on the render thread first, and only then does the
  // test delete the object it received from CreateCustomShader.
  rig.RunGL([&] { BSLCast<MGLOpenGLCustomShader>(shader)->ReleaseProgram(); });
  delete shader;
  // A default shader is no custom shader.
  MovenaGL::MGLOpenGLDefaultShader plain(rig.producer);
  EXPECT_EQ(rig.producer->CompileCustomShader(&plain, &d, nullptr), 1);
}

// A program loaded from its stored binary declares its uniforms as a built one does; a
// binary that does not load declares nothing.
TEST(CustomShaderLink, ALoadedBinaryIsReadyAsABuiltProgramIs) {
  gltest::Rig rig;
  bool ran = false;
  rig.RunGL([&] {
    LinkDescriptor d;
    DescribeForLink(d, 2, 0xF00);
    CountingCustomShader built(rig.producer);
    ASSERT_EQ(built.BuildCustomShaderSource(&d, nullptr), 0) << CustomLinkLog(built);
    MovenaGL::S3DShaderBinary binary;
    ASSERT_EQ(rig.producer->SaveCustomShaderBinary(&binary, &built), 0);
    CountingCustomShader loaded(rig.producer);
    // This object never saw the description. Its single ready call must come from the load itself,
    // which is what lets a loaded program stand in for a built one.
    ASSERT_EQ(loaded.LoadProgramBinary(&binary, nullptr), 0);
    EXPECT_EQ(loaded.ready, 1);
    MovenaGL::S3DShaderBinary empty;
    CountingCustomShader refused(rig.producer);
    EXPECT_NE(refused.LoadProgramBinary(&empty, nullptr), 0);
    EXPECT_EQ(refused.ready, 0);
    built.ReleaseProgram();
    loaded.ReleaseProgram();
    refused.ReleaseProgram();
    ran = true;
  });
  ASSERT_TRUE(ran);
}

TEST(CustomShaderLink, FailingSourceKeepsTheCompileResult) {
  gltest::Rig rig;
  bool ran = false;
  rig.RunGL([&] {
    LinkDescriptor d;
    DescribeForLink(d, 0, 0xE00);
    d.pieces[LinkDescriptor::stageFragment] = {"void main() { not glsl; }\n", nullptr, 0};
    CountingCustomShader shader(rig.producer);
    EXPECT_NE(shader.BuildCustomShaderSource(&d, nullptr), 0);
    EXPECT_EQ(shader.ready, 0);
    shader.ReleaseProgram();
    // A sub-shader flag without its function fails to link or compile.
    LinkDescriptor missing;
    DescribeForLink(missing, 4, 0x400F00);
    // The source must be present though it defines nothing. With a null source the header drops
    // the sub-shader lines, and the missing function would go unnoticed.
    missing.pieces[LinkDescriptor::stageLighting] = {"// no functions\n", nullptr, 0};
    missing.subShaderFlags = 2;
    CountingCustomShader second(rig.producer);
    EXPECT_NE(second.BuildCustomShaderSource(&missing, nullptr), 0);
    EXPECT_EQ(second.ready, 0);
    // Release is called after a failed build as well, still on the render thread.
    second.ReleaseProgram();
    ran = true;
  });
  ASSERT_TRUE(ran);
}

}  // namespace
