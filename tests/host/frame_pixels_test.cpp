// The frame hook's pixel passes on hand-made frames in both byte orders GL may hand over.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/frame_pixels.h"

namespace {

using PDRuxalTez::GlFrame;

struct Pixel {
  std::uint8_t r, g, b, a;
};

// A w x h frame, pixel (x, y) counted from the top; every pixel different, alpha varied.
Pixel Colour(int x, int y) {
  return {static_cast<std::uint8_t>(10 * x + 1), static_cast<std::uint8_t>(7 * y + 2),
          static_cast<std::uint8_t>(x * y + 3), static_cast<std::uint8_t>(x + y)};
}

// The frame as GL would hand it over: bottom row first, in RGBA or BGRA order.
std::vector<std::uint8_t> GlBytes(int w, int h, bool bgra) {
  std::vector<std::uint8_t> out;
  for (int row = h - 1; row >= 0; --row) {
    for (int x = 0; x < w; ++x) {
      const Pixel p = Colour(x, row);
      out.insert(out.end(), {bgra ? p.b : p.r, p.g, bgra ? p.r : p.b, p.a});
    }
  }
  return out;
}

std::vector<std::uint8_t> HostBytes(int w, int h) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Pixel p = Colour(x, y);
      out.insert(out.end(), {p.r, p.g, p.b, 255});
    }
  }
  return out;
}

TEST(FramePixels, HostPixelsAreTopRowFirstRgbaWithAlpha255) {
  // Widths below, at and past the vector step (8 pixels), so the tail of a row is covered too.
  for (const int w : {1, 7, 8, 9, 17}) {
    for (const int h : {1, 2, 5}) {
      for (const bool bgra : {false, true}) {
        const std::vector<std::uint8_t> gl = GlBytes(w, h, bgra);
        std::vector<std::uint8_t> out(gl.size(), 0xEE);
        PDRuxalTez::ToHostPixels({gl.data(), w, h, bgra}, out.data());
        EXPECT_EQ(out, HostBytes(w, h)) << w << "x" << h << (bgra ? " BGRA" : " RGBA");
      }
    }
  }
}

TEST(FramePixels, TheIdenticalFrameTestComparesWhatTheHostSees) {
  struct Case {
    const char *name;
    int w, h;
    bool bgra;
    int changed_byte;  // -1: none; else this byte of the new GL frame is raised by one
    int old_w, old_h;
    bool old_bgra;
    bool same;
  };
  const Case cases[] = {
      {"unchanged", 9, 5, false, -1, 9, 5, false, true},
      {"unchanged BGRA", 9, 5, true, -1, 9, 5, true, true},
      {"alpha only", 9, 5, false, 3, 9, 5, false, true},
      {"alpha of the last pixel", 9, 5, true, 9 * 5 * 4 - 1, 9, 5, true, true},
      {"first colour byte", 9, 5, false, 0, 9, 5, false, false},
      {"last colour byte", 9, 5, true, 9 * 5 * 4 - 2, 9, 5, true, false},
      {"other byte order, same picture", 9, 5, true, -1, 9, 5, false, true},
      {"other byte order, one change", 9, 5, true, 100, 9, 5, false, false},
  };
  for (const Case &c : cases) {
    std::vector<std::uint8_t> now = GlBytes(c.w, c.h, c.bgra);
    if (c.changed_byte >= 0) ++now[static_cast<std::size_t>(c.changed_byte)];
    const std::vector<std::uint8_t> before = GlBytes(c.old_w, c.old_h, c.old_bgra);
    std::vector<std::uint8_t> scratch(now.size());
    EXPECT_EQ(PDRuxalTez::SameHostPixels({now.data(), c.w, c.h, c.bgra}, {before.data(), c.old_w, c.old_h, c.old_bgra},
                                         scratch.data()),
              c.same)
        << c.name;
  }
}

TEST(FramePixels, FramesOfAnotherShapeCompareByTheHostsBytes) {
  // 8 x 2 with the left half red and the right half blue, against 4 x 4 whose GL rows
  // alternate red and blue: GL hands both over as the same bytes, but the host sees the 4 x 4
  // frame start with a blue row, so it is a new frame.
  const std::uint8_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
  std::vector<std::uint8_t> wide, tall;
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 8; ++x) wide.insert(wide.end(), x < 4 ? red : blue, (x < 4 ? red : blue) + 4);
  }
  for (int row = 0; row < 4; ++row) {
    for (int x = 0; x < 4; ++x) tall.insert(tall.end(), row % 2 == 0 ? red : blue, (row % 2 == 0 ? red : blue) + 4);
  }
  ASSERT_EQ(wide, tall);
  std::vector<std::uint8_t> scratch(tall.size());
  EXPECT_FALSE(PDRuxalTez::SameHostPixels({tall.data(), 4, 4, false}, {wide.data(), 8, 2, false}, scratch.data()));
  // A plain colour is the same bytes in any shape, so the frame is dropped.
  const std::vector<std::uint8_t> plain(64, 0x40);
  EXPECT_TRUE(PDRuxalTez::SameHostPixels({plain.data(), 4, 4, false}, {plain.data(), 8, 2, true}, scratch.data()));
}

}  // namespace
