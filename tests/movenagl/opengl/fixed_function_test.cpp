// The fixed-function rendering context on Mesa's OpenGL ES-CM 1.1: lights, spot cut-off, the
// two passes of a single-sided material with a back surface, and vertex colours read back.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL3/SDL.h>

#include <new>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image_buffer_interface.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/opengl/fixed/gles1_entry.h"
#include "common/movenagl/opengl/fixed/mgl_opengl_rendering_context.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_directly_renderer.h"
#include "common/movenagl/opengl/texture/mgl_opengl_texture_buffer.h"
#include "common/movenagl/render/buffer/s3d_render_types.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using MovenaGL::Light;
using MovenaGL::MGLOpenGLRenderingContext;
namespace GLES1 = MovenaGL::GLES1;

// An OpenGL ES-CM 1.1 context on a 16 x 16 pbuffer, made once per process and current on the
// test's thread. It is kept to the end of the process: tearing the display down unloads the
// driver while some of its allocations are still linked, which leak checkers report.
struct FixedFunctionEGL {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLSurface surface = EGL_NO_SURFACE;
  EGLContext context = EGL_NO_CONTEXT;
  bool made = false;
};

FixedFunctionEGL &FixedEGL() {
  static FixedFunctionEGL egl;
  return egl;
}

class FixedFunctionContext : public ::testing::Test {
 protected:
  void SetUp() override {
    gltest::EnsureSystemLocks();
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO));
    ASSERT_TRUE(SDL_GL_LoadLibrary(nullptr));
    FixedFunctionEGL &egl = FixedEGL();
    if (!egl.made) {
      egl.display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      ASSERT_TRUE(eglInitialize(egl.display, nullptr, nullptr));
      const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
                                      EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
      EGLConfig config;
      EGLint count = 0;
      ASSERT_TRUE(eglChooseConfig(egl.display, configAttribs, &config, 1, &count) && count == 1);
      const EGLint surfaceAttribs[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
      egl.surface = eglCreatePbufferSurface(egl.display, config, surfaceAttribs);
      eglBindAPI(EGL_OPENGL_ES_API);
      const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
      egl.context = eglCreateContext(egl.display, config, EGL_NO_CONTEXT, contextAttribs);
      ASSERT_NE(egl.context, EGL_NO_CONTEXT);
      egl.made = true;
    }
    ASSERT_TRUE(eglMakeCurrent(egl.display, egl.surface, egl.surface, egl.context));
    ASSERT_EQ(std::string(reinterpret_cast<const char *>(glGetString(GL_VERSION))).rfind("OpenGL ES-CM 1.1", 0), 0u);
    ready = true;
  }
  void TearDown() override {
    FixedFunctionEGL &egl = FixedEGL();
    if (!egl.made) return;
    eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // The next case draws on a new context: the GL state this one left must not reach it.
    eglDestroyContext(egl.display, egl.context);
    eglDestroySurface(egl.display, egl.surface);
    egl.made = false;
  }
  std::vector<int> Pixel(int x, int y) {
    uint8_t rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
  }
  bool ready = false;
};

Light FixedLight(uint32_t type, uint32_t colour) {
  Light light{};
  light.typeLight = type;
  light.rgbColor = colour;
  light.fpBrightness = 1.0f;
  light.vecDirection[2] = -1.0f;
  return light;
}

std::vector<float> FixedLightValue(int light, GLenum name) {
  GLfloat v[4] = {-1, -1, -1, -1};
  GLES1::GetLightfv(GLES1::kLight0 + static_cast<GLenum>(light), name, v);
  return {v[0], v[1], v[2], v[3]};
}

TEST_F(FixedFunctionContext, LightsAndTheirLimits) {
  ASSERT_TRUE(ready);
  MGLOpenGLRenderingContext fixed;
  fixed.lighting = true;
  std::vector<Light> nine;
  for (uint32_t k = 0; k < 9; ++k) nine.push_back(FixedLight(MovenaGL::lightTypeVector, (k + 1) * 0x10));
  nine.push_back(FixedLight(MovenaGL::lightTypeAmbient, 0x404040));
  fixed.ApplyLights(nine.data(), static_cast<uint32_t>(nine.size()));
  for (int k = 0; k < 8; ++k) EXPECT_TRUE(glIsEnabled(GLES1::kLight0 + static_cast<GLenum>(k))) << k;
  EXPECT_TRUE(glIsEnabled(GLES1::kLighting));
  EXPECT_FLOAT_EQ(FixedLightValue(7, GLES1::kDiffuse)[2], 0x80 / 255.0f);  // the eighth, not the ninth
  EXPECT_FLOAT_EQ(FixedLightValue(7, GLES1::kAmbient)[0], 0.0f);            // no ambient light was added
  EXPECT_FLOAT_EQ(FixedLightValue(0, GLES1::kPosition)[2], 1.0f);           // towards the light

  const Light ambients[] = {FixedLight(MovenaGL::lightTypeAmbient, 0x808080),
                            FixedLight(MovenaGL::lightTypeAmbient, 0x909090)};
  fixed.ApplyLights(ambients, 2);
  EXPECT_EQ(FixedLightValue(0, GLES1::kAmbient), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_TRUE(glIsEnabled(GLES1::kLight0));
  for (int k = 1; k < 8; ++k) EXPECT_FALSE(glIsEnabled(GLES1::kLight0 + static_cast<GLenum>(k))) << k;

  Light spot = FixedLight(MovenaGL::lightTypeSpot, 0xFFFFFF);
  spot.fpAngle = 0.5f;
  Light point = FixedLight(MovenaGL::lightTypePoint, 0xFFFFFF);
  const Light spotAndPoint[] = {spot, point};
  fixed.ApplyLights(spotAndPoint, 2);
  GLfloat cutoff = 0;
  GLES1::GetLightfv(GLES1::kLight0, GLES1::kSpotCutoff, &cutoff);
  EXPECT_NEAR(cutoff, 60.0f, 1e-4f);
  GLES1::GetLightfv(GLES1::kLight0 + 1, GLES1::kSpotCutoff, &cutoff);
  EXPECT_FLOAT_EQ(cutoff, 180.0f);

  fixed.ApplyLights(nullptr, 0);
  EXPECT_FALSE(glIsEnabled(GLES1::kLighting));
  for (int k = 0; k < 8; ++k) EXPECT_FALSE(glIsEnabled(GLES1::kLight0 + static_cast<GLenum>(k))) << k;
  fixed.lighting = false;
  fixed.ApplyLights(ambients, 2);
  EXPECT_FALSE(glIsEnabled(GLES1::kLighting));
}

// Two triangles covering the surface; clockwise ones face away.
struct FixedQuad {
  explicit FixedQuad(bool facing) {
    const float xs[4] = {-1, 1, 1, -1}, ys[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) positions[i] = {xs[i], ys[i], 0, 1};
    const uint32_t front[6] = {0, 1, 2, 0, 2, 3}, back[6] = {0, 2, 1, 0, 3, 2};
    std::copy(facing ? front : back, (facing ? front : back) + 6, indices);
  }
  MovenaGL::MGLVector4 positions[4];
  uint32_t indices[6];
};

TEST_F(FixedFunctionContext, VertexColoursOverBlack) {
  ASSERT_TRUE(ready);
  MGLOpenGLRenderingContext fixed;
  MovenaGL::S3DMaterial material;
  MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
  surface.flagsShading = MovenaGL::shadingMethodNothing;
  material.SetSurfaceAttribute(surface);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  FixedQuad quad(true);
  const MovenaGL::Color3D colours[4] = {{0xFFFFFF, 0x102030}, {0xFFFFFF, 0x102030}, {0xFFFFFF, 0x102030},
                                        {0xFFFFFF, 0x102030}};
  EXPECT_EQ(fixed.RenderBuffer(&material, MovenaGL::primitiveTriangle, 6, 4, quad.positions, nullptr, nullptr,
                               colours, quad.indices),
            0);
  const std::vector<int> p = Pixel(8, 8);
  EXPECT_NEAR(p[0], 0x10, 2);
  EXPECT_NEAR(p[1], 0x20, 2);
  EXPECT_NEAR(p[2], 0x30, 2);
  // Indices past 65,535 draw the vertex of their low 16 bits.
  uint32_t wide[6];
  for (int i = 0; i < 6; ++i) wide[i] = quad.indices[i] + 0x10000;
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(fixed.RenderBuffer(&material, MovenaGL::primitiveTriangle, 6, 4, quad.positions, nullptr, nullptr,
                               colours, wide),
            0);
  EXPECT_NEAR(Pixel(8, 8)[2], 0x30, 2);
  EXPECT_EQ(fixed.RenderBuffer(nullptr, MovenaGL::primitiveTriangle, 6, 4, quad.positions, nullptr, nullptr, colours,
                               quad.indices),
            3);
}

TEST_F(FixedFunctionContext, SingleSidedMaterialWithABackSurfaceIsDrawnTwice) {
  ASSERT_TRUE(ready);
  MovenaGL::S3DMaterial material;
  MovenaGL::SurfaceAttribute front = MovenaGL::DefaultSurfaceAttribute();
  front.flagsShading = MovenaGL::shadingMethodGouraud | MovenaGL::shadingSingleSidePlane;
  front.colorBase = {0, 0x00C000};
  material.SetSurfaceAttribute(front);
  material.SetBackSurfaceAttribute(MovenaGL::DefaultSurfaceAttribute());
  material.EnableBackSurfaceAttribute(true);
  const struct {
    const char *name;
    bool facing;
    std::vector<int> colour;
  } rows[] = {{"facing the viewer: the front pass", true, {0, 0xC0, 0}},
              {"facing away: the back pass", false, {0xFF, 0xFF, 0xFF}}};
  for (const auto &row : rows) {
    MGLOpenGLRenderingContext fixed;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    FixedQuad quad(row.facing);
    ASSERT_EQ(fixed.RenderBuffer(&material, MovenaGL::primitiveTriangle, 6, 4, quad.positions, nullptr, nullptr,
                                 nullptr, quad.indices),
              0);
    EXPECT_EQ(Pixel(8, 8), row.colour) << row.name;
    EXPECT_EQ(fixed.GetAppliedPass(), 1) << row.name;
    GLint face = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    EXPECT_EQ(face, GL_FRONT) << row.name;
  }
  // Without the single-sided flag the back surface is not drawn.
  front.flagsShading = MovenaGL::shadingMethodGouraud;
  material.SetSurfaceAttribute(front);
  MGLOpenGLRenderingContext fixed;
  EXPECT_EQ(fixed.ApplyMaterial(nullptr, &material, 1), 3);
  EXPECT_EQ(fixed.ApplyMaterial(nullptr, &material, 0), 0);
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

// The immediate renderer without a shader program draws through the fixed-function context:
// a 2D fill in the window, and an unlit primitive whose colours the software shader computes.
TEST_F(FixedFunctionContext, ImmediateRendererWithoutAProgram) {
  ASSERT_TRUE(ready);
  MovenaGL::S3DOpenGLDirectlyRenderer renderer;
  ASSERT_EQ(renderer.GetCurrentProgram(), nullptr);
  MovenaGL::ViewProjection &view = renderer.GetViewState();
  view.outputWidth = view.viewWidth = 16;
  view.outputHeight = view.viewHeight = 16;
  MovenaGL::UpdateViewFit(&view);
  renderer.AttachTargetImage(nullptr, nullptr, nullptr);
  renderer.FillClearTarget(0xFF000000u, 0);
  EXPECT_EQ(renderer.FillRectangle(0, 0, 8, 16, 0xFF20C040u, 0, 0.0), 0);
  EXPECT_EQ(Pixel(4, 8), (std::vector<int>{0x20, 0xC0, 0x40}));
  EXPECT_EQ(Pixel(12, 8), (std::vector<int>{0, 0, 0}));
  // A square at the screen distance around the screen centre (8, 8), unlit, vertex colours red
  // (untextured: the addend is the colour, the multiplier its transparency).
  const float screen[3] = {8, 8, 64};
  renderer.SetProjectionScreen(screen, 1.0, 1.0);
  renderer.SetShadingFlag(0);
  renderer.Begin3DRenderer(0);
  MovenaGL::S3DMaterial material;
  const float positions[16] = {-4, -4, 64, 0, 4, -4, 64, 0, 4, 4, 64, 0, -4, 4, 64, 0};
  const uint32_t colours[8] = {0, 0xFF0000u, 0, 0xFF0000u, 0, 0xFF0000u, 0, 0xFF0000u};
  const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
  EXPECT_EQ(renderer.AddIndexedTriangleList(&material, 0, 2, 4, positions, nullptr, nullptr, colours, indices), 0);
  renderer.End3DRenderer(0);
  renderer.Finish();
  EXPECT_EQ(Pixel(8, 8), (std::vector<int>{0xFF, 0, 0}));
  EXPECT_EQ(Pixel(1, 1), (std::vector<int>{0x20, 0xC0, 0x40}));
}

// A primitive's own transparency and its surface's both reach the pixels: the first primitive
// of a material as much as the next one of the same material, which may have a transparency of
// its own (red squares over black, so the red is 255 times the opacity).
TEST_F(FixedFunctionContext, PrimitivesKeepTheirOwnAndTheirSurfacesTransparency) {
  ASSERT_TRUE(ready);
  MovenaGL::S3DOpenGLDirectlyRenderer renderer;
  MovenaGL::ViewProjection &view = renderer.GetViewState();
  view.outputWidth = view.viewWidth = 16;
  view.outputHeight = view.viewHeight = 16;
  MovenaGL::UpdateViewFit(&view);
  renderer.AttachTargetImage(nullptr, nullptr, nullptr);
  const float screen[3] = {8, 8, 64};
  renderer.SetProjectionScreen(screen, 1.0, 1.0);
  const uint32_t colours[8] = {0, 0xFF0000u, 0, 0xFF0000u, 0, 0xFF0000u, 0, 0xFF0000u};
  const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
  // Squares over pixels 0-7 and 8-15 of the middle rows, drawn in that order.
  const float squares[2][16] = {{-8, -4, 64, 0, 0, -4, 64, 0, 0, 4, 64, 0, -8, 4, 64, 0},
                                {0, -4, 64, 0, 8, -4, 64, 0, 8, 4, 64, 0, 0, 4, 64, 0}};
  const struct {
    const char *name;
    uint64_t shading;
    uint32_t primitiveTransparency[2], surfaceTransparency;
    int red[2];
  } rows[] = {{"the primitives' transparency 128, unlit", 0, {128, 128}, 0, {128, 128}},
              {"the surface's transparency 128 under lighting", 0x80, {0, 0}, 128, {128, 128}},
              {"an opaque primitive, then one of transparency 128", 0, {0, 128}, 0, {255, 128}}};
  for (const auto &row : rows) {
    renderer.FillClearTarget(0xFF000000u, 0);
    renderer.SetShadingFlag(row.shading);
    renderer.Begin3DRenderer(0);
    MovenaGL::S3DMaterial material;
    MovenaGL::SurfaceAttribute surface = MovenaGL::DefaultSurfaceAttribute();
    surface.nTransparency = static_cast<int32_t>(row.surfaceTransparency);
    material.SetSurfaceAttribute(surface);
    for (int i = 0; i < 2; ++i) {
      renderer.SetMatrixTransformation(nullptr, nullptr, nullptr, row.primitiveTransparency[i]);
      ASSERT_EQ(renderer.AddIndexedTriangleList(&material, 0, 2, 4, squares[i], nullptr, nullptr, colours, indices),
                0);
    }
    renderer.End3DRenderer(0);
    renderer.Finish();
    EXPECT_NEAR(Pixel(4, 8)[0], row.red[0], 2) << row.name << ": the material's first primitive";
    EXPECT_NEAR(Pixel(12, 8)[0], row.red[1], 2) << row.name << ": the next primitive of the same material";
  }
}

// Without a program an image is drawn through the fixed-function texture: its coordinates are
// the image's pixels taken through the bound texture's transform, so the left half of an image
// shows its left half (not the clamped last column everywhere).
TEST_F(FixedFunctionContext, ImagesWithoutAProgramSampleTheirOwnPixels) {
  ASSERT_TRUE(ready);
  // The device the texture is made on: this thread renders on it directly.
  struct DirectDevice : MovenaGL::MGLOpenGLContext {
    bool IsOnRenderThread() override { return true; }
    int32_t WaitUntilAsyncAllProcedures(int64_t) override { return 0; }
  };
  DirectDevice device;
  MovenaGL::S3DOpenGLDirectlyRenderer renderer;
  ASSERT_EQ(renderer.GetCurrentProgram(), nullptr);
  MovenaGL::ViewProjection &view = renderer.GetViewState();
  view.outputWidth = view.viewWidth = 16;
  view.outputHeight = view.viewHeight = 16;
  MovenaGL::UpdateViewFit(&view);
  renderer.AttachTargetImage(nullptr, nullptr, nullptr);
  renderer.FillClearTarget(0xFF000000u, 0);
  MovenaGL::MGLSmartImage image;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 8;
  info.height = 16;
  ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
  MovenaGL::MGLImageMemory *block = image.GetImageMemory();
  for (uint32_t y = 0; y < 16; ++y) {
    auto *row = reinterpret_cast<uint32_t *>(block->pixels + static_cast<uint64_t>(y) * block->info.pitchLine);
    for (uint32_t x = 0; x < 8; ++x) row[x] = x < 4 ? 0xFFFF0000u : 0xFF00FF00u;
  }
  MovenaGL::MGLPaintParam param{};
  EXPECT_EQ(renderer.DrawImage(&param, &image, nullptr), 0);
  renderer.Finish();
  EXPECT_EQ(Pixel(1, 8), (std::vector<int>{0xFF, 0, 0}));
  EXPECT_EQ(Pixel(6, 8), (std::vector<int>{0, 0xFF, 0}));
  EXPECT_EQ(Pixel(12, 8), (std::vector<int>{0, 0, 0}));
  // The same image warped over a one-cell mesh that doubles its width.
  renderer.FillClearTarget(0xFF000000u, 0);
  const float mesh[8] = {0, 0, 16, 0, 0, 16, 16, 16};
  EXPECT_EQ(renderer.DrawMesh(mesh, nullptr, 1, 1, &param, &image, nullptr), 0);
  renderer.Finish();
  EXPECT_EQ(Pixel(3, 8), (std::vector<int>{0xFF, 0, 0}));
  EXPECT_EQ(Pixel(12, 8), (std::vector<int>{0, 0xFF, 0}));
}

// The cache of the texture applied last names the image it was made for: an image that ends
// and another made at the same address must not draw with the first one's texture. The
// context's own state is checked on the rig's device (its draws need a fixed-function context,
// so only the texture chosen is looked at).
TEST(FixedFunctionTextureCache, AnImageMadeWhereAnEndedOneWasGetsItsOwnTexture) {
  gltest::Rig rig;
  alignas(MovenaGL::MGLSmartImage) unsigned char storage[sizeof(MovenaGL::MGLSmartImage)];
  const auto make = [&](uint32_t argb) {
    auto *image = new (storage) MovenaGL::MGLSmartImage;
    MovenaGL::MGLImageBufferInfo info{};
    info.format = MovenaGL::formatARGB;
    info.depth = 32;
    info.width = info.height = 4;
    EXPECT_EQ(image->CreateBuffer(&info, 0, 1, 0), 0);
    MovenaGL::MGLImageMemory *block = image->GetImageMemory();
    for (uint32_t y = 0; y < 4; ++y) {
      auto *row = reinterpret_cast<uint32_t *>(block->pixels + static_cast<uint64_t>(y) * block->info.pitchLine);
      for (uint32_t x = 0; x < 4; ++x) row[x] = argb;
    }
    return image;
  };
  rig.RunGL([&] {
    MGLOpenGLRenderingContext fixed;
    MovenaGL::MGLSmartImage *first = make(0xFFFF0000u);
    ASSERT_NE(fixed.SelectTexture(first), nullptr);
    first->~MGLSmartImage();
    MovenaGL::MGLSmartImage *second = make(0xFF00FF00u);
    ASSERT_EQ(static_cast<void *>(second), static_cast<void *>(first));
    const auto *resource =
        static_cast<const MovenaGL::MGLOpenGLTextureBuffer::GLResource *>(fixed.SelectTexture(second));
    MovenaGL::MGLRect rect{};
    auto *buffer = BSLCast<MovenaGL::MGLOpenGLTextureBuffer>(
        second->FindDeviceBuffer(MovenaGL::MGLImageBufferInterface::kindTexture, &rect, false));
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource, buffer->GetGLResource(rig.producer));
    second->~MGLSmartImage();
    // The end of the image in use leaves nothing cached either.
    EXPECT_EQ(fixed.GetTexture(), nullptr);
  });
}

}  // namespace
