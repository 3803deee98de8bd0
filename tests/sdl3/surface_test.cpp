// Surfaces: creation, locking, format conversion and the PNG round trip.
#include <SDL3/SDL.h>
#include <SDL3/SDL_surface.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct SurfaceDeleter {
  void operator()(SDL_Surface *s) const { SDL_DestroySurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

Uint32 PixelAt(const SDL_Surface *s, int x, int y) {
  Uint32 v = 0;
  std::memcpy(&v, static_cast<const Uint8 *>(s->pixels) + y * s->pitch + x * SDL_BYTESPERPIXEL(s->format),
              SDL_BYTESPERPIXEL(s->format));
  return v;
}

// A 3x2 RGBA picture with distinct, half-transparent and opaque pixels.
const Uint8 kRgba[] = {255, 0, 0, 255,  0, 255, 0, 128,  0, 0, 255, 0,
                       10, 20, 30, 40,  250, 240, 230, 220,  1, 2, 3, 4};

}  // namespace

TEST(Surface, CreateFromCallerMemoryAndLock) {
  std::vector<Uint8> pixels(kRgba, kRgba + sizeof kRgba);
  Surface s(SDL_CreateSurfaceFrom(3, 2, SDL_PIXELFORMAT_RGBA32, pixels.data(), 12));
  ASSERT_NE(s, nullptr) << SDL_GetError();
  EXPECT_EQ(s->flags & SDL_SURFACE_PREALLOCATED, SDL_SURFACE_PREALLOCATED);
  EXPECT_EQ(s->pixels, pixels.data());
  EXPECT_EQ(s->refcount, 1);
  EXPECT_FALSE(SDL_MUSTLOCK(s.get()));
  ASSERT_TRUE(SDL_LockSurface(s.get()));
  ASSERT_TRUE(SDL_LockSurface(s.get()));
  EXPECT_TRUE(s->flags & SDL_SURFACE_LOCKED);
  SDL_UnlockSurface(s.get());
  EXPECT_TRUE(s->flags & SDL_SURFACE_LOCKED);  // locks nest
  SDL_UnlockSurface(s.get());
  EXPECT_FALSE(s->flags & SDL_SURFACE_LOCKED);

  EXPECT_EQ(SDL_CreateSurfaceFrom(3, 2, SDL_PIXELFORMAT_RGBA32, pixels.data(), 11), nullptr);  // pitch too small
  EXPECT_EQ(SDL_CreateSurfaceFrom(3, 2, SDL_PIXELFORMAT_RGBA32, nullptr, 12), nullptr);
  EXPECT_EQ(SDL_CreateSurfaceFrom(-1, 2, SDL_PIXELFORMAT_RGBA32, pixels.data(), 12), nullptr);
  EXPECT_EQ(SDL_CreateSurface(4, 4, SDL_PIXELFORMAT_YUY2), nullptr);

  Surface own(SDL_CreateSurface(3, 5, SDL_PIXELFORMAT_RGB24));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->pitch, 12);  // rows padded to four bytes
  EXPECT_EQ(own->flags & SDL_SURFACE_PREALLOCATED, 0u);
  EXPECT_EQ(PixelAt(own.get(), 2, 4), 0u);  // cleared
  own->refcount++;  // a second holder: the first destroy leaves it alive
  SDL_DestroySurface(own.get());
  EXPECT_EQ(own->refcount, 1);
}

TEST(Surface, ConvertBetweenTheEngineFormats) {
  std::vector<Uint8> pixels(kRgba, kRgba + sizeof kRgba);
  Surface rgba(SDL_CreateSurfaceFrom(3, 2, SDL_PIXELFORMAT_RGBA32, pixels.data(), 12));
  struct Row {
    SDL_PixelFormat format;
    Uint32 first, second;  // pixels (0,0) and (1,0) as little-endian integers
  } rows[] = {
      {SDL_PIXELFORMAT_RGBA32, 0xFF0000FF, 0x8000FF00},
      {SDL_PIXELFORMAT_ARGB8888, 0xFFFF0000, 0x8000FF00},
      {SDL_PIXELFORMAT_BGRA32, 0xFFFF0000, 0x8000FF00},
      {SDL_PIXELFORMAT_RGBA8888, 0xFF0000FF, 0x00FF0080},
      {SDL_PIXELFORMAT_XRGB8888, 0xFFFF0000, 0xFF00FF00},  // alpha dropped, padding set
      {SDL_PIXELFORMAT_RGB24, 0x0000FF, 0x00FF00},
      {SDL_PIXELFORMAT_BGR24, 0xFF0000, 0x00FF00},
      {SDL_PIXELFORMAT_RGB565, 0xF800, 0x07E0},
      {SDL_PIXELFORMAT_ARGB4444, 0xFF00, 0x80F0},
      {SDL_PIXELFORMAT_ARGB1555, 0xFC00, 0x83E0},
      {SDL_PIXELFORMAT_ARGB2101010, 0xFFF00000, 0x800FFC00},
  };
  for (const Row &r : rows) {
    Surface c(SDL_ConvertSurface(rgba.get(), r.format));
    ASSERT_NE(c, nullptr) << SDL_GetPixelFormatName(r.format);
    EXPECT_EQ(c->format, r.format);
    EXPECT_EQ(PixelAt(c.get(), 0, 0), r.first) << SDL_GetPixelFormatName(r.format);
    EXPECT_EQ(PixelAt(c.get(), 1, 0), r.second) << SDL_GetPixelFormatName(r.format);
    // Back to RGBA: 8-bit formats keep everything, the others keep the components they have.
    Surface back(SDL_ConvertSurface(c.get(), SDL_PIXELFORMAT_RGBA32));
    ASSERT_NE(back, nullptr);
    if (SDL_PIXELLAYOUT(r.format) == SDL_PACKEDLAYOUT_8888 && SDL_ISPIXELFORMAT_ALPHA(r.format)) {
      for (int y = 0; y < 2; ++y)
        EXPECT_EQ(std::memcmp(static_cast<Uint8 *>(back->pixels) + y * back->pitch, kRgba + 12 * y, 12), 0)
            << SDL_GetPixelFormatName(r.format);
    }
    if (!SDL_ISPIXELFORMAT_ALPHA(r.format)) {
      EXPECT_EQ(PixelAt(back.get(), 2, 0) >> 24, 0xFFu);  // opaque
    }
  }
  // Widening repeats the high bits: full-scale stays full-scale.
  const Uint16 white565 = 0xFFFF;
  Uint32 out = 0;
  ASSERT_TRUE(SDL_ConvertPixels(1, 1, SDL_PIXELFORMAT_RGB565, &white565, 2, SDL_PIXELFORMAT_RGBA32, &out, 4));
  EXPECT_EQ(out, 0xFFFFFFFFu);
  EXPECT_FALSE(SDL_ConvertPixels(1, 1, SDL_PIXELFORMAT_NV12, &white565, 2, SDL_PIXELFORMAT_RGBA32, &out, 4));
}

TEST(Surface, PngRoundTripThroughMemory) {
  std::vector<Uint8> pixels(kRgba, kRgba + sizeof kRgba);
  // A padded pitch on the way in must not leak into the file.
  std::vector<Uint8> padded(2 * 16, 0xEE);
  std::memcpy(padded.data(), kRgba, 12);
  std::memcpy(padded.data() + 16, kRgba + 12, 12);
  Surface src(SDL_CreateSurfaceFrom(3, 2, SDL_PIXELFORMAT_RGBA32, padded.data(), 16));
  SDL_IOStream *mem = SDL_IOFromDynamicMem();
  ASSERT_TRUE(SDL_SavePNG_IO(src.get(), mem, false)) << SDL_GetError();
  const Sint64 size = SDL_GetIOSize(mem);
  const auto *bytes = static_cast<const Uint8 *>(
      SDL_GetPointerProperty(SDL_GetIOProperties(mem), SDL_PROP_IOSTREAM_DYNAMIC_MEMORY_POINTER, nullptr));
  ASSERT_GT(size, 8);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8), 0);

  SDL_SeekIO(mem, 0, SDL_IO_SEEK_SET);
  Surface loaded(SDL_LoadPNG_IO(mem, true));
  ASSERT_NE(loaded, nullptr) << SDL_GetError();
  EXPECT_EQ(loaded->w, 3);
  EXPECT_EQ(loaded->h, 2);
  EXPECT_EQ(loaded->format, SDL_PIXELFORMAT_RGBA32);
  for (int y = 0; y < 2; ++y)
    EXPECT_EQ(std::memcmp(static_cast<Uint8 *>(loaded->pixels) + y * loaded->pitch, kRgba + 12 * y, 12), 0) << y;

  // A format without alpha is written as RGB and reads back opaque.
  Surface xrgb(SDL_ConvertSurface(src.get(), SDL_PIXELFORMAT_XRGB8888));
  const std::string path = ::testing::TempDir() + "/surface_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(SDL_SavePNG(xrgb.get(), path.c_str()));
  Surface opaque(SDL_LoadPNG(path.c_str()));
  ASSERT_NE(opaque, nullptr);
  EXPECT_EQ(PixelAt(opaque.get(), 2, 0), 0xFFFF0000u);  // blue, alpha 255
  std::remove(path.c_str());
}

// A failed save keeps the file it would replace byte for byte and leaves nothing beside it:
// a surface with no pixels, and a write the disc refuses half-way (a file-size limit, which
// fails the write as a full disc does, whoever runs the test).
TEST(Surface, AFailedPngSaveKeepsThePreviousFile) {
  const std::string folder = ::testing::TempDir() + "/png_saves_" + std::to_string(getpid());
  ASSERT_TRUE(std::filesystem::create_directories(folder));
  const std::string path = folder + "/shot.png";
  std::vector<Uint8> pixels(64 * 64 * 4);
  std::mt19937 noise(7);  // pixels no compression shrinks much
  for (Uint8 &byte : pixels) byte = static_cast<Uint8>(noise());
  Surface noisy(SDL_CreateSurfaceFrom(64, 64, SDL_PIXELFORMAT_RGBA32, pixels.data(), 256));
  const auto bytesOf = [](const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const auto saveTiny = [&] {
    Surface tiny(SDL_CreateSurfaceFrom(3, 2, SDL_PIXELFORMAT_RGBA32, const_cast<Uint8 *>(kRgba), 12));
    ASSERT_TRUE(SDL_SavePNG(tiny.get(), path.c_str())) << SDL_GetError();
  };
  saveTiny();
  const std::string before = bytesOf(path);
  ASSERT_GT(before.size(), 8u);

  Surface empty(SDL_CreateSurfaceFrom(0, 0, SDL_PIXELFORMAT_RGBA32, nullptr, 0));
  ASSERT_NE(empty, nullptr) << SDL_GetError();
  EXPECT_FALSE(SDL_SavePNG(empty.get(), path.c_str()));
  EXPECT_STREQ(SDL_GetError(), "Surface has no pixels to save");

  struct rlimit limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const struct rlimit previous = limit;
  void (*signal_before)(int) = std::signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = 4096;  // far below the noisy image's size
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const bool saved = SDL_SavePNG(noisy.get(), path.c_str());
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, signal_before);
  EXPECT_FALSE(saved);

  EXPECT_EQ(bytesOf(path), before);
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"shot.png"});
  // A whole save replaces it.
  ASSERT_TRUE(SDL_SavePNG(noisy.get(), path.c_str())) << SDL_GetError();
  EXPECT_GT(bytesOf(path).size(), 4096u);
  std::filesystem::remove_all(folder);
}

// A pipe (or a device such as /dev/null) given as the file is written in place: renaming a
// temporary over it would put a regular file where it was. A pipe with no reader fails at once.
TEST(Surface, APngSavedIntoAPipeGoesThroughIt) {
  const std::string folder = ::testing::TempDir() + "/png_pipe_" + std::to_string(getpid());
  ASSERT_TRUE(std::filesystem::create_directories(folder));
  const std::string pipe = folder + "/out.png";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  Surface tiny(SDL_CreateSurfaceFrom(3, 2, SDL_PIXELFORMAT_RGBA32, const_cast<Uint8 *>(kRgba), 12));
  EXPECT_FALSE(SDL_SavePNG(tiny.get(), pipe.c_str()));

  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(SDL_SavePNG(tiny.get(), pipe.c_str())) << SDL_GetError();
  unsigned char head[8] = {};
  EXPECT_EQ(read(reader, head, sizeof head), 8);
  EXPECT_EQ(std::memcmp(head, "\x89PNG\r\n\x1a\n", 8), 0);
  close(reader);
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  std::filesystem::remove_all(folder);
}

TEST(Surface, PngReaderRefusesWhatIsNotAFittingPng) {
  const Uint8 jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'};
  EXPECT_EQ(SDL_LoadPNG_IO(SDL_IOFromConstMem(jpeg, sizeof jpeg), true), nullptr);
  EXPECT_STREQ(SDL_GetError(), "Not a PNG image");

  // A valid header that claims 40000 x 1 pixels: refused before any pixel memory is taken.
  std::vector<Uint8> huge = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                             0, 0, 0x9C, 0x40, 0, 0, 0, 1, 8, 6, 0, 0, 0};
  huge.insert(huge.end(), {0, 0, 0, 0});  // CRC (not checked by the header probe)
  EXPECT_EQ(SDL_LoadPNG_IO(SDL_IOFromConstMem(huge.data(), huge.size()), true), nullptr);
  EXPECT_STREQ(SDL_GetError(), "PNG dimensions 40000x1 exceed the limits");

  // Found by fuzzing: an image-data chunk whose stated length (the letters "IDAT", 1.2 GB) runs
  // past the end of the file; the decoder would size its buffer by it before reading.
  std::vector<Uint8> claims = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                               0, 0, 0, 5, 0, 0, 0, 3, 1, 0, 0, 0, 0, 0x73, 0x4D, 0xF8, 0x55,
                               'I', 'D', 'A', 'T', 'I', 'D', 'A', 'T', 0xB0, 0x16, 0, 3, 5, 1};
  EXPECT_EQ(SDL_LoadPNG_IO(SDL_IOFromConstMem(claims.data(), claims.size()), true), nullptr);
  EXPECT_STREQ(SDL_GetError(), "PNG chunk runs past the end of the image");

  // A truncated file fails cleanly.
  std::vector<Uint8> pixels(kRgba, kRgba + sizeof kRgba);
  Surface src(SDL_CreateSurfaceFrom(3, 2, SDL_PIXELFORMAT_RGBA32, pixels.data(), 12));
  SDL_IOStream *mem = SDL_IOFromDynamicMem();
  ASSERT_TRUE(SDL_SavePNG_IO(src.get(), mem, false));
  const auto *bytes = static_cast<const Uint8 *>(
      SDL_GetPointerProperty(SDL_GetIOProperties(mem), SDL_PROP_IOSTREAM_DYNAMIC_MEMORY_POINTER, nullptr));
  const std::vector<Uint8> cut(bytes, bytes + SDL_GetIOSize(mem) / 2);
  SDL_CloseIO(mem);
  EXPECT_EQ(SDL_LoadPNG_IO(SDL_IOFromConstMem(cut.data(), cut.size()), true), nullptr);

  EXPECT_EQ(SDL_LoadPNG_IO(nullptr, true), nullptr);
  EXPECT_FALSE(SDL_SavePNG_IO(nullptr, SDL_IOFromDynamicMem(), true));  // closes the stream anyway
}

TEST(Surface, PngWriterReportsAFullDestination) {
  std::vector<Uint8> pixels(kRgba, kRgba + sizeof kRgba);
  Surface src(SDL_CreateSurfaceFrom(3, 2, SDL_PIXELFORMAT_RGBA32, pixels.data(), 12));
  Uint8 small[16];
  EXPECT_FALSE(SDL_SavePNG_IO(src.get(), SDL_IOFromMem(small, sizeof small), true));
  EXPECT_STREQ(SDL_GetError(), "Memory stream is full");
}
