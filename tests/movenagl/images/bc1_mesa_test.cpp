// The encoder's blocks decoded by Mesa: uploaded as an S3TC texture, drawn nearest into a
// frame buffer on a surfaceless EGL pbuffer, read back and compared with the encoder's palette.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "common/movenagl/pixel/mgl_block_compress.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "tests/support/bare_egl.h"

namespace {

using namespace MovenaGL;

constexpr GLenum kDXT1RGBA = 0x83F1;  // GL_COMPRESSED_RGBA_S3TC_DXT1_EXT

// Reading the error also clears it, so a check after each step ties an error to that step.
// ASSERT_EQ returns from the enclosing function, which therefore has to return void.
#define GL_CHECK(what)                                                                   \
  do {                                                                                   \
    const GLenum error = glGetError();                                                   \
    ASSERT_EQ(error, static_cast<GLenum>(GL_NO_ERROR)) << "failed to " << what << " (" \
                                                       << std::hex << error << ")";     \
  } while (0)

// Mesa keeps a few small allocations of its own for the life of the process; they are not
// ours to find, so the leak checker looks away while the driver runs.
struct LeakCheckPause {
#if defined(__SANITIZE_ADDRESS__)
  // The destructor switches leak checking back on even when a failed ASSERT leaves the test early.
  // Without the address sanitizer the struct is empty.
  LeakCheckPause() { __lsan_disable(); }
  ~LeakCheckPause() { __lsan_enable(); }
#endif
};

// Decodes a block as the format defines it (the encoder's palette entries).
void DecodeBlock(const uint8_t *block, uint8_t out[16][4]) {
  // The block holds two 5-6-5 colours and then 32 bits of indices, all little-endian; copying them
  // straight into integers relies on a little-endian host.
  uint16_t c0, c1;
  uint32_t bits;
  std::memcpy(&c0, block, 2);
  std::memcpy(&c1, block + 2, 2);
  std::memcpy(&bits, block + 4, 4);
  // The top bits are repeated in the freed low bits, so that full scale stays full scale: 31
  // becomes 248 | 7 = 255, and for the six bits of green 63 becomes 252 | 3 = 255.
  auto widen = [](uint16_t c, int k) {
    const uint32_t v[3] = {static_cast<uint32_t>(c >> 11), static_cast<uint32_t>((c >> 5) & 63), static_cast<uint32_t>(c & 31)};
    return k == 1 ? (v[1] << 2) | (v[1] >> 4) : (v[k] << 3) | (v[k] >> 2);
  };
  for (int p = 0; p < 16; ++p) {
    // Two bits per pixel, with pixel 0 in the lowest.
    const uint32_t index = (bits >> (2 * p)) & 3;
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = widen(c0, k), b = widen(c1, k);
      // The order of the two colours picks the palette. If c0 is greater, indices 2 and 3 are the
      // mixes at one and two thirds, 170 and 85 between 255 and 0. Otherwise index 2 is the
      // average and index 3 is black, with alpha 0 below.
      out[p][k] = static_cast<uint8_t>(index == 0 ? a : index == 1 ? b
                                       : c0 > c1 ? (index == 2 ? (2 * a + b) / 3 : (a + 2 * b) / 3)
                                                 : (index == 2 ? (a + b) / 2 : 0));
    }
    out[p][3] = (c0 <= c1 && index == 3) ? 0 : 255;
  }
}

TEST(BlockCompressionOnDevice, MesaDecodesTheEncodersBlocks) {
  // Declared before the context so that it is destroyed after it, which keeps the driver's
  // teardown inside the pause too.
  [[maybe_unused]] LeakCheckPause pause;
  bare_egl::Context egl;
  ASSERT_TRUE(egl.Open(16, 16)) << "a surfaceless EGL pbuffer";
  const std::string extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
  ASSERT_NE(extensions.find("GL_EXT_texture_compression_s3tc"), std::string::npos) << extensions;
  constexpr int kSize = 16;
  // A fixed seed gives the same noise on every run.
  std::mt19937 random(9);
  // Kind 0 is a smooth gradient and kind 1 opaque noise. Kind 2 is a checkerboard whose squares
  // match the 4 x 4 blocks, so each block is wholly transparent or one flat colour.
  for (int kind = 0; kind < 3; ++kind) {
    std::vector<uint32_t> pixels(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        uint32_t &p = pixels[y * kSize + x];
        if (kind == 0) p = 0xFF000000u | (x * 16u << 16) | (y * 16u << 8) | 0x80;
        if (kind == 1) p = random() | 0xFF000000u;
        if (kind == 2) p = ((x / 4 + y / 4) % 2 == 0) ? 0 : 0xFF30C060u;
      }
    // A block packs 16 pixels into 8 bytes, half a byte per pixel. The pitch of kSize / 2 = 8 is
    // per pixel row, so one row of blocks takes four pitches, 32 bytes.
    std::vector<uint8_t> blocks(kSize * kSize / 2);
    MGLImageBufferInfo srcInfo{formatARGB, 32, kSize, kSize, 0, 0, 0, 4, 4 * kSize, 0};
    MGLImageBufferInfo dstInfo{0x04001001u, 4, kSize, kSize, 0, 0, 0, 1, kSize / 2, 0};
    MGLImageMemory source = mglMakeImageBuffer(srcInfo, pixels.data());
    MGLImageMemory destination = mglMakeImageBuffer(dstInfo, blocks.data());
    ASSERT_EQ(mglCompressImageBuffer(&destination, &source, 1), 0);

    GLuint texture = 0, framebuffer = 0, colour = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    GL_CHECK("bind the texture");
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, kDXT1RGBA, kSize, kSize, 0,
                           static_cast<GLsizei>(blocks.size()), blocks.data());
    GL_CHECK("upload the blocks");
    // The default minifying filter expects mipmaps. With a single level uploaded the texture would
    // be incomplete and would not sample its blocks.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GL_CHECK("set nearest filtering");
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GL_CHECK("make the colour target");
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    GL_CHECK("attach the colour target");
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // Maps the quad's -1 to 1 onto texture coordinates 0 to 1. With a viewport of the texture's
    // size each pixel centre hits a texel centre: pixel 3 samples at 3.5 / 16.
    const GLuint vertex = bare_egl::CompileShader(GL_VERTEX_SHADER,
                                  "attribute vec2 p; varying vec2 t;"
                                  "void main() { t = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }");
    const GLuint fragment = bare_egl::CompileShader(GL_FRAGMENT_SHADER,
                                    "precision mediump float; varying vec2 t; uniform sampler2D s;"
                                    "void main() { gl_FragColor = texture2D(s, t); }");
    ASSERT_TRUE(vertex != 0 && fragment != 0);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Attribute locations take effect at link time, so this has to come before glLinkProgram.
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
    glUseProgram(program);
    GL_CHECK("link the program");
    // The colour target was bound last; left bound, the shader would sample the very texture it
    // draws into.
    glBindTexture(GL_TEXTURE_2D, texture);
    glViewport(0, 0, kSize, kSize);
    const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // With no buffer bound the pointer refers to the array itself, which has to live until the
    // draw call.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glEnableVertexAttribArray(0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    GL_CHECK("draw the quad");
    std::vector<uint8_t> read(kSize * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    GL_CHECK("read back");
    for (int by = 0; by < kSize / 4; ++by)
      for (int bx = 0; bx < kSize / 4; ++bx) {
        uint8_t expected[16][4];
        // Block column 2 of block row 1 starts at 4 * 8 + 8 * 2 = 48.
        DecodeBlock(blocks.data() + 4 * by * (kSize / 2) + 8 * bx, expected);
        for (int p = 0; p < 16; ++p) {
          const int x = 4 * bx + p % 4, y = 4 * by + p / 4;
          const uint8_t *got = read.data() + 4 * (y * kSize + x);  // texture row 0 is read row 0
          for (int k = 0; k < 4; ++k) {
            // One step of difference is allowed because a decoder may round the mixed colours
            // differently.
            EXPECT_LE(std::abs(static_cast<int>(got[k]) - expected[p][k]), 1)
                << "kind " << kind << " pixel " << x << "," << y << " channel " << k;
          }
        }
      }
    glDeleteProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &colour);
    glDeleteTextures(1, &texture);
    GL_CHECK("release");
  }
}

}  // namespace
