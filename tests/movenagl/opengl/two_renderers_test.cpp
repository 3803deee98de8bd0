// One table of scenes drawn by the software renderer and by the OpenGL renderer on the GL rig
// (llvmpipe): fills opaque, see-through and additive, images plain, colour-multiplied and
// rotated (nearest and smooth), a triangle strip and a 3D shape. On at least 99.5 % of the pixels every channel lies
// within 3 of the other renderer's, and within 32 on the rest (edges that the two rasterisers
// round apart).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "tools/gl_rig/gl_rig.h"
#include "renderer_test_images.h"
#include "tests/movenagl/render/software_test_support.h"

namespace {

using MovenaGL::MGLPaintParam;
using MovenaGL::S3DRenderBufferedContext;
using gltest::RendererImage;

constexpr uint32_t kTwoSize = 64;
constexpr float kTwoFocal = 256.0f;

// A 16 x 16 premultiplied image whose colours and alpha change across it, neighbouring texels
// by up to 13 in a colour and 50 in alpha.
void FillTwoImage(RendererImage *image) {
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      const uint32_t a = y < 12 ? 255 : 255 - (y - 11) * 50;
      const uint32_t r = 40 + x * 13, g = 200 - y * 9, b = 90 + x * 8;
      image->Set(x, y, (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255));
    }
  }
}

// Positions of screen points at a camera depth, for the projection centre (32, 32).
void TwoScreenPoint(float sx, float sy, float depth, float *out) {
  out[0] = (sx - 32.0f) * depth / kTwoFocal;
  out[1] = (sy - 32.0f) * depth / kTwoFocal;
  out[2] = depth;
  out[3] = 0;
}

// Both renderers sample pixel (x, y) at its centre (x + 0.5, y + 0.5): an image at whole
// coordinates covers its pixels exactly, and its texels are read at their centres. Every row is
// one scene description drawn as it is by both.
struct TwoScene {
  const char *name;
  std::function<void(S3DRenderBufferedContext *, MovenaGL::MGLImageObject *, MovenaGL::S3DMaterial *)> draw;
};

// The image enlarged twice, turned by 0.6 and placed off the pixel grid.
void DrawTwoRotated(S3DRenderBufferedContext *r, MovenaGL::MGLImageObject *image, uint32_t flags) {
  const float angle = 0.6f;
  MovenaGL::MGLAffine affine{2 * std::cos(angle), 2 * std::sin(angle), -2 * std::sin(angle), 2 * std::cos(angle),
                             30.3f, 6.2f};
  MGLPaintParam param{};
  param.pAffine = &affine;
  param.nFlags = flags;
  r->DrawImage(&param, image, nullptr);
}

const TwoScene kTwoScenes[] = {
    {"opaque fills",
     [](S3DRenderBufferedContext *r, MovenaGL::MGLImageObject *, MovenaGL::S3DMaterial *) {
       r->FillRectangle(6, 6, 40, 30, 0xFFE02010u, 0, 0.0);
       r->FillRectangle(30, 20, 28, 40, 0xFF10C0F0u, 0, 0.0);
     }},
    {"see-through fills",
     [](S3DRenderBufferedContext *r, MovenaGL::MGLImageObject *image, MovenaGL::S3DMaterial *) {
       MGLPaintParam param{};
       param.ptPaintX = 24, param.ptPaintY = 24;
       r->DrawImage(&param, image, nullptr);
       r->FillRectangle(0, 0, 40, 40, 0x80000000u, 0, 0.0);
       r->FillRectangle(20, 20, 40, 40, 0x00000000u, 0, 0.0);
       r->FillRectangle(10, 36, 50, 20, 0x80602000u, 0, 0.0);
     }},
    {"additive fills",
     [](S3DRenderBufferedContext *r, MovenaGL::MGLImageObject *, MovenaGL::S3DMaterial *) {
       r->FillRectangle(4, 4, 40, 40, 0x00006000u, 0, 0.0);
       r->FillRectangle(20, 20, 40, 40, 0x00402010u, 0, 0.0);
     }},
    {"images",
     [](S3DRenderBufferedContext *r, MovenaGL::MGLImageObject *image, MovenaGL::S3DMaterial *) {
       MGLPaintParam param{};
       param.ptPaintX = 4, param.ptPaintY = 4;
       r->DrawImage(&param, image, nullptr);
       param.ptPaintX = 30, param.nTransparency = 100;
       r->DrawImage(&param, image, nullptr);
       param = MGLPaintParam{};
       param.ptPaintX = 12, param.ptPaintY = 40;
       const MovenaGL::MGLRect part{4, 2, 8, 10};
       r->DrawImage(&param, image, &part);
     }},
    {"colour-multiplied image",
     [](S3DRenderBufferedContext *r, MovenaGL::MGLImageObject *image, MovenaGL::S3DMaterial *) {
       MGLPaintParam param{};
       param.ptPaintX = 20, param.ptPaintY = 20;
       param.nFlags = 0x820000;
       param.rgbColorParam = 0xFF80C0FFu;
       r->DrawImage(&param, image, nullptr);
     }},
    {"rotated image",
     [](S3DRenderBufferedContext *r, MovenaGL::MGLImageObject *image, MovenaGL::S3DMaterial *) {
       // Nearest texels of an image whose neighbouring texels differ by up to 50: a sample
       // taken half a texel off picks a visibly different colour.
       DrawTwoRotated(r, image, MovenaGL::paintUnsmoothStretch);
     }},
    {"smoothly rotated image",
     [](S3DRenderBufferedContext *r, MovenaGL::MGLImageObject *image, MovenaGL::S3DMaterial *) {
       // OpenGL filters images smoothly only where the renderer's shading allows smoothing.
       r->SetShadingFlag(MovenaGL::shadingTextureSmoothing);
       DrawTwoRotated(r, image, MovenaGL::paintSmoothStretch);
     }},
    {"triangle strip",
     [](S3DRenderBufferedContext *r, MovenaGL::MGLImageObject *, MovenaGL::S3DMaterial *material) {
       // Corners off the sample points, so that no pixel is decided by a tie.
       const float corners[6][2] = {{6.3f, 10.3f}, {10.7f, 50.3f}, {24.3f, 6.7f}, {30.7f, 56.3f}, {50.3f, 12.7f},
                                    {58.3f, 48.7f}};
       float positions[24];
       for (int k = 0; k < 6; ++k) TwoScreenPoint(corners[k][0], corners[k][1], kTwoFocal, &positions[4 * k]);
       // Opaque colours: a black base lets nothing through, the add colour is the pixel.
       // One colour: the two rasterisers interpolate vertex colours along other axes.
       uint32_t colours[12];
       for (int k = 0; k < 6; ++k) colours[2 * k] = 0, colours[2 * k + 1] = 0xE02060;
       r->Begin3DRenderer(0);
       r->AddTriangleStrip(material, 0, 4, positions, nullptr, nullptr, colours);
       r->End3DRenderer(0);
     }},
    {"3D shape",
     [](S3DRenderBufferedContext *r, MovenaGL::MGLImageObject *, MovenaGL::S3DMaterial *material) {
       // A square pyramid seen from above its apex: four faces, each of one colour, the apex
       // nearer than the base and off its middle, so that perspective moves it.
       const float corner[5][3] = {{-20, -20, 300}, {20, -20, 300}, {20, 20, 300}, {-20, 20, 300}, {4, -3, 220}};
       const uint32_t faceColour[4] = {0xC03020, 0x30C020, 0x2030C0, 0xC0C030};
       float positions[48];
       uint32_t colours[24], indices[12];
       for (int f = 0; f < 4; ++f) {
         const int of[3] = {f, (f + 1) % 4, 4};
         for (int k = 0; k < 3; ++k) {
           const int v = 3 * f + k;
           positions[4 * v] = corner[of[k]][0];
           positions[4 * v + 1] = corner[of[k]][1];
           positions[4 * v + 2] = corner[of[k]][2];
           positions[4 * v + 3] = 0;
           colours[2 * v] = 0;
           colours[2 * v + 1] = faceColour[f];
           indices[v] = static_cast<uint32_t>(v);
         }
       }
       r->Begin3DRenderer(0);
       r->AddIndexedTriangleList(material, 0, 4, 12, positions, nullptr, nullptr, colours, indices);
       r->End3DRenderer(0);
     }},
};

void DrawTwoScene(S3DRenderBufferedContext *renderer, const TwoScene &scene, MovenaGL::MGLImageObject *image) {
  const float screen[3] = {32, 32, kTwoFocal};
  renderer->SetProjectionScreen(screen, 1.0, 1.0);
  renderer->SetShadingFlag(0);
  MovenaGL::S3DMaterial material;
  software_test::MakeFlatMaterial(&material);
  renderer->FillClearTarget(0xFF204060u, 0);
  scene.draw(renderer, image, &material);
  renderer->Finish();
}

// Share of pixels whose channels all lie within 3, and the largest difference of any channel.
struct TwoComparison {
  int close = 0;
  int worst = 0;
  uint32_t worstX = 0, worstY = 0, worstSoft = 0, worstGL = 0;
};

TwoComparison CompareTwo(RendererImage &soft, RendererImage &gl) {
  TwoComparison result;
  for (uint32_t y = 0; y < kTwoSize; ++y) {
    for (uint32_t x = 0; x < kTwoSize; ++x) {
      const uint32_t a = soft.At(x, y), b = gl.At(x, y);
      int worst = 0;
      for (int shift : {16, 8, 0}) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        worst = std::max(worst, std::abs(ca - cb));
      }
      if (worst <= 3) ++result.close;
      if (worst > result.worst) result = {result.close, worst, x, y, a, b};
    }
  }
  return result;
}

TEST(TwoRenderersGL, SceneTableAgrees) {
  gltest::Rig rig;
  software_test::EnsureSoftwareLocks();
  RendererImage image(16, 16);
  ASSERT_TRUE(image.ok);
  FillTwoImage(&image);
  const bool dump = std::getenv("RUXAL_DUMP_TWO_RENDERERS") != nullptr;
  for (const TwoScene &scene : kTwoScenes) {
    RendererImage soft(kTwoSize, kTwoSize), gl(kTwoSize, kTwoSize);
    ASSERT_TRUE(soft.ok && gl.ok);
    {
      MovenaGL::S3DSoftwareBufferedRenderer renderer;
      ASSERT_EQ(renderer.AttachTargetImage(&soft.image, nullptr, nullptr), 0);
      DrawTwoScene(&renderer, scene, &image.image);
      renderer.DetachTargetImage();
    }
    {
      MovenaGL::S3DOpenGLBufferedRenderer renderer(rig.producer);
      ASSERT_EQ(renderer.AttachTargetImage(&gl.image, nullptr, nullptr), 0);
      DrawTwoScene(&renderer, scene, &image.image);
      renderer.DetachTargetImage();
    }
    const TwoComparison c = CompareTwo(soft, gl);
    const int total = static_cast<int>(kTwoSize * kTwoSize);
    char text[160];
    std::snprintf(text, sizeof(text), "%s: %d of %d pixels within 3, worst %d at (%u, %u): %08X vs %08X", scene.name,
                  c.close, total, c.worst, c.worstX, c.worstY, c.worstSoft, c.worstGL);
    if (dump) std::printf("%s\n", text);
    EXPECT_GE(c.close * 1000, total * 995) << text;
    EXPECT_LE(c.worst, 32) << text;
    // The scene drew something: not every pixel is the clear colour.
    int cleared = 0;
    for (uint32_t y = 0; y < kTwoSize; ++y) {
      for (uint32_t x = 0; x < kTwoSize; ++x) cleared += (gl.At(x, y) & 0xFFFFFF) == 0x204060 ? 1 : 0;
    }
    EXPECT_LT(cleared, total - 200) << scene.name;
  }
}

}  // namespace
