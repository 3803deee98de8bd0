// The plain image program on the GL rig: 2D images and fills drawn through it give the pixels
// the full non-shading program gives (premultiplied and straight images, transparency, rotation,
// colour multiplication, translucent fills), and with a second draw buffer bound the full
// program draws, so that the extra target still receives its colour (also when it comes after
// plain draws); the plain program left in use by a run of draws gives way to the selected one;
// draws whose colours are neutral take the narrower plain kinds (premultiplied bytes onto bytes
// the narrowest), others the general one;
// consecutive lists of the same state go to GL as one draw, after what came before them, also
// when each image brings its own model-view; a list after a depth clear keeps its material's
// depth state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <GLES3/gl32.h>

#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_directly_renderer.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "tools/gl_rig/gl_rig.h"
#include "renderer_test_images.h"

namespace {

using MovenaGL::MGLOpenGLDefaultShader;
using MovenaGL::MGLPaintParam;
using MovenaGL::S3DOpenGLBufferedRenderer;
using gltest::RendererImage;

constexpr uint32_t kSize = 64;

// A 16 x 16 image whose alpha falls across it; premultiplied unless `straight`.
void FillSoftImage(RendererImage *image, bool straight) {
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      const uint32_t a = 255 - x * 15, r = 40 + x * 13, g = 200 - y * 9, b = 90 + x * y % 120;
      const auto scale = [&](uint32_t c) { return straight ? c : c * a / 255; };
      image->Set(x, y, (a << 24) | (scale(r) << 16) | (scale(g) << 8) | scale(b));
    }
  }
}

struct PlainScene {
  RendererImage soft{16, 16};
  RendererImage straight{16, 16};
  bool ok = false;

  PlainScene() {
    if (!soft.ok) return;
    FillSoftImage(&soft, false);
    MovenaGL::MGLImageBufferInfo info{};
    info.format = MovenaGL::formatARGB | MovenaGL::formatFlagNoProductOfAlpha;
    info.depth = 32;
    info.width = info.height = 16;
    straight.image.ReleaseBuffer();
    ok = straight.image.CreateBuffer(&info, 0, 1, 0) == 0;
    if (ok) FillSoftImage(&straight, true);
  }

  // Every kind of 2D draw the plain program takes, over a coloured clear.
  template <typename Renderer>
  void Draw(Renderer *renderer) {
    renderer->FillClearTarget(0xFF203040u, 0);
    MGLPaintParam param{};
    param.ptPaintX = 4, param.ptPaintY = 4;
    renderer->DrawImage(&param, &soft.image, nullptr);
    param.ptPaintX = 24, param.nTransparency = 100;
    renderer->DrawImage(&param, &soft.image, nullptr);
    param = MGLPaintParam{};
    const float angle = 0.6f;
    MovenaGL::MGLAffine affine{std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 48, 4};
    param.pAffine = &affine;
    renderer->DrawImage(&param, &soft.image, nullptr);
    param = MGLPaintParam{};
    param.ptPaintX = 4, param.ptPaintY = 28;
    param.nFlags = 0x820000;
    param.rgbColorParam = 0x80C0FF;
    renderer->DrawImage(&param, &soft.image, nullptr);
    param = MGLPaintParam{};
    param.ptPaintX = 44, param.ptPaintY = 44;
    renderer->DrawImage(&param, &straight.image, nullptr);
    renderer->FillRectangle(20, 30, 30, 12, 0x80FF8000u, 0, 0.0);
    renderer->FillRectangle(2, 50, 10, 10, 0xFF10E020u, 0, 0.0);
    renderer->Finish();
  }
};

// Pixels of `a` and `b` that differ at all, with the first few named.
::testing::AssertionResult SamePixels(RendererImage &a, RendererImage &b) {
  int differing = 0;
  std::string first;
  for (uint32_t y = 0; y < kSize; ++y) {
    for (uint32_t x = 0; x < kSize; ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      if (++differing <= 4) {
        char text[80];
        std::snprintf(text, sizeof(text), " (%u, %u) %08X vs %08X", x, y, a.At(x, y), b.At(x, y));
        first += text;
      }
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ:" << first;
}

TEST(PlainImageDrawGL, SamePixelsAsTheFullProgram) {
  gltest::Rig rig;
  PlainScene scene;
  ASSERT_TRUE(scene.ok);
  RendererImage plain(kSize, kSize), full(kSize, kSize);
  ASSERT_TRUE(plain.ok && full.ok);
  for (bool on : {true, false}) {
    S3DOpenGLBufferedRenderer renderer(rig.producer);
    renderer.GetDirectRenderer().SetPlainImageDraws(on);
    RendererImage &target = on ? plain : full;
    ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    scene.Draw(&renderer);
    renderer.DetachTargetImage();
  }
  EXPECT_TRUE(SamePixels(plain, full));
  // The scene drew: images and the first fill over the clear, the opaque fill as given.
  for (const auto &[x, y] : {std::pair{6u, 6u}, std::pair{26u, 6u}, std::pair{6u, 30u}, std::pair{46u, 46u},
                             std::pair{30u, 40u}}) {
    EXPECT_NE(full.At(x, y) & 0xFFFFFF, 0x203040u) << x << ", " << y;
  }
  EXPECT_TRUE(gltest::RendererColourNear(full.At(5, 55), 0x10E020));
  // The half see-through fill lays its (premultiplied) colour over half of the clear colour.
  EXPECT_TRUE(gltest::RendererColourNear(full.At(30, 40), 0xFF9820));
}

// Untextured fills let what lies below through by their alpha and lay their colour over it, as
// the software renderer and the path without a program do: through the plain program and the
// full one, over a clear and over an image.
TEST(PlainImageDrawGL, SeeThroughFillsLetTheTargetThrough) {
  gltest::Rig rig;
  RendererImage backdrop(8, 8, 0xFF4080C0u);
  ASSERT_TRUE(backdrop.ok);
  const struct {
    const char *name;
    uint32_t argb;
    uint32_t overClear, overImage;  // over 0x204060 and over the image's 0x4080C0
  } rows[] = {{"transparent black", 0x00000000u, 0x204060, 0x4080C0},
              {"half black", 0x80000000u, 0x102030, 0x204060},
              {"half red (premultiplied)", 0x80800000u, 0x902030, 0xA04060},
              {"additive green", 0x0000FF00u, 0x20FF60, 0x40FFC0},
              {"opaque", 0xFF10E020u, 0x10E020, 0x10E020}};
  for (bool on : {true, false}) {
    for (const auto &row : rows) {
      RendererImage target(kSize, kSize);
      ASSERT_TRUE(target.ok);
      S3DOpenGLBufferedRenderer renderer(rig.producer);
      renderer.GetDirectRenderer().SetPlainImageDraws(on);
      ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
      renderer.FillClearTarget(0xFF204060u, 0);
      MGLPaintParam param{};
      param.ptPaintX = 40, param.ptPaintY = 40;
      renderer.DrawImage(&param, &backdrop.image, nullptr);
      renderer.FillRectangle(8, 8, 48, 48, row.argb, 0, 0.0);
      renderer.Finish();
      renderer.DetachTargetImage();
      const std::string what = std::string(row.name) + (on ? ", plain program" : ", full program");
      EXPECT_TRUE(gltest::RendererColourNear(target.At(20, 20), row.overClear)) << what;
      EXPECT_TRUE(gltest::RendererColourNear(target.At(44, 44), row.overImage)) << what;
      EXPECT_TRUE(gltest::RendererColourNear(target.At(2, 2), 0x204060)) << what << ", outside";
    }
  }
}

// Images recorded at other places and angles (each with its own model-view) go to GL as one
// draw through the plain program, every vertex with its image's model-view, and give the pixels
// of the full program's draw each.
TEST(PlainImageDrawGL, ImagesOfDifferentModelViewsDrawAsOne) {
  gltest::Rig rig;
  PlainScene scene;
  ASSERT_TRUE(scene.ok);
  RendererImage plain(kSize, kSize), full(kSize, kSize);
  ASSERT_TRUE(plain.ok && full.ok);
  struct Place {
    float x, y, angle, scale;
  };
  const Place places[] = {{4, 4, 0.0f, 1.0f}, {40, 6, 0.6f, 1.0f}, {20, 30, -1.1f, 1.5f}, {46, 40, 2.5f, 0.75f}};
  int64_t draws[2] = {-1, -1};
  // On the GL thread, so that no frame of the rig's window draws between the counts.
  rig.RunGL([&] {
    MovenaGL::MGLOpenGLContext *device = MovenaGL::MGLOpenGLContext::FindCurrentContext();
    ASSERT_NE(device, nullptr);
    for (bool on : {true, false}) {
      S3DOpenGLBufferedRenderer renderer(device);
      renderer.GetDirectRenderer().SetPlainImageDraws(on);
      ASSERT_EQ(renderer.AttachTargetImage(on ? &plain.image : &full.image, nullptr, nullptr), 0);
      renderer.FillClearTarget(0xFF203040u, 0);
      renderer.Finish();
      const int64_t before = device->GetCounter(MovenaGL::counterDrawCalls);
      for (const Place &place : places) {
        const float c = std::cos(place.angle) * place.scale, n = std::sin(place.angle) * place.scale;
        MovenaGL::MGLAffine affine{c, n, -n, c, place.x, place.y};
        MGLPaintParam param{};
        param.pAffine = &affine;
        ASSERT_EQ(renderer.DrawImage(&param, &scene.soft.image, nullptr), 0);
      }
      renderer.Finish();
      draws[on ? 0 : 1] = device->GetCounter(MovenaGL::counterDrawCalls) - before;
      renderer.DetachTargetImage();
    }
  });
  EXPECT_EQ(draws[0], 1);
  EXPECT_EQ(draws[1], 4);
  EXPECT_TRUE(SamePixels(plain, full));
  // Each image drew where it was placed: its centre is covered.
  for (const Place &place : places) {
    const float c = std::cos(place.angle) * place.scale, n = std::sin(place.angle) * place.scale;
    const auto x = static_cast<uint32_t>(c * 8 - n * 8 + place.x), y = static_cast<uint32_t>(n * 8 + c * 8 + place.y);
    EXPECT_NE(full.At(x, y) & 0xFFFFFF, 0x203040u) << x << ", " << y;
  }
}

// Colour attachment `index` of the bound frame buffer, RGBA rows from the bottom.
std::vector<uint8_t> ReadAttachment(int index) {
  std::vector<uint8_t> pixels(kSize * kSize * 4);
  glReadBuffer(GL_COLOR_ATTACHMENT0 + index);
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  return pixels;
}

TEST(PlainImageDrawGL, SecondDrawBufferKeepsTheFullProgram) {
  gltest::Rig rig;
  PlainScene scene;
  ASSERT_TRUE(scene.ok);
  RendererImage target(kSize, kSize), extra(kSize, kSize);
  ASSERT_TRUE(target.ok && extra.ok);
  std::vector<uint8_t> colours[2][2];
  rig.RunGL([&] {
    for (int plain = 0; plain < 2; ++plain) {
      MovenaGL::S3DOpenGLDirectlyRenderer renderer;
      renderer.SetPlainImageDraws(plain == 1);
      ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
      MovenaGL::MGLImageObject *extras[1] = {&extra.image};
      ASSERT_EQ(renderer.AttachMultiTargetImages(extras, 1), 0);
      scene.Draw(&renderer);
      colours[plain][0] = ReadAttachment(0);
      colours[plain][1] = ReadAttachment(1);
      renderer.DetachTargetImage();
    }
  });
  ASSERT_EQ(colours[0][1].size(), kSize * kSize * 4);
  // The second target holds the clear and, where images and fills drew, their alpha's mark.
  EXPECT_NE(colours[0][1], std::vector<uint8_t>(colours[0][1].size(), colours[0][1][0]));
  EXPECT_TRUE(colours[0][0] == colours[1][0]);
  EXPECT_TRUE(colours[0][1] == colours[1][1]);
}

TEST(PlainImageDrawGL, ExtraTargetAfterPlainDrawsTakesTheFullProgram) {
  gltest::Rig rig;
  PlainScene scene;
  ASSERT_TRUE(scene.ok);
  RendererImage target(kSize, kSize), extra(kSize, kSize);
  ASSERT_TRUE(target.ok && extra.ok);
  std::vector<uint8_t> colours[2];
  rig.RunGL([&] {
    for (int plain = 0; plain < 2; ++plain) {
      MovenaGL::S3DOpenGLDirectlyRenderer renderer;
      renderer.SetPlainImageDraws(plain == 1);
      ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
      // Plain draws first (one draw buffer), then the second target comes.
      MGLPaintParam param{};
      renderer.DrawImage(&param, &scene.soft.image, nullptr);
      MovenaGL::MGLImageObject *extras[1] = {&extra.image};
      ASSERT_EQ(renderer.AttachMultiTargetImages(extras, 1), 0);
      scene.Draw(&renderer);
      colours[plain] = ReadAttachment(1);
      renderer.DetachTargetImage();
    }
  });
  ASSERT_EQ(colours[0].size(), kSize * kSize * 4);
  EXPECT_NE(colours[0], std::vector<uint8_t>(colours[0].size(), colours[0][0]));
  EXPECT_TRUE(colours[0] == colours[1]);
}

TEST(PlainImageDrawGL, SelectedProgramIsInUseAgainAfterPlainDraws) {
  gltest::Rig rig;
  PlainScene scene;
  ASSERT_TRUE(scene.ok);
  RendererImage target(kSize, kSize);
  ASSERT_TRUE(target.ok);
  rig.RunGL([&] {
    MovenaGL::MGLOpenGLContext *device = MovenaGL::MGLOpenGLContext::FindCurrentContext();
    ASSERT_NE(device, nullptr);
    MovenaGL::S3DOpenGLDirectlyRenderer renderer;
    ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    ASSERT_NE(device->GetPlainImageShader(), nullptr);
    // Each way out of a run of plain draws: a projection change, the end of the frame.
    const std::vector<std::function<void()>> ways = {
        [&] {
          const float screen[3] = {32.0f, 32.0f, 64.0f};
          renderer.SetProjectionScreen(screen, 1.0, 1.0);
        },
        [&] { renderer.Flush(); },
        [&] { renderer.Finish(); },
    };
    for (size_t i = 0; i < ways.size(); ++i) {
      MGLPaintParam param{};
      renderer.DrawImage(&param, &scene.soft.image, nullptr);
      renderer.DrawImage(&param, &scene.soft.image, nullptr);
      EXPECT_TRUE(device->IsPlainImageShader(device->GetCurrentProgram())) << i;
      ways[i]();
      EXPECT_EQ(device->GetCurrentProgram(), renderer.GetCurrentProgram()) << i;
    }
    renderer.DetachTargetImage();
  });
}

TEST(PlainImageDrawGL, NeutralColoursTakeTheNarrowKinds) {
  gltest::Rig rig;
  PlainScene scene;
  ASSERT_TRUE(scene.ok);
  RendererImage target(kSize, kSize);
  ASSERT_TRUE(target.ok);
  rig.RunGL([&] {
    MovenaGL::MGLOpenGLContext *device = MovenaGL::MGLOpenGLContext::FindCurrentContext();
    ASSERT_NE(device, nullptr);
    MovenaGL::S3DOpenGLDirectlyRenderer renderer;
    ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    const float screen[3] = {32, 32, 512};
    renderer.SetProjectionScreen(screen, 1.0, 1.0);
    // Vertex-coloured triangles as the buffered context records its fills: the colour in the
    // added term over a black multiplier.
    const auto fill = [&](uint32_t materialMul, uint32_t added) {
      MovenaGL::SurfaceAttribute attribute = MovenaGL::DefaultSurfaceAttribute();
      attribute.flagsShading = MovenaGL::shadingVertexAlpha | MovenaGL::shadingNoZBuffer;
      attribute.colorBase.rgbMul = materialMul;
      MovenaGL::S3DMaterial material;
      material.SetSurfaceAttribute(attribute);
      const float positions[12] = {-8, -8, 512, 0, -8, 8, 512, 0, 8, -8, 512, 0};
      const uint32_t colours[6] = {0xFF000000u, added, 0xFF000000u, added, 0xFF000000u, added};
      ASSERT_EQ(renderer.AddIndexedPrimitiveList(&material, 0, MovenaGL::primitiveTriangle, 3, 3, positions, nullptr,
                                                 nullptr, colours, nullptr),
                0);
    };
    const auto unfiltered = [&](MovenaGL::MGLImageObject *image, int32_t transparency) {
      MGLPaintParam param{};
      param.nFlags = MovenaGL::paintUnsmoothStretch;
      param.nTransparency = transparency;
      renderer.DrawImage(&param, image, nullptr);
    };
    struct Row {
      const char *name;
      std::function<void()> draw;
      MGLOpenGLDefaultShader::PlainKind kind;
    };
    const Row rows[] = {
        {"image", [&] { MGLPaintParam param{}; renderer.DrawImage(&param, &scene.soft.image, nullptr); },
         MGLOpenGLDefaultShader::plainByteTexelImage},
        {"unfiltered image", [&] { unfiltered(&scene.soft.image, 0); }, MGLOpenGLDefaultShader::plainByteTexelImage},
        {"unfiltered translucent image", [&] { unfiltered(&scene.soft.image, 100); },
         MGLOpenGLDefaultShader::plainNeutralImage},
        {"unfiltered straight image", [&] { unfiltered(&scene.straight.image, 0); },
         MGLOpenGLDefaultShader::plainNeutralImage},
        {"translucent image",
         [&] {
           MGLPaintParam param{};
           param.nTransparency = 100;
           renderer.DrawImage(&param, &scene.soft.image, nullptr);
         },
         MGLOpenGLDefaultShader::plainNeutralImage},
        {"straight image", [&] { MGLPaintParam param{}; renderer.DrawImage(&param, &scene.straight.image, nullptr); },
         MGLOpenGLDefaultShader::plainNeutralImage},
        {"tinted image",
         [&] {
           MGLPaintParam param{};
           param.nFlags = 0x820000;
           param.rgbColorParam = 0x80C0FF;
           renderer.DrawImage(&param, &scene.soft.image, nullptr);
         },
         MGLOpenGLDefaultShader::plainGeneral},
        {"effect-coloured fill", [&] { renderer.FillRectangle(2, 2, 8, 8, 0xFF10E020u, 0, 0.0); },
         MGLOpenGLDefaultShader::plainGeneral},
        {"vertex-coloured fill", [&] { fill(0xFFFFFF, 0x10E020); }, MGLOpenGLDefaultShader::plainNeutralFill},
        {"vertex-coloured fill of a tinting material", [&] { fill(0x808080, 0x10E020); },
         MGLOpenGLDefaultShader::plainGeneral},
    };
    for (const Row &row : rows) {
      row.draw();
      // The plain program stays in use after its draw.
      const MovenaGL::MGLOpenGLShaderProgram *used = device->GetCurrentProgram();
      EXPECT_EQ(used, device->GetPlainImageShader(row.kind)) << row.name;
    }
    renderer.Finish();
    renderer.DetachTargetImage();
  });
}

// An unshaded 3D pass over the whole target (a 32-pixel screen at depth 512), with plain-image
// draws on or off.
void BeginListPass(MovenaGL::S3DOpenGLDirectlyRenderer &renderer, RendererImage &target, bool plainDraws) {
  renderer.SetPlainImageDraws(plainDraws);
  ASSERT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
  const float screen[3] = {32, 32, 512};
  renderer.SetProjectionScreen(screen, 1.0, 1.0);
  renderer.SetShadingFlag(0);
  renderer.Begin3DRenderer(0);
}

// Single-pass primitive lists leave the plain program in use from one to the next; a list with
// a back surface goes to the selected program, which is current again for it, and the pixels
// are those of the full program throughout.
TEST(PlainImageDrawGL, PrimitiveListsAroundATwoSidedOneKeepTheirPixels) {
  gltest::Rig rig;
  RendererImage plain(kSize, kSize), full(kSize, kSize);
  ASSERT_TRUE(plain.ok && full.ok);
  rig.RunGL([&] {
    MovenaGL::MGLOpenGLContext *device = MovenaGL::MGLOpenGLContext::FindCurrentContext();
    ASSERT_NE(device, nullptr);
    for (bool on : {true, false}) {
      MovenaGL::S3DOpenGLDirectlyRenderer renderer;
      BeginListPass(renderer, on ? plain : full, on);
      renderer.FillClearTarget(0xFF203040u, 0);
      MovenaGL::SurfaceAttribute attribute = MovenaGL::DefaultSurfaceAttribute();
      attribute.flagsShading = MovenaGL::shadingVertexAlpha | MovenaGL::shadingNoZBuffer;
      MovenaGL::S3DMaterial oneSided, twoSided;
      oneSided.SetSurfaceAttribute(attribute);
      twoSided.SetSurfaceAttribute(attribute);
      MovenaGL::SurfaceAttribute back = attribute;
      back.colorBase.rgbMul = 0x4080FF;
      twoSided.SetBackSurfaceAttribute(back);
      twoSided.EnableBackSurfaceAttribute(true);
      const auto list = [&](MovenaGL::S3DMaterial *material, float x, uint32_t mul, uint32_t add) {
        const float positions[16] = {x, -20, 512, 0, x, 20, 512, 0, x + 12, 20, 512, 0, x + 12, -20, 512, 0};
        const uint32_t colours[8] = {mul, add, mul, add, mul, add, mul, add};
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        return renderer.AddIndexedPrimitiveList(material, 0, MovenaGL::primitiveTriangle, 6, 4, positions, nullptr,
                                                nullptr, colours, indices);
      };
      EXPECT_EQ(list(&oneSided, -30, 0xC0000000u, 0x00FF8000u), 0);
      EXPECT_EQ(list(&oneSided, -24, 0xFF808080u, 0x00102030u), 0);
      if (on) { EXPECT_TRUE(device->IsPlainImageShader(device->GetCurrentProgram())); }
      EXPECT_EQ(list(&twoSided, -10, 0xFF000000u, 0x00FFFFFFu), 0);
      EXPECT_EQ(device->GetCurrentProgram(), renderer.GetCurrentProgram());
      EXPECT_EQ(list(&oneSided, 8, 0x80FFFFFFu, 0x00402000u), 0);
      renderer.End3DRenderer(0);
      renderer.Finish();
      renderer.DetachTargetImage();
    }
  });
  EXPECT_TRUE(SamePixels(plain, full));
  for (uint32_t x : {4u, 12u, 28u, 46u}) EXPECT_NE(full.At(x, 32) & 0xFFFFFF, 0x203040u) << x;
}

// A depth clear turns the depth test on with writes; a list of the material drawn just before
// it still draws without the depth test, as its material says (through either program).
TEST(PlainImageDrawGL, ListAfterADepthClearKeepsItsMaterialsDepthState) {
  gltest::Rig rig;
  RendererImage target(kSize, kSize);
  ASSERT_TRUE(target.ok);
  rig.RunGL([&] {
    for (bool on : {true, false}) {
      MovenaGL::S3DOpenGLDirectlyRenderer renderer;
      BeginListPass(renderer, target, on);
      MovenaGL::SurfaceAttribute attribute = MovenaGL::DefaultSurfaceAttribute();
      attribute.flagsShading = MovenaGL::shadingVertexAlpha | MovenaGL::shadingNoZBuffer;
      MovenaGL::S3DMaterial material;
      material.SetSurfaceAttribute(attribute);
      const auto list = [&] {
        const float positions[12] = {-8, -8, 512, 0, -8, 8, 512, 0, 8, -8, 512, 0};
        const uint32_t colours[6] = {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0};
        EXPECT_EQ(renderer.AddIndexedPrimitiveList(&material, 0, MovenaGL::primitiveTriangle, 3, 3, positions,
                                                   nullptr, nullptr, colours, nullptr),
                  0);
      };
      list();
      renderer.FillClearTarget(0xFF203040u, 0);
      ASSERT_TRUE(glIsEnabled(GL_DEPTH_TEST));
      list();
      GLboolean mask = GL_TRUE;
      glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
      EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << on;
      EXPECT_EQ(mask, GL_FALSE) << on;
      renderer.End3DRenderer(0);
      renderer.Finish();
      renderer.DetachTargetImage();
    }
  });
}

// Lists of one material and state wait and go to GL as one draw; a clear or a fill between them
// draws the waiting ones first, so the order and the pixels stay those of one draw each.
TEST(PlainImageDrawGL, ConsecutiveListsDrawAsOneInTheirOrder) {
  gltest::Rig rig;
  RendererImage plain(kSize, kSize), full(kSize, kSize);
  ASSERT_TRUE(plain.ok && full.ok);
  int64_t pairDraws[2] = {-1, -1};
  rig.RunGL([&] {
    MovenaGL::MGLOpenGLContext *device = MovenaGL::MGLOpenGLContext::FindCurrentContext();
    ASSERT_NE(device, nullptr);
    for (bool on : {true, false}) {
      MovenaGL::S3DOpenGLDirectlyRenderer renderer;
      BeginListPass(renderer, on ? plain : full, on);
      MovenaGL::SurfaceAttribute attribute = MovenaGL::DefaultSurfaceAttribute();
      attribute.flagsShading = MovenaGL::shadingVertexAlpha | MovenaGL::shadingNoZBuffer;
      MovenaGL::S3DMaterial material;
      material.SetSurfaceAttribute(attribute);
      // A translucent square of the added colour over a multiplier of alpha `a`.
      const auto list = [&](float x, float y, uint32_t a, uint32_t added) {
        const float positions[16] = {x, y, 512, 0, x, y + 16, 512, 0, x + 16, y + 16, 512, 0, x + 16, y, 512, 0};
        const uint32_t mul = a << 24;
        const uint32_t colours[8] = {mul, added, mul, added, mul, added, mul, added};
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_EQ(renderer.AddIndexedPrimitiveList(&material, 0, MovenaGL::primitiveTriangle, 6, 4, positions,
                                                   nullptr, nullptr, colours, indices),
                  0);
      };
      renderer.FillClearTarget(0xFF203040u, 0);
      list(-30, -30, 0xFF, 0xFF0000);  // cleared away below
      renderer.FillClearTarget(0xFF102030u, 0);
      const int64_t before = device->GetCounter(MovenaGL::counterDrawCalls);
      list(-20, -20, 0xC0, 0x00FF00);
      list(-12, -12, 0x80, 0x0000FF);  // over the first, blended in order
      renderer.FillRectangle(24, 24, 8, 8, 0xFFFFFF00u, 0, 0.0);
      pairDraws[on ? 0 : 1] = device->GetCounter(MovenaGL::counterDrawCalls) - before - 1;
      list(0, 0, 0xA0, 0xFF00FF);  // over the fill
      list(6, 6, 0x60, 0x00FFFF);
      renderer.End3DRenderer(0);
      renderer.Finish();
      renderer.DetachTargetImage();
    }
  });
  EXPECT_EQ(pairDraws[0], 1);
  EXPECT_EQ(pairDraws[1], 2);
  EXPECT_TRUE(SamePixels(plain, full));
  EXPECT_TRUE(gltest::RendererColourNear(full.At(4, 4), 0x102030));
  for (const auto &[x, y] : {std::pair{14u, 14u}, std::pair{22u, 22u}, std::pair{28u, 28u}, std::pair{36u, 36u}}) {
    EXPECT_NE(full.At(x, y) & 0xFFFFFF, 0x102030u) << x << ", " << y;
  }
}

}  // namespace
