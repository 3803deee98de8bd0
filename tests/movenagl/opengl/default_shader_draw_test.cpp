// Pixels drawn by the default shader from client arrays into a 32 x 32 frame buffer and read
// back: a nearest-sampled texture, vertex colours, a lit surface, shadow maps in the layers of
// one image, and the draw's own answers.
#include <gtest/gtest.h>

#include <GLES3/gl32.h>

#include <cmath>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_multi_image.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "tools/gl_rig/gl_rig.h"
#include "system/graphics/graphics_hooks.h"

namespace {

using MovenaGL::Color3D;
using MovenaGL::MGLOpenGLDefaultShader;
using MovenaGL::MGLVector4;

constexpr int kDrawSize = 32;

// A colour frame buffer of 32 x 32 pixels, cleared to black, bound while it lives.
class DrawTarget {
 public:
  DrawTarget() {
    glGenFramebuffers(1, &frame_);
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kDrawSize, kDrawSize);
    glBindFramebuffer(GL_FRAMEBUFFER, frame_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glViewport(0, 0, kDrawSize, kDrawSize);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  ~DrawTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &colour_);
    glDeleteFramebuffers(1, &frame_);
  }
  // (r, g, b) of pixel (x, y), y from the bottom.
  std::vector<int> At(int x, int y) const {
    uint8_t rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
  }
  bool complete = false;

 private:
  GLuint frame_ = 0, colour_ = 0;
};

// Two counter-clockwise triangles covering the target, facing +z.
struct DrawQuad {
  MGLVector4 positions[6] = {{-1, -1, 0, 1}, {1, -1, 0, 1}, {1, 1, 0, 1}, {-1, -1, 0, 1}, {1, 1, 0, 1}, {-1, 1, 0, 1}};
  MGLVector4 normals[6] = {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
  float uv[12] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
  Color3D colors[6] = {};
  void Paint(Color3D c) {
    for (Color3D &each : colors) each = c;
  }
};

void ExpectDrawColour(const std::vector<int> &actual, int r, int g, int b, const std::string &what) {
  ASSERT_EQ(actual.size(), 3u);
  EXPECT_NEAR(actual[0], r, 2) << what;
  EXPECT_NEAR(actual[1], g, 2) << what;
  EXPECT_NEAR(actual[2], b, 2) << what;
}

// Builds a default shader of the kind on the rig's context and starts its use.
bool StartDrawShader(MGLOpenGLDefaultShader &shader, int32_t kind) {
  if (shader.BuildDefaultShaderSource(kind, nullptr) != 0) return false;
  return shader.BeginProgram() == 0;
}

// Gives the shader a white, fully diffuse, single-sided Gouraud material; the material must
// outlive the draws made with it. Its shade colour is black: all of its colour is lit.
void UseWhiteLitMaterial(MGLOpenGLDefaultShader &shader, MovenaGL::S3DMaterial &material, uint64_t extraFlags = 0) {
  MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
  surface.flagsShading = MovenaGL::shadingMethodGouraud | MovenaGL::shadingSingleSidePlane | extraFlags;
  surface.colorBase = {0xFFFFFF, 0};
  surface.colorShade = {0, 0};
  surface.nDiffusion = 256;
  material.SetSurfaceAttribute(surface);
  shader.SetMaterial(&material, false, 0, 0);
}

TEST(DefaultShaderDraw, NearestTextureShowsItsTexels) {
  gltest::Rig rig;
  MovenaGL::MGLSmartImage image;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 4;
  info.height = 4;
  ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
  MovenaGL::MGLImageMemory *block = image.GetImageMemory();
  const auto texel = [](uint32_t x, uint32_t y) { return 0xFF000000u | (x * 0x40 + 0x20) << 16 | (y * 0x40 + 0x10) << 8 | 0x80; };
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x) reinterpret_cast<uint32_t *>(block->pixels + y * block->info.pitchLine)[x] = texel(x, y);
  }
  MovenaGL::S3DMaterial material;
  MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
  surface.flagsShading = MovenaGL::shadingTextureMapping | MovenaGL::shadingNormalizedUVScale;
  material.SetSurfaceAttribute(surface);
  material.SetTexture(&image, 0, MovenaGL::textureDiffusion, nullptr, 1.0f, 0.0f);
  bool ran = false;
  rig.RunGL([&] {
    ASSERT_NE(glGetString(GL_VERSION), nullptr);
    DrawTarget target;
    ASSERT_TRUE(target.complete);
    MGLOpenGLDefaultShader shader(rig.producer);
    ASSERT_TRUE(StartDrawShader(shader, 0));
    shader.SetMaterial(&material, false, 0, 0);
    EXPECT_EQ(shader.GetTextureSlot(MGLOpenGLDefaultShader::slotMaterial).unit, 0);
    DrawQuad quad;
    quad.Paint({0xFFFFFFFFu, 0});
    ASSERT_EQ(shader.DrawClientPrimitives(0, 4, 6, 6, quad.positions, nullptr, quad.uv, quad.colors, nullptr), 0);
    for (uint32_t y = 0; y < 4; ++y) {
      for (uint32_t x = 0; x < 4; ++x) {
        const uint32_t t = texel(x, y);
        ExpectDrawColour(target.At(static_cast<int>(x * 8 + 4), static_cast<int>(y * 8 + 4)), (t >> 16) & 0xFF,
                         (t >> 8) & 0xFF, t & 0xFF, "texel " + std::to_string(x) + "," + std::to_string(y));
      }
    }
    // Texel borders stay sharp: the last column of one cell and the first of the next differ.
    EXPECT_NE(target.At(7, 4), target.At(8, 4));
    shader.SetMaterial(nullptr, false, 0, 0);
    rig.producer->UseShaderProgram(nullptr);
    shader.ReleaseProgram();
    ran = true;
  });
  image.ReleaseBuffer();
  ASSERT_TRUE(ran);
}

// Untextured, the non-shading and Gouraud programs take the multiplier for what lets the
// target through (here black) and lay the addend over it; the Phong program still multiplies.
TEST(DefaultShaderDraw, VertexColoursOverBlack) {
  gltest::Rig rig;
  const struct {
    const char *name;
    uint32_t materialMul;
    Color3D vertex;
    bool multiplier;
  } rows[] = {{"vertex multiplier", 0xFFFFFF, {0xFF102030u, 0}, true},
              {"vertex addend on a black material", 0x000000, {0xFFFFFFFFu, 0x102030}, false},
              {"vertex addend over a black multiplier", 0xFFFFFF, {0xFF000000u, 0x102030}, false},
              {"multiplier without alpha byte", 0xFFFFFF, {0x00102030u, 0}, true}};
  bool ran = false;
  rig.RunGL([&] {
    ASSERT_NE(glGetString(GL_VERSION), nullptr);
    for (int32_t kind : {0, 1, 2}) {
      for (const auto &row : rows) {
        DrawTarget target;
        ASSERT_TRUE(target.complete);
        MGLOpenGLDefaultShader shader(rig.producer);
        ASSERT_TRUE(StartDrawShader(shader, kind));
        MovenaGL::S3DMaterial material;
        MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
        surface.colorBase = {row.materialMul, 0};
        material.SetSurfaceAttribute(surface);
        shader.SetMaterial(&material, false, 0, 0);
        DrawQuad quad;
        quad.Paint(row.vertex);
        ASSERT_EQ(shader.DrawClientPrimitives(0, 4, 6, 6, quad.positions, quad.normals, nullptr, quad.colors, nullptr), 0);
        const bool through = row.multiplier && kind != 2;
        ExpectDrawColour(target.At(16, 16), through ? 0 : 0x10, through ? 0 : 0x20, through ? 0 : 0x30,
                         std::string(row.name) + ", kind " + std::to_string(kind));
        rig.producer->UseShaderProgram(nullptr);
        shader.ReleaseProgram();
      }
    }
    ran = true;
  });
  ASSERT_TRUE(ran);
}

TEST(DefaultShaderDraw, VectorLightHeadOnAndAtSixtyDegrees) {
  gltest::Rig rig;
  // A white texture: the vertex colour multiplies the lit texel.
  MovenaGL::MGLSmartImage white;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = info.height = 1;
  ASSERT_EQ(white.CreateBuffer(&info, 0, 1, 0), 0);
  *reinterpret_cast<uint32_t *>(white.GetImageMemory()->pixels) = 0xFFFFFFFFu;
  bool ran = false;
  rig.RunGL([&] {
    ASSERT_NE(glGetString(GL_VERSION), nullptr);
    const float s = std::sin(60.0f * 3.14159265f / 180.0f), c = std::cos(60.0f * 3.14159265f / 180.0f);
    const struct {
      const char *name;
      float direction[3];
      int r, g, b;
    } rows[] = {{"head-on", {0, 0, -1}, 0x80, 0xC0, 0x40}, {"60 degrees", {s, 0, -c}, 0x40, 0x60, 0x20},
                {"from behind", {0, 0, 1}, 0, 0, 0}};
    for (int32_t kind : {1, 2}) {
      for (const auto &row : rows) {
        DrawTarget target;
        MGLOpenGLDefaultShader shader(rig.producer);
        ASSERT_TRUE(StartDrawShader(shader, kind));
        MovenaGL::Light light{};
        light.typeLight = MovenaGL::lightTypeVector;
        light.rgbColor = 0xFFFFFF;
        light.fpBrightness = 1.0f;
        for (int k = 0; k < 3; ++k) light.vecDirection[k] = row.direction[k] * 3.0f;  // any length
        shader.SetLightEntries(&light, 1);
        MovenaGL::S3DMaterial material;
        material.SetTexture(&white, 0, MovenaGL::textureDiffusion, nullptr, 1.0f, 0.0f);
        UseWhiteLitMaterial(shader, material, MovenaGL::shadingTextureMapping | MovenaGL::shadingNormalizedUVScale);
        DrawQuad quad;
        quad.Paint({0xFF80C040u, 0});
        ASSERT_EQ(shader.DrawClientPrimitives(0, 4, 6, 6, quad.positions, quad.normals, quad.uv, quad.colors, nullptr), 0);
        ExpectDrawColour(target.At(16, 16), row.r, row.g, row.b, std::string(row.name) + ", kind " + std::to_string(kind));
        shader.SetMaterial(nullptr, false, 0, 0);
        rig.producer->UseShaderProgram(nullptr);
        shader.ReleaseProgram();
      }
    }
    ran = true;
  });
  white.ReleaseBuffer();
  ASSERT_TRUE(ran);
}

// Two vector lights, red and green, each with a shadow map in one image of two layers: layer 0
// belongs to the red light, layer 1 to the green one. A layer holding depth 0 shadows its
// light over the whole quad; one holding depth 1 leaves it lit. Reading layer 0 for both
// entries would light or shadow both together.
TEST(DefaultShaderDraw, ShadowMapsSharingAnImageAreReadFromTheirOwnLayers) {
  gltest::Rig rig;
  bool ran = false;
  rig.RunGL([&] {
    ASSERT_NE(glGetString(GL_VERSION), nullptr);
    const struct {
      const char *name;
      uint32_t layer0, layer1;
      int r, g;
    } rows[] = {{"green shadowed", 0xFFFFFFFFu, 0xFF000000u, 0x80, 0},
                {"red shadowed", 0xFF000000u, 0xFFFFFFFFu, 0, 0x80},
                {"nothing shadowed", 0xFFFFFFFFu, 0xFFFFFFFFu, 0x80, 0x80}};
    for (const auto &row : rows) {
      MovenaGL::MGLMultiImage depth;
      MovenaGL::MGLImageBufferInfo info{};
      info.format = MovenaGL::formatARGB;
      info.depth = 32;
      info.width = info.height = 8;
      ASSERT_EQ(depth.CreateBuffer(&info, MovenaGL::bufferLayeredTexture, 2, 0), 0);
      MovenaGL::MGLImageMemory *root = depth.GetImageMemory()->Root();
      ASSERT_EQ(root->info.height, 16u);  // the layers lie one below the other
      for (uint32_t y = 0; y < 16; ++y) {
        auto *line = reinterpret_cast<uint32_t *>(root->pixels + static_cast<size_t>(y) * root->info.pitchLine);
        for (uint32_t x = 0; x < 8; ++x) line[x] = y < 8 ? row.layer0 : row.layer1;
      }
      DrawTarget target;
      MGLOpenGLDefaultShader shader(rig.producer);
      ASSERT_TRUE(StartDrawShader(shader, 2));
      MovenaGL::Light lights[2] = {};
      for (int i = 0; i < 2; ++i) {
        lights[i].typeLight = MovenaGL::lightTypeVector;
        lights[i].rgbColor = i == 0 ? 0xFF0000 : 0x00FF00;
        lights[i].fpBrightness = 1.0f;
        lights[i].vecDirection[2] = -1.0f;
      }
      shader.SetLightEntries(lights, 2);
      // Orthographic light space equal to the view: the quad at depth 0.5 of a map covering it.
      MovenaGL::ShadowMapInfo records[2] = {};
      for (MovenaGL::ShadowMapInfo &r : records) {
        r.vAxisX[0] = r.vAxisY[1] = r.vRay[2] = 1.0f;
        r.zPersScale = 4.0f;  // half the map's width: x and y pass unscaled
        r.zPersNear = -1.0f;
        r.zPersFar = 1.0f;
      }
      MovenaGL::MGLImageObject *images[2] = {&depth, &depth};
      const int32_t lightsOf[2] = {0, 1};
      shader.SetShadowMaps(2, nullptr, lightsOf, records, images);
      ASSERT_EQ(shader.GetShadowLayer(1), 1);
      MovenaGL::S3DMaterial material;
      UseWhiteLitMaterial(shader, material);
      DrawQuad quad;
      quad.Paint({0xFF808080u, 0});
      ASSERT_EQ(shader.DrawClientPrimitives(0, 4, 6, 6, quad.positions, quad.normals, nullptr, quad.colors, nullptr), 0);
      for (const auto &at : {std::pair{16, 16}, std::pair{3, 28}}) {
        ExpectDrawColour(target.At(at.first, at.second), row.r, row.g, 0, row.name);
      }
      rig.producer->UseShaderProgram(nullptr);
      shader.ReleaseProgram();
    }
    ran = true;
  });
  ASSERT_TRUE(ran);
}

// GLSL ES 1.00 (a Phong program without tangents, render targets or the vertex texture) has no
// array textures: it reads a plain image as its one shadow layer and leaves a layered image
// unread (the entry is off, the light shines).
TEST(DefaultShaderDraw, ShadowMapOfGlslEs100IsOnePlainImage) {
  gltest::Rig rig;
  BVSMovena2::OpenGLSettings &settings = BVSMovena2::GetOpenGLSettings();
  const BVSMovena2::OpenGLSettings saved = settings;
  settings.heightMappingDisabled = true;
  bool ran = false;
  rig.RunGL([&] {
    ASSERT_NE(glGetString(GL_VERSION), nullptr);
    MovenaGL::ProbeFeatures &features = rig.producer->GetFeaturesForTesting();
    const MovenaGL::ProbeFeatures savedFeatures = features;
    features.multipleRenderTargets = false;
    features.multiVariantDraw = false;
    const struct {
      const char *name;
      bool layered;
      uint32_t depth;
      int r;
    } rows[] = {{"plain image, depth 0", false, 0xFF000000u, 0}, {"plain image, depth 1", false, 0xFFFFFFFFu, 0x80},
                {"layered image, depth 0", true, 0xFF000000u, 0x80}};
    for (const auto &row : rows) {
      MovenaGL::MGLMultiImage depth;
      MovenaGL::MGLImageBufferInfo info{};
      info.format = MovenaGL::formatARGB;
      info.depth = 32;
      info.width = info.height = 8;
      ASSERT_EQ(depth.CreateBuffer(&info, row.layered ? uint64_t{MovenaGL::bufferLayeredTexture} : uint64_t{0}, 1, 0), 0);
      MovenaGL::MGLImageMemory *root = depth.GetImageMemory()->Root();
      for (uint32_t y = 0; y < root->info.height; ++y) {
        auto *line = reinterpret_cast<uint32_t *>(root->pixels + static_cast<size_t>(y) * root->info.pitchLine);
        for (uint32_t x = 0; x < 8; ++x) line[x] = row.depth;
      }
      DrawTarget target;
      MGLOpenGLDefaultShader shader(rig.producer);
      ASSERT_TRUE(StartDrawShader(shader, 2));
      ASSERT_NE(shader.GetStageSource(1).rfind("#version", 0), 0u) << "GLSL ES 1.00 has no version line";
      MovenaGL::Light light{};
      light.typeLight = MovenaGL::lightTypeVector;
      light.rgbColor = 0xFF0000;
      light.fpBrightness = 1.0f;
      light.vecDirection[2] = -1.0f;
      shader.SetLightEntries(&light, 1);
      MovenaGL::ShadowMapInfo record{};
      record.vAxisX[0] = record.vAxisY[1] = record.vRay[2] = 1.0f;
      record.zPersScale = 4.0f;
      record.zPersNear = -1.0f;
      record.zPersFar = 1.0f;
      MovenaGL::MGLImageObject *image = &depth;
      const int32_t lightOf = 0;
      shader.SetShadowMaps(1, nullptr, &lightOf, &record, &image);
      MovenaGL::S3DMaterial material;
      UseWhiteLitMaterial(shader, material);
      DrawQuad quad;
      quad.Paint({0xFF808080u, 0});
      ASSERT_EQ(shader.DrawClientPrimitives(0, 4, 6, 6, quad.positions, quad.normals, nullptr, quad.colors, nullptr), 0);
      ExpectDrawColour(target.At(16, 16), row.r, 0, 0, row.name);
      rig.producer->UseShaderProgram(nullptr);
      shader.ReleaseProgram();
    }
    features = savedFeatures;
    ran = true;
  });
  settings = saved;
  ASSERT_TRUE(ran);
}

// A repeated client draw finds its divisors already set on the default vertex array and sends
// none again; a divisor set while a vertex array object is bound belongs to that object and
// must not be taken for the default array's.
TEST(DefaultShaderDraw, ClientDrawsSendEachDivisorOnce) {
  gltest::Rig rig;
  bool ran = false;
  rig.RunGL([&] {
    DrawTarget target;
    MGLOpenGLDefaultShader shader(rig.producer);
    ASSERT_TRUE(StartDrawShader(shader, 0));
    MovenaGL::S3DMaterial material;
    shader.SetMaterial(&material, false, 0, 0);
    DrawQuad quad;
    quad.Paint({0xFF000000u, 0x40C080});  // opaque: nothing let through, the colour laid on
    MovenaGL::MGLOpenGLContext::DefaultArrayDivisors &known = rig.producer->GetDefaultArrayDivisors();
    known = {};
    const auto draw = [&](const char *what) {
      const uint64_t before = MovenaGL::mglGetCheckedGLCallCount();
      EXPECT_EQ(shader.DrawClientPrimitives(0, 4, 6, 6, quad.positions, quad.normals, quad.uv, quad.colors, nullptr), 0);
      ExpectDrawColour(target.At(16, 16), 0x40, 0xC0, 0x80, what);
      return MovenaGL::mglGetCheckedGLCallCount() - before;
    };
    const GLint position = shader.GetAttributeLocation(MGLOpenGLDefaultShader::a_vVertexPosition);
    ASSERT_GE(position, 0);
    const auto divisorOf = [](GLint location) {
      GLint divisor = -1;
      glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
      return divisor;
    };

    const uint64_t first = draw("first draw");
    const uint64_t second = draw("repeated draw");
    EXPECT_LT(second, first);
    EXPECT_TRUE(known.Holds(position, 0));

    // The default array's position divisor becomes 1; then, inside a vertex array object, the
    // same location is given 0. The next client draw must still bring the default array to 0.
    known.vertexArrayBound = false;
    glVertexAttribDivisor(static_cast<GLuint>(position), 1);
    known.Record(position, 1);
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    known.vertexArrayBound = true;
    known.Record(position, 0);
    EXPECT_FALSE(known.Holds(position, 1)) << "nothing is known while an object is bound";
    glBindVertexArray(0);
    known.vertexArrayBound = false;
    glDeleteVertexArrays(1, &vao);
    EXPECT_TRUE(known.Holds(position, 1));
    draw("draw after the object");
    EXPECT_EQ(divisorOf(position), 0);
    rig.producer->UseShaderProgram(nullptr);
    shader.ReleaseProgram();
    ran = true;
  });
  ASSERT_TRUE(ran);
}

TEST(DefaultShaderDraw, DrawCountsAndMissingPositions) {
  gltest::Rig rig;
  bool ran = false;
  rig.RunGL([&] {
    DrawTarget target;
    MGLOpenGLDefaultShader shader(rig.producer);
    ASSERT_TRUE(StartDrawShader(shader, 0));
    const uint64_t calls = MovenaGL::mglGetCheckedGLCallCount();
    EXPECT_EQ(shader.DrawClientPrimitives(0, 4, 6, 6, nullptr, nullptr, nullptr, nullptr, nullptr), 3);
    EXPECT_EQ(MovenaGL::mglGetCheckedGLCallCount(), calls);
    const int64_t draws = rig.producer->GetCounter(MovenaGL::counterDrawCalls);
    const int64_t vertices = rig.producer->GetCounter(MovenaGL::counterDrawnVertices);
    DrawQuad quad;
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 5};
    MovenaGL::S3DMaterial material;
    shader.SetMaterial(&material, false, 0, 0);
    // No colours: every vertex the neutral pair (white multiplier, nothing added), which on an
    // untextured surface lets the target through; indexed triangles with computed normals.
    EXPECT_EQ(shader.DrawClientPrimitives(0, 4, 6, 6, quad.positions, nullptr, nullptr, nullptr, indices), 0);
    ExpectDrawColour(target.At(16, 16), 0, 0, 0, "default colours");
    EXPECT_EQ(rig.producer->GetCounter(MovenaGL::counterDrawCalls), draws + 1);
    EXPECT_EQ(rig.producer->GetCounter(MovenaGL::counterDrawnVertices), vertices + 6);
    for (int g = 0; g < MGLOpenGLDefaultShader::kGroupCount; ++g) EXPECT_FALSE(shader.IsGroupEnabled(g)) << g;
    rig.producer->UseShaderProgram(nullptr);
    shader.ReleaseProgram();
    ran = true;
  });
  ASSERT_TRUE(ran);
}

// Indexed client lists draw the same with 32-bit indices and, on a context without them, with
// the indices narrowed to 16 bits. The first two vertices sit on one corner: a triangle that
// takes either of them in place of an indexed one covers nothing.
TEST(DefaultShaderDraw, IndexedClientListsDrawWithOrWithoutThirtyTwoBitIndices) {
  gltest::Rig rig;
  bool ran = false;
  rig.RunGL([&] {
    const bool savedUint = rig.producer->GetFeatures().elementIndexUint;
    MGLOpenGLDefaultShader shader(rig.producer);
    ASSERT_TRUE(StartDrawShader(shader, 0));
    MovenaGL::S3DMaterial material;
    shader.SetMaterial(&material, false, 0, 0);
    DrawQuad quad;
    MGLVector4 positions[8] = {{-1, -1, 0, 1}, {-1, -1, 0, 1}};
    MGLVector4 normals[8] = {};
    Color3D colours[8] = {};
    for (int i = 0; i < 8; ++i) colours[i] = {0xFF000000u, 0x40C080};
    for (int i = 0; i < 6; ++i) {
      positions[i + 2] = quad.positions[i];
      normals[i + 2] = quad.normals[i];
    }
    const uint32_t indices[6] = {2, 3, 4, 5, 6, 7};
    for (const bool uint32Indices : {true, false}) {
      DrawTarget target;
      rig.producer->GetFeaturesForTesting().elementIndexUint = uint32Indices;
      EXPECT_EQ(shader.DrawClientPrimitives(0, 4, 6, 8, positions, normals, nullptr, colours, indices), 0);
      const std::string what = uint32Indices ? "32-bit indices" : "16-bit indices";
      for (const auto &[x, y] : {std::pair{16, 16}, std::pair{27, 4}, std::pair{4, 27}}) {
        ExpectDrawColour(target.At(x, y), 0x40, 0xC0, 0x80, what);
      }
    }
    rig.producer->GetFeaturesForTesting().elementIndexUint = savedUint;
    rig.producer->UseShaderProgram(nullptr);
    shader.ReleaseProgram();
    ran = true;
  });
  ASSERT_TRUE(ran);
}

// The material cache names the surface applied last and the slots the images they bound: a
// material or an image that ends and another made at the same address must be applied afresh,
// not drawn with the first one's texture. Each row draws red, ends one object, makes the green
// one in its storage and draws again.
TEST(DefaultShaderDraw, AMaterialOrImageMadeWhereAnEndedOneWasIsDrawnWithItsOwnTexture) {
  gltest::Rig rig;
  const auto fill = [](MovenaGL::MGLSmartImage &image, uint32_t argb) {
    MovenaGL::MGLImageBufferInfo info{};
    info.format = MovenaGL::formatARGB;
    info.depth = 32;
    info.width = info.height = 4;
    EXPECT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
    MovenaGL::MGLImageMemory *block = image.GetImageMemory();
    for (uint32_t y = 0; y < 4; ++y) {
      for (uint32_t x = 0; x < 4; ++x) reinterpret_cast<uint32_t *>(block->pixels + y * block->info.pitchLine)[x] = argb;
    }
  };
  const auto textured = [](MovenaGL::S3DMaterial &material, MovenaGL::MGLImageObject *image) {
    MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
    surface.flagsShading = MovenaGL::shadingTextureMapping | MovenaGL::shadingNormalizedUVScale;
    material.SetSurfaceAttribute(surface);
    material.SetTexture(image, 0, MovenaGL::textureDiffusion, nullptr, 1.0f, 0.0f);
  };
  enum class Ends { material, image };
  const struct {
    const char *name;
    Ends ends;
  } rows[] = {{"the material ends", Ends::material}, {"the material's image ends", Ends::image}};
  bool ran = false;
  rig.RunGL([&] {
    for (const auto &row : rows) {
      DrawTarget target;
      ASSERT_TRUE(target.complete);
      MGLOpenGLDefaultShader shader(rig.producer);
      ASSERT_TRUE(StartDrawShader(shader, 0));
      const auto draw = [&](const MovenaGL::S3DMaterial *material) {
        shader.SetMaterial(material, false, 0, 0);
        DrawQuad quad;
        quad.Paint({0xFFFFFFFFu, 0});
        EXPECT_EQ(shader.DrawClientPrimitives(0, 4, 6, 6, quad.positions, nullptr, quad.uv, quad.colors, nullptr), 0);
        return target.At(16, 16);
      };
      alignas(MovenaGL::MGLSmartImage) unsigned char imageStorage[sizeof(MovenaGL::MGLSmartImage)];
      alignas(MovenaGL::S3DMaterial) unsigned char materialStorage[sizeof(MovenaGL::S3DMaterial)];
      auto *red = new (imageStorage) MovenaGL::MGLSmartImage;
      fill(*red, 0xFFFF0000u);
      MovenaGL::MGLSmartImage green;
      fill(green, 0xFF00FF00u);
      auto *material = new (materialStorage) MovenaGL::S3DMaterial;
      textured(*material, red);
      ExpectDrawColour(draw(material), 0xFF, 0, 0, std::string(row.name) + ": first draw");
      if (row.ends == Ends::material) {
        material->~S3DMaterial();
        auto *again = new (materialStorage) MovenaGL::S3DMaterial;
        ASSERT_EQ(static_cast<void *>(again), static_cast<void *>(material));
        textured(*again, &green);
      } else {
        red->~MGLSmartImage();
        auto *again = new (imageStorage) MovenaGL::MGLSmartImage;
        ASSERT_EQ(static_cast<void *>(again), static_cast<void *>(red));
        red = again;
        fill(*red, 0xFF00FF00u);
        textured(*material, red);
      }
      ExpectDrawColour(draw(material), 0, 0xFF, 0, std::string(row.name) + ": made again");
      shader.SetMaterial(nullptr, false, 0, 0);
      material->~S3DMaterial();
      red->~MGLSmartImage();
      green.ReleaseBuffer();
      rig.producer->UseShaderProgram(nullptr);
      shader.ReleaseProgram();
    }
    ran = true;
  });
  ASSERT_TRUE(ran);
}

}  // namespace
