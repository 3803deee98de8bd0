// A perspective textured triangle drawn by the software rasteriser and by Mesa's llvmpipe
// through a bare GLES program on a surfaceless EGL pbuffer: nearest sampling, the texture
// coordinates shifted half a texel to the rasteriser's integer texel centres; both sample pixels
// at their centres, so window positions are the rasteriser's. Interior pixels agree within 2.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "common/movenagl/render/material/s3d_material_flags.h"
#include "common/movenagl/render/software/s3d_software_renderer.h"
#include "tests/movenagl/render/software_test_support.h"
#include "tests/support/bare_egl.h"

namespace {

constexpr int kLlvmSize = 64;
constexpr int kLlvmTexture = 64;
// The focal length equals half the picture, so a camera point lands at 32 + 32 x / z, and |x| <= z
// is exactly what fits.
constexpr float kLlvmFocal = 32.0f;
constexpr float kLlvmCentre = 32.0f;

// Mesa keeps a few allocations for the life of the process; the leak checker looks away.
struct LlvmLeakPause {
#if defined(__SANITIZE_ADDRESS__)
  // Allocations made between the two calls are left out of the leak report. Tying them to a scope
  // keeps them paired on the early returns too.
  LlvmLeakPause() { __lsan_disable(); }
  ~LlvmLeakPause() { __lsan_enable(); }
#endif
};

// Texel (x, y): red 2x, green 128, blue 2y, opaque; neighbours differ by 2 at most.
uint32_t LlvmTexel(int x, int y) {
  // Texel (10, 20) is 0xFF148028. The opaque alpha also makes each drawn pixel nonzero, which the
  // coverage test relies on.
  return 0xFF000000u | (static_cast<uint32_t>(2 * x) << 16) | (128u << 8) | static_cast<uint32_t>(2 * y);
}

struct LlvmVertex {
  float x, y, z;  // camera space
  float u, v;     // texels
};

// The corners project to (6.4, 6.4), (57.6, 9.6) and (12.8, 57.6), all inside the picture, so no
// clipping takes part. The depths 10, 40 and 25 differ widely, so interpolating the texture
// coordinates without perspective would pick visibly wrong texels.
const LlvmVertex kLlvmTriangle[3] = {
    {-8.0f, -8.0f, 10.0f, 0.5f, 0.5f}, {32.0f, -28.0f, 40.0f, 60.0f, 2.0f}, {-15.0f, 20.0f, 25.0f, 3.0f, 61.0f}};

// Returns the pixels as 0xAARRGGBB and marks in covered those the triangle reached.
std::vector<uint32_t> LlvmSoftwarePicture(std::vector<bool> *covered) {
  software_test::SoftImage texture(kLlvmTexture, kLlvmTexture);
  for (int y = 0; y < kLlvmTexture; ++y) {
    for (int x = 0; x < kLlvmTexture; ++x) texture.Set(x, y, LlvmTexel(x, y));
  }
  software_test::SoftImage target(kLlvmSize, kLlvmSize);
  MovenaGL::S3DSoftwareRenderer renderer;
  const float screen[3] = {kLlvmCentre, kLlvmCentre, kLlvmFocal};
  renderer.SetProjectionScreen(screen, 1.0, 1.0);
  MovenaGL::S3DMaterial material;
  software_test::MakeFlatMaterial(&material, MovenaGL::shadingTextureMapping | MovenaGL::shadingTextureTiling);
  material.SetTexture(&texture.image, 0, 0, nullptr, 1.0f, 0.0f);
  EXPECT_EQ(renderer.AttachTargetImage(&target.image, nullptr, nullptr), 0);
  float positions[12], uv[6];
  for (int k = 0; k < 3; ++k) {
    positions[4 * k] = kLlvmTriangle[k].x;
    positions[4 * k + 1] = kLlvmTriangle[k].y;
    positions[4 * k + 2] = kLlvmTriangle[k].z;
    // Positions are four floats apart, with the fourth left at zero. The texture coordinates are
    // packed in pairs and measured in texels.
    positions[4 * k + 3] = 0;
    uv[2 * k] = kLlvmTriangle[k].u;
    uv[2 * k + 1] = kLlvmTriangle[k].v;
  }
  const uint32_t indices[3] = {0, 1, 2};
  renderer.AddIndexedTriangleList(&material, 0, 1, 3, positions, nullptr, uv, nullptr, indices);
  // Drawing has to be complete before the image is detached and its pixels are copied out.
  renderer.Finish();
  renderer.DetachTargetImage();
  std::vector<uint32_t> pixels = target.Pixels();
  covered->resize(pixels.size());
  // The target starts at zero and every texel is opaque, so a nonzero pixel is a drawn one.
  for (size_t i = 0; i < pixels.size(); ++i) (*covered)[i] = pixels[i] != 0;
  return pixels;
}

// The same triangle through GLES; pixels as 0xAARRGGBB, row y = the rasteriser's y.
bool LlvmGlPicture(std::vector<uint32_t> *out, std::vector<bool> *covered) {
  // Declared before the context, so it is destroyed after it, and the EGL teardown still runs with
  // leak tracking off. Without the address sanitizer the struct is empty, hence the attribute.
  [[maybe_unused]] LlvmLeakPause pause;
  bare_egl::Context egl;
  // Each failure returns before out and covered are touched; they are filled at the end, once the
  // GL error check has passed.
  if (!egl.Open(kLlvmSize, kLlvmSize)) return false;
  const char *vertexSource =
      "attribute vec4 p; attribute vec2 t; varying vec2 vt;"
      "void main() { gl_Position = p; vt = t; }";
  const char *fragmentSource =
      "precision highp float; varying vec2 vt; uniform sampler2D s;"
      "void main() { gl_FragColor = texture2D(s, vt); }";
  const GLuint vs = bare_egl::CompileShader(GL_VERTEX_SHADER, vertexSource);
  const GLuint fs = bare_egl::CompileShader(GL_FRAGMENT_SHADER, fragmentSource);
  if (vs == 0 || fs == 0) return false;
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  // Attribute locations take effect at the next link, so both are bound before glLinkProgram. The
  // numbers must match the two pointer calls below.
  glBindAttribLocation(program, 0, "p");
  glBindAttribLocation(program, 1, "t");
  glLinkProgram(program);
  glUseProgram(program);
  std::vector<uint8_t> rgba(kLlvmTexture * kLlvmTexture * 4);
  for (int y = 0; y < kLlvmTexture; ++y) {
    for (int x = 0; x < kLlvmTexture; ++x) {
      const uint32_t c = LlvmTexel(x, y);
      uint8_t *p = &rgba[4 * (y * kLlvmTexture + x)];
      // GL reads bytes in the order R, G, B, A, so the packed colour is taken apart by shifts,
      // which works on either byte order.
      p[0] = (c >> 16) & 0xFF;
      p[1] = (c >> 8) & 0xFF;
      p[2] = c & 0xFF;
      p[3] = c >> 24;
    }
  }
  GLuint texture;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The first row uploaded lies at t = 0, so texel row y answers to v = y and no flip is needed.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kLlvmTexture, kLlvmTexture, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // The default minifying filter reads mipmaps. With a single level uploaded the texture would be
  // incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // Clip positions: the rasteriser's screen position is the window position; w is the camera
  // depth, so the texture coordinates are interpolated with perspective.
  float attributes[3][6];
  for (int k = 0; k < 3; ++k) {
    const LlvmVertex &v = kLlvmTriangle[k];
    const float px = kLlvmCentre + v.x * kLlvmFocal / v.z;
    const float py = kLlvmCentre + v.y * kLlvmFocal / v.z;
    // Multiplying by z cancels the later division by w. For the first corner px = 6.4 gives 6.4 /
    // 64 * 2 - 1 = -0.8 and a clip x of -8; GL divides by w = 10, and the viewport maps -0.8 back
    // to 6.4.
    attributes[k][0] = (px / kLlvmSize * 2.0f - 1.0f) * v.z;
    attributes[k][1] = (py / kLlvmSize * 2.0f - 1.0f) * v.z;
    // Zero lies within -w to w for any positive w, so the depth clip removes nothing.
    attributes[k][2] = 0.0f;
    attributes[k][3] = v.z;
    // Nearest sampling in GL takes the floor, while the rasteriser has texel centres at whole
    // numbers. The half texel reconciles them: 5.3 becomes 5.8, and both pick texel 5.
    attributes[k][4] = (v.u + 0.5f) / kLlvmTexture;
    attributes[k][5] = (v.v + 0.5f) / kLlvmTexture;
  }
  glViewport(0, 0, kLlvmSize, kLlvmSize);
  // Alpha 0 marks untouched pixels. The triangle writes alpha 255, so alpha alone tells coverage
  // further down.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  // No buffer object is bound, so GL reads straight from the attributes array, which has to stay
  // alive until glDrawArrays. Each vertex takes six floats, four for position and two for texture.
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), &attributes[0][0]);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float), &attributes[0][4]);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  std::vector<uint8_t> read(kLlvmSize * kLlvmSize * 4);
  // GL window row 0 is the bottom one and is read first. The vertices were placed without a flip,
  // so row y here is the rasteriser's row y.
  glReadPixels(0, 0, kLlvmSize, kLlvmSize, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
  // GL keeps an error until it is asked for, so this one check covers the setup, the draw and the
  // read together.
  if (glGetError() != GL_NO_ERROR) return false;
  out->resize(kLlvmSize * kLlvmSize);
  covered->resize(out->size());
  for (size_t i = 0; i < out->size(); ++i) {
    const uint8_t *p = &read[4 * i];
    (*out)[i] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    (*covered)[i] = p[3] != 0;
  }
  glDeleteTextures(1, &texture);
  glDeleteProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  return true;
}

TEST(SoftwareRasteriserAgainstLlvmpipe, PerspectiveTexturedTriangle) {
  software_test::EnsureSoftwareLocks();
  std::vector<bool> softCovered, glCovered;
  const std::vector<uint32_t> soft = LlvmSoftwarePicture(&softCovered);
  std::vector<uint32_t> gl;
  // Without a working context the test fails; it is not skipped.
  ASSERT_TRUE(LlvmGlPicture(&gl, &glCovered)) << "a surfaceless EGL pbuffer with GLES 2";
  int compared = 0, worst = 0;
  // The outermost pixels are left out so that the 3 x 3 neighbourhood below stays inside the
  // arrays.
  for (int y = 1; y + 1 < kLlvmSize; ++y) {
    for (int x = 1; x + 1 < kLlvmSize; ++x) {
      bool interior = true;
      for (int dy = -1; dy <= 1 && interior; ++dy) {
        for (int dx = -1; dx <= 1 && interior; ++dx) {
          const size_t n = static_cast<size_t>((y + dy) * kLlvmSize + x + dx);
          // A pixel counts as interior when it and its eight neighbours are covered in both
          // pictures. Edge pixels, where the coverage rules may differ, are kept out of the colour
          // comparison.
          interior = softCovered[n] && glCovered[n];
        }
      }
      if (!interior) continue;
      ++compared;
      const uint32_t a = soft[y * kLlvmSize + x], b = gl[y * kLlvmSize + x];
      for (int c = 0; c < 4; ++c) {
        const int d = std::abs(static_cast<int>((a >> (8 * c)) & 0xFF) - static_cast<int>((b >> (8 * c)) & 0xFF));
        worst = std::max(worst, d);
        // Neighbouring texels differ by 2 per channel, so the tolerance accepts a pick one texel
        // away, caused by rounding, and rejects anything farther.
        ASSERT_LE(d, 2) << "pixel (" << x << ", " << y << "): " << std::hex << a << " against " << b;
      }
    }
  }
  // The triangle's area is about 1300 pixels, so 600 leaves room for the edges and still fails if
  // the loop compared little or nothing.
  EXPECT_GT(compared, 600) << "the triangle covers most of the picture";
  // The coverage itself agrees too, apart from the edges.
  int onlyOne = 0;
  // Counts pixels drawn in one picture and not in the other. The outline is about 169 pixels long,
  // so a limit of 100 tolerates scattered edge differences but not a triangle shifted by a whole
  // pixel all round.
  for (size_t i = 0; i < soft.size(); ++i) onlyOne += softCovered[i] != glCovered[i] ? 1 : 0;
  EXPECT_LT(onlyOne, 100);
}

}  // namespace
