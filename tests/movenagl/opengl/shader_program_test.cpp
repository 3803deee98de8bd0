// Shader programs on the real context: compile stages and their reports, failures, program
// binaries, the fragment-source hook, and the uniform table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/opengl/shader/mgl_opengl_shader_program.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary.h"
#include "tools/gl_rig/gl_rig.h"
#include "sdl3/drivers/pdsdl.h"
#include "host/shader_source_hook.h"
#include "tests/system/log_capture.h"

namespace {

using namespace MovenaGL;
using gltest::TestProgram;

// Flattens each report into one number, so a test can compare a whole compile with a list. A stage
// that went well is kept as it is and a failed one as -stage - 100: stage 6 failing gives -106.
// The offset of 100 keeps a failed stage 0 apart from a good one.
struct Stages : MGLCompileListener {
  void OnCompileProgress(MGLOpenGLShaderProgram *, int32_t stage, bool ok) override {
    reports.push_back(ok ? stage : -stage - 100);
  }
  std::vector<int32_t> reports;
};

// The attribute name a_pos is what DrawCentre looks up. The version must stay the very first text:
// GLSL ES demands it there, and the geometry test cuts off exactly its 15 characters.
const char *kVertex =
    "#version 300 es\nin vec2 a_pos;\nvoid main() { gl_Position = vec4(a_pos, 0.0, 1.0); }\n";
const char *kFragment =
    "#version 300 es\nprecision mediump float;\nuniform vec4 u_color;\nout vec4 o_color;\n"
    "void main() { o_color = u_color; }\n";
// Geometry shaders are core from GLSL ES 3.20 on, so this stage cannot use the 300 es of the other
// two.
const char *kGeometry =
    "#version 320 es\nlayout(triangles) in;\nlayout(triangle_strip, max_vertices = 3) out;\n"
    "void main() { for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); } }\n";

ShaderSourcePiece Piece(const char *text) { return ShaderSourcePiece{text, nullptr, 0}; }

// Draws a triangle covering the pbuffer with the program and reads the centre pixel.
std::vector<uint8_t> DrawCentre(MGLOpenGLContext *context, TestProgram &program) {
  // The program is made current first, which also sends its pending uniform values; set them
  // before calling this. The vertex stage must have an active a_pos, since its location is used
  // unchecked.
  context->UseShaderProgram(&program);
  // The corners (-1,-1), (3,-1) and (-1,3) put the long edge on x + y = 2, which just touches the
  // corner (1,1), so one triangle covers all of clip space.
  const float positions[] = {-1, -1, 3, -1, -1, 3};
  const GLint location = glGetAttribLocation(program.GetProgramName(), "a_pos");
  // With no array buffer bound, glVertexAttribPointer takes a client memory address; with one
  // bound, the same pointer would be read as an offset into it. The array has to live until
  // glDrawArrays.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableVertexAttribArray(static_cast<GLuint>(location));
  glVertexAttribPointer(static_cast<GLuint>(location), 2, GL_FLOAT, GL_FALSE, 0, positions);
  // Culling or blending left on by earlier drawing could drop the triangle or mix its colour with
  // the background.
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  // Clearing to zero makes a draw that produced nothing read back as 0,0,0,0 and not as the pixels
  // of an earlier draw.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  std::vector<uint8_t> rgba(4);
  glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // Taking the program out of use comes after the read and is part of what the sampler test
  // checks: it unbinds the textures.
  context->UseShaderProgram(nullptr);
  return rgba;
}

TEST(ShaderProgramGL, StagesReportsAndSecondCompile) {
  gltest::Rig rig;
  rig.RunGL([&] {
    const ShaderSourcePiece vertex = Piece(kVertex), fragment = Piece(kFragment), geometry = Piece(kGeometry);
    TestProgram plain(rig.producer);
    Stages stages;
    EXPECT_EQ(plain.CompileProgram(&vertex, 1, nullptr, 0, &fragment, 1, &stages), 0);
    // The reports come in rising order. Stages 3 and 4 are absent here and appear, between 2 and
    // 5, when there is a geometry stage.
    EXPECT_EQ(stages.reports, (std::vector<int32_t>{0, 1, 2, 5, 6, 10, 11, 12}));
    EXPECT_EQ(plain.CompileProgram(&vertex, 1, nullptr, 0, &fragment, 1, nullptr), 1);  // built already
    EXPECT_TRUE(plain.HasBinary());
    // Geometry pieces that join to no text make no geometry stage.
    const ShaderSourcePiece blank = Piece("");
    TestProgram blankGeometry(rig.producer);
    Stages blankStages;
    EXPECT_EQ(blankGeometry.CompileProgram(&vertex, 1, &blank, 1, &fragment, 1, &blankStages), 0);
    EXPECT_EQ(blankStages.reports, stages.reports);
    blankGeometry.ReleaseProgram();

    // Stages of one program share their language version.
    const std::string vertex320 = std::string("#version 320 es") + (kVertex + 15);
    // Skips the 15 characters of "#version 300 es" and puts the 320 line in their place; the
    // newline after it is kept from the old text.
    const std::string fragment320 = std::string("#version 320 es") + (kFragment + 15);
    // The strings have names so that their c_str() pointers stay valid through the compile; a
    // temporary would be gone after this statement.
    const ShaderSourcePiece vertexES32 = Piece(vertex320.c_str()), fragmentES32 = Piece(fragment320.c_str());
    TestProgram withGeometry(rig.producer);
    Stages geometryStages;
    EXPECT_EQ(withGeometry.CompileProgram(&vertexES32, 1, &geometry, 1, &fragmentES32, 1, &geometryStages), 0)
        << withGeometry.GetInfoLog().GetLength();
    EXPECT_EQ(geometryStages.reports, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 10, 11, 12}));
    plain.ReleaseProgram();
    withGeometry.ReleaseProgram();
    // Releasing sets the name back to 0, the value GL uses for no program.
    EXPECT_EQ(plain.GetProgramName(), 0u);
  });
}

TEST(ShaderProgramGL, CompileFailureKeepsTheSourceAndLogs) {
  gltest::Rig rig;
  // The vertex stage is valid, so the undeclared name in this text is the sole reason for the
  // failure.
  const char *broken = "#version 300 es\nprecision mediump float;\nout vec4 o;\nvoid main() { o = nonsense; }\n";
  rig.RunGL([&] {
    const ShaderSourcePiece vertex = Piece(kVertex), fragment = Piece(broken);
    TestProgram program(rig.producer);
    Stages stages;
    // Capturing has to start before the compile, which writes the log lines looked for below.
    ruxal_test::LogCapture log;
    EXPECT_EQ(program.CompileProgram(&vertex, 1, nullptr, 0, &fragment, 1, &stages), 1);
    // Being the last report, -106 also shows that the compile stops there: no link stage such as
    // 10 is reported after it.
    EXPECT_EQ(stages.reports.back(), -6 - 100);
    const std::vector<std::string> lines = log.Texts();
    // Searched for and not taken by position, as other lines may come before it. The two asserts
    // below keep failed[1] inside the list.
    const auto failed = std::find(lines.begin(), lines.end(), "failed to compile GLSL fragment shader.");
    ASSERT_NE(failed, lines.end());
    ASSERT_NE(failed + 1, lines.end());
    // The source is logged as one entry right after the message, unchanged, between two dashed
    // lines.
    EXPECT_EQ(failed[1], "-------\n" + std::string(broken) + "\n-------");
    SSystem::SString expected(broken);
    EXPECT_EQ(program.GetFailedSource().GetLength(), expected.GetLength());
    EXPECT_GT(program.GetInfoLog().GetLength(), 0u);
    program.ReleaseProgram();
  });
}

TEST(ShaderProgramGL, FragmentSourcePassesTheSessionHook) {
  gltest::Rig rig;
  // Set before the compile, because the source passes the hook on its way to GL.
  PDSDL_SetShaderSourceHook(PDRuxalTez::GetShaderSourceHook());
  rig.RunGL([&] {
    const ShaderSourcePiece vertex = Piece(kVertex), fragment = Piece(kFragment);
    TestProgram program(rig.producer);
    ASSERT_EQ(program.CompileProgram(&vertex, 1, nullptr, 0, &fragment, 1, nullptr), 0);
    GLuint shaders[4] = {};
    GLsizei count = 0;
    // Works because the program leaves its shaders attached after linking; were they detached, the
    // count would be 0 and the text below empty.
    glGetAttachedShaders(program.GetProgramName(), 4, &count, shaders);
    std::string fragmentText;
    for (GLsizei i = 0; i < count; ++i) {
      GLint type = 0;
      glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
      // GL promises no order for attached shaders, so the fragment stage is picked by its type.
      if (type != GL_FRAGMENT_SHADER) continue;
      char text[1024] = {};
      glGetShaderSource(shaders[i], sizeof(text), nullptr, text);
      fragmentText = text;
    }
    // rfind with position 0 tests for a prefix. The added precision block comes after the version
    // line, which GLSL ES requires to be first.
    EXPECT_EQ(fragmentText.rfind("#version 300 es\n#ifdef GL_ES\nprecision highp float;\nprecision highp int;\n#endif\n", 0),
              0u)
        << fragmentText;
    // The shader's own "precision mediump float;" has become highp too; left alone, it would
    // override the added block for what follows.
    EXPECT_NE(fragmentText.find("precision highp float;\nuniform vec4 u_color;"), std::string::npos);
    program.ReleaseProgram();
  });
  // Stands outside the lambda: a failed ASSERT inside returns from the lambda alone, so the hook
  // is still taken off before the next test.
  PDSDL_SetShaderSourceHook(nullptr);
}

TEST(ShaderProgramGL, SavedBinaryDrawsTheSamePixels) {
  gltest::Rig rig;
  rig.RunGL([&] {
    const ShaderSourcePiece vertex = Piece(kVertex), fragment = Piece(kFragment);
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    TestProgram compiled(rig.producer);
    ASSERT_EQ(compiled.CompileProgram(&vertex, 1, nullptr, 0, &fragment, 1, nullptr), 0);
    // Declared after the compile, since a name the built program does not have is not entered in
    // the table.
    compiled.DeclareUniform(L"u_color", uniformVector4D, 1);
    EXPECT_EQ(compiled.SetUniform(compiled.FindUniform(L"u_color"), uniformVector4D, color, 1), 0);
    const std::vector<uint8_t> first = DrawCentre(rig.producer, compiled);
    // Channels are stored in 8 bits: 0.25 * 255 = 63.75 gives 64, 0.5 gives 128 and 0.75 gives
    // 191. The margin of 2 leaves room for mediump and rounding.
    EXPECT_NEAR(first[0], 64, 2);
    EXPECT_NEAR(first[1], 128, 2);
    EXPECT_NEAR(first[2], 191, 2);

    S3DShaderBinary binary;
    ASSERT_EQ(compiled.SaveProgramBinary(&binary), 0);
    EXPECT_EQ(binary.GetKind(), 1u);
    TestProgram loaded(rig.producer);
    Stages stages;
    ASSERT_EQ(loaded.LoadProgramBinary(&binary, &stages), 0);
    // No compile stage is reported: loading starts at 9 and then shares 10, 11 and 12 with a
    // compile.
    EXPECT_EQ(stages.reports, (std::vector<int32_t>{9, 10, 11, 12}));
    // A binary does not carry the values set on the first program, so the loaded one needs its own
    // declaration and colour before it draws.
    loaded.DeclareUniform(L"u_color", uniformVector4D, 1);
    loaded.SetUniform(loaded.FindUniform(L"u_color"), uniformVector4D, color, 1);
    // Compared without a margin: the same code on the same context has to give the very same
    // bytes.
    EXPECT_EQ(DrawCentre(rig.producer, loaded), first);
    S3DShaderBinary again;
    EXPECT_EQ(loaded.SaveProgramBinary(&again), 1);  // a loaded program keeps no bytes

    TestProgram empty(rig.producer);
    S3DShaderBinary noBytes;
    // A binary without bytes is refused with 1, and the listener may be null.
    EXPECT_EQ(empty.LoadProgramBinary(&noBytes, nullptr), 1);
    compiled.ReleaseProgram();
    loaded.ReleaseProgram();
  });
}

TEST(ShaderProgramGL, UniformTable) {
  gltest::Rig rig;
  const char *fragmentText =
      "#version 300 es\nprecision mediump float;\nuniform sampler2D u_a[2];\nuniform sampler2D u_b[3];\n"
      "uniform float u_f[4];\nuniform int u_i;\nout vec4 o;\n"
      "void main() { o = texture(u_a[1], vec2(0.0)) + texture(u_b[2], vec2(0.0)) + vec4(u_f[3] + float(u_i)); }\n";
  rig.RunGL([&] {
    // The shader reads the last element of each array, u_a[1], u_b[2] and u_f[3], because GL may
    // cut an array off after the highest index in use.
    const ShaderSourcePiece vertex = Piece(kVertex), fragment = Piece(fragmentText);
    TestProgram program(rig.producer);
    ASSERT_EQ(program.CompileProgram(&vertex, 1, nullptr, 0, &fragment, 1, nullptr), 0) << fragmentText;
    // The order of declaration matters: texture units are handed out along it, as the table of
    // units below shows.
    program.DeclareUniform(L"u_a", uniformTexture, 2);
    program.DeclareUniform(L"u_b", uniformTexture, 3);
    program.DeclareUniform(L"u_f", uniformFloat, 4);
    program.DeclareUniform(L"u_i", uniformInt, 1);
    program.DeclareUniform(L"u_unused", uniformFloat, 1);  // not in the program: not declared
    EXPECT_EQ(program.FindUniform(L"u_unused"), -1);
    // Index -1, the answer for an unknown name, is refused, so a caller may pass FindUniform's
    // result straight on.
    EXPECT_EQ(program.SetUniform(-1, uniformFloat, nullptr, 1), 1);
    // Counts sampler elements and not uniforms: 2 + 3 = 5.
    EXPECT_EQ(program.GetTextureCount(), 5u);

    const float six[6] = {1, 2, 3, 4, 5, 6};
    const int64_t f = program.FindUniform(L"u_f");
    // Six values for an array of four is no error: the count is cut to 4 and the values 5 and 6
    // are dropped.
    EXPECT_EQ(program.SetUniform(f, uniformFloat, six, 6), 0);
    EXPECT_EQ(program.GetUniformEntry(f)->value->count, 4u);
    EXPECT_EQ(program.SetUniform(f, uniformInt, six, 1), 1);  // another kind is refused
    const float two[2] = {9, 8};
    EXPECT_EQ(program.SetUniform(f, uniformFloat, two, 2), 0);  // only the first two change

    const int64_t i = program.FindUniform(L"u_i");
    const int32_t five = 5;
    MGLOpenGLShaderProgram::UniformValue *intValue = program.GetUniformEntry(i)->value;
    program.SetUniform(i, uniformInt, &five, 1);
    EXPECT_TRUE(intValue->changed);
    // Cleared by hand, as nothing has been sent yet; the next set can then show whether it raises
    // the flag itself.
    intValue->changed = false;
    program.SetUniform(i, uniformInt, &five, 1);
    EXPECT_FALSE(intValue->changed);  // the same value is no change

    const int64_t a = program.FindUniform(L"u_a");
    MGLOpenGLShaderProgram::UniformValue *samplerValue = program.GetUniformEntry(a)->value;
    const void *images[2] = {nullptr, nullptr};
    program.SetUniform(a, uniformTexture, images, 2);
    samplerValue->changed = false;
    program.SetUniform(a, uniformTexture, images, 2);
    EXPECT_TRUE(samplerValue->changed);  // textures are sent again for the same images

    rig.producer->UseShaderProgram(&program);  // sends every value
    const GLuint name = program.GetProgramName();
    GLint unit = -1;
    // Units begin at 1 and run on across arrays: u_a takes 1 and 2, u_b takes 3 to 5.
    const struct {
      const char *uniform;
      GLint unit;
    } units[] = {{"u_a[0]", 1}, {"u_a[1]", 2}, {"u_b[0]", 3}, {"u_b[1]", 4}, {"u_b[2]", 5}};
    for (const auto &row : units) {
      glGetUniformiv(name, glGetUniformLocation(name, row.uniform), &unit);
      EXPECT_EQ(unit, row.unit) << row.uniform;
    }
    // The set of two wrote over the start of 1, 2, 3, 4, leaving 9, 8, 3, 4; the refused int set
    // left no trace.
    const float sent[4] = {9, 8, 3, 4};
    for (int k = 0; k < 4; ++k) {
      GLfloat value = 0;
      glGetUniformfv(name, glGetUniformLocation(name, ("u_f[" + std::to_string(k) + "]").c_str()), &value);
      EXPECT_FLOAT_EQ(value, sent[k]) << k;
    }
    // While the program is current on the render thread a change goes to GL at once and
    // leaves nothing pending.
    EXPECT_FALSE(program.AreUniformsDirty());
    const int32_t seven = 7;
    EXPECT_EQ(program.SetUniform(i, uniformInt, &seven, 1), 0);
    GLint sentInt = 0;
    glGetUniformiv(name, glGetUniformLocation(name, "u_i"), &sentInt);
    EXPECT_EQ(sentInt, 7);
    EXPECT_FALSE(program.AreUniformsDirty());
    rig.producer->UseShaderProgram(nullptr);
    program.ReleaseProgram();
  });
}

// Matrices are kept row after row and reach GL transposed, one at a time or as arrays.
TEST(ShaderProgramGL, MatrixUniformsAreSentTransposed) {
  gltest::Rig rig;
  const char *fragmentText =
      "#version 300 es\nprecision mediump float;\nuniform mat2 u_two[2];\nuniform mat3 u_three;\n"
      "uniform mat4 u_four;\nout vec4 o;\n"
      "void main() { o = vec4(u_two[1][0][1] + u_three[2][0] + u_four[3][1]); }\n";
  rig.RunGL([&] {
    const ShaderSourcePiece vertex = Piece(kVertex), fragment = Piece(fragmentText);
    TestProgram program(rig.producer);
    ASSERT_EQ(program.CompileProgram(&vertex, 1, nullptr, 0, &fragment, 1, nullptr), 0) << fragmentText;
    program.DeclareUniform(L"u_two", uniformMatrix2x2, 2);
    program.DeclareUniform(L"u_three", uniformMatrix3x3, 1);
    program.DeclareUniform(L"u_four", uniformMatrix4x4, 1);
    std::vector<float> rows(16);
    // Holds 1 to 16; the 3x3 matrix takes the first nine, so its rows are 1 2 3, 4 5 6 and 7 8 9.
    for (int k = 0; k < 16; ++k) rows[k] = static_cast<float>(k + 1);
    const float twoRows[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The last argument counts matrices, not floats: 2 matrices of 4 floats use all 8 values.
    EXPECT_EQ(program.SetUniform(program.FindUniform(L"u_two"), uniformMatrix2x2, twoRows, 2), 0);
    EXPECT_EQ(program.SetUniform(program.FindUniform(L"u_three"), uniformMatrix3x3, rows.data(), 1), 0);
    EXPECT_EQ(program.SetUniform(program.FindUniform(L"u_four"), uniformMatrix4x4, rows.data(), 1), 0);
    rig.producer->UseShaderProgram(&program);
    const GLuint name = program.GetProgramName();
    // GL answers column after column: element [row][column] of the rows given comes back at
    // column x n + row.
    auto columns = [&](const char *uniform, int n) {
      std::vector<float> out(static_cast<size_t>(n) * n);
      glGetUniformfv(name, glGetUniformLocation(name, uniform), out.data());
      return out;
    };
    // The second matrix has the rows 5 6 and 7 8, so its columns are 5 7 and 6 8. Reading element
    // 1 also shows that the step between matrices is right.
    EXPECT_EQ(columns("u_two[1]", 2), (std::vector<float>{5, 7, 6, 8}));
    EXPECT_EQ(columns("u_three", 3), (std::vector<float>{1, 4, 7, 2, 5, 8, 3, 6, 9}));
    EXPECT_EQ(columns("u_four", 4), (std::vector<float>{1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}));
    rig.producer->UseShaderProgram(nullptr);
    program.ReleaseProgram();
  });
}

TEST(ShaderProgramGL, SamplerDrawsTheImageAndIsUnboundAfterUse) {
  gltest::Rig rig;
  MGLSmartImage image;
  MGLImageBufferInfo info{};
  info.format = formatARGB;
  info.depth = 32;
  info.width = 2;
  info.height = 2;
  ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
  MGLImageMemory *block = image.GetImageMemory();
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 2; ++x) {
      // Rows are stepped by pitchLine in bytes, as they may be longer than the pixels need. The
      // word is alpha FF, red C0, green 80, blue 40; all four pixels are alike, so filtering
      // cannot change the result.
      reinterpret_cast<uint32_t *>(block->pixels + y * block->info.pitchLine)[x] = 0xFFC08040u;
    }
  }
  const char *sampling =
      "#version 300 es\nprecision mediump float;\nuniform sampler2D u_tex;\nout vec4 o;\n"
      "void main() { o = texture(u_tex, vec2(0.5)); }\n";
  rig.RunGL([&] {
    const ShaderSourcePiece vertex = Piece(kVertex), fragment = Piece(sampling);
    TestProgram program(rig.producer);
    ASSERT_EQ(program.CompileProgram(&vertex, 1, nullptr, 0, &fragment, 1, nullptr), 0);
    program.DeclareUniform(L"u_tex", uniformTexture, 1);
    const int64_t index = program.FindUniform(L"u_tex");
    // The uniform's data is an array of MGLImageObject pointers, hence the address of this
    // variable. The conversion to the base type must happen here, because it is lost once the data
    // is passed untyped.
    MGLImageObject *pointer = &image;
    EXPECT_EQ(program.SetUniform(index, uniformTexture, &pointer, 1), 0);
    const std::vector<uint8_t> rgba = DrawCentre(rig.producer, program);
    EXPECT_NEAR(rgba[0], 0xC0, 2);
    EXPECT_NEAR(rgba[1], 0x80, 2);
    EXPECT_NEAR(rgba[2], 0x40, 2);
    // After use the unit is unbound and the program holds the image no more.
    MGLImageObject *held = reinterpret_cast<MGLImageObject *>(1);
    // The variable starts as a non-null value, so a null afterwards must have come from the
    // program's data.
    std::memcpy(&held, program.GetUniformEntry(index)->value->data, sizeof(held));
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(rig.producer->GetTextureUnit(1).texture, nullptr);
    // GL_TEXTURE_BINDING_2D answers for the active unit, so unit 1, the first one given to
    // samplers, is selected for the query and unit 0 again after it.
    glActiveTexture(GL_TEXTURE1);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(bound, 0);
    program.ReleaseProgram();
    image.ReleaseBuffer();
  });
}

}  // namespace
