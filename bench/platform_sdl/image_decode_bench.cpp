// Decoding a 1280 x 720 RGBA PNG through the platform image decoder against libpng's
// simplified reader, and a JPEG of that size against libjpeg-turbo; the outputs are compared
// before anything is timed.
#include <benchmark/benchmark.h>
#include <png.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "common/movenagl/image/mgl_image.h"
#include "platform/sdl/image/mgl_sdl_image_codec.h"
#include "system/file/s_smart_buffer.h"

namespace {

// Both encoded inputs have this size. ImageBenchTurbo takes its output size from these constants,
// not from the JPEG header, so a JPEG of another size would not fit its assumptions.
constexpr int kImageBenchWidth = 1280, kImageBenchHeight = 720;

// ImageBenchPrepare fills both before any benchmark runs; the benchmarks then only read them.
struct ImageBenchInputs {
  std::vector<uint8_t> png, jpeg;
} g_inputs;

// A picture with gradients, texture and a soft alpha, as game art has.
std::vector<uint8_t> ImageBenchPicture() {
  std::vector<uint8_t> rgba(size_t(kImageBenchWidth) * kImageBenchHeight * 4);
  for (int y = 0; y < kImageBenchHeight; ++y)
    for (int x = 0; x < kImageBenchWidth; ++x) {
      uint8_t *p = &rgba[(size_t(y) * kImageBenchWidth + x) * 4];
      // The terms keep each colour inside a byte before the cast: red spans 28 to 228, green stays
      // below 222 and blue runs from 125 to 200.
      p[0] = uint8_t(128 + 100 * std::sin(x * 0.013) * std::cos(y * 0.021));
      p[1] = uint8_t(60 + 150.0 * y / kImageBenchHeight + ((x * 7 + y * 3) % 13));
      p[2] = uint8_t(200 - 150 * std::fabs(double(x + y) / (kImageBenchWidth + kImageBenchHeight) - 0.5));
      // The sine product reaches 320, so it is capped at 255; alpha is therefore fully opaque
      // wherever the sine's magnitude is about 0.797 or more.
      p[3] = uint8_t(std::min(255.0, 320.0 * std::fabs(std::sin(x * 0.004 + y * 0.002))));
    }
  return rgba;
}

// Our decode: the bytes through the decoder into an image (the timed part).
void ImageBenchDecode(SSystem::SSmartBuffer &file, MovenaGL::MGLImage &image) {
  // The benchmarks decode one buffer repeatedly, so every decode has to start again from the first
  // byte.
  file.Seek(0, SSystem::SeekBegin);
  MovenaGL::MGLSDLImageDecoder decoder;
  if (decoder.DecodeImage(&image, &file, 0) != 0) std::abort();
}

// The caller owns the returned buffer; the callers here hold it in a unique_ptr.
SSystem::SSmartBuffer *ImageBenchFile(const std::vector<uint8_t> &bytes) {
  auto *file = new SSystem::SSmartBuffer();
  file->Write(bytes.data(), bytes.size());
  return file;
}

// The same, with the BGRA rows copied out for the comparison.
std::vector<uint8_t> ImageBenchOurs(const std::vector<uint8_t> &bytes) {
  std::unique_ptr<SSystem::SSmartBuffer> file(ImageBenchFile(bytes));
  MovenaGL::MGLImage image;
  ImageBenchDecode(*file, image);
  MovenaGL::MGLImageBufferInfo info{};
  auto *pixels = static_cast<const uint8_t *>(image.LockBuffer(&info, MovenaGL::lockRead, nullptr));
  std::vector<uint8_t> out;
  // Rows start pitchLine bytes apart but only width * 4 bytes of each are kept, so the result is
  // packed like the reference outputs and can be compared byte for byte. The copy must finish
  // before the unlock.
  for (uint32_t y = 0; y < info.height; ++y)
    out.insert(out.end(), pixels + int64_t{y} * info.pitchLine, pixels + int64_t{y} * info.pitchLine + info.width * 4);
  image.UnlockBuffer(MovenaGL::lockRead);
  return out;
}

std::vector<uint8_t> ImageBenchLibpng(const std::vector<uint8_t> &bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) std::abort();
  // The format is set after the header is read, which fills in the image's own format, and before
  // PNG_IMAGE_SIZE, which depends on it.
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) std::abort();
  return out;
}

std::vector<uint8_t> ImageBenchTurbo(const std::vector<uint8_t> &bytes) {
  tjhandle handle = tjInitDecompress();
  std::vector<uint8_t> out(size_t(kImageBenchWidth) * kImageBenchHeight * 4);
  // The zero pitch means packed rows of width * 4 bytes.
  if (tjDecompress2(handle, bytes.data(), bytes.size(), out.data(), kImageBenchWidth, 0, kImageBenchHeight, TJPF_BGRA, 0) != 0)
    std::abort();
  tjDestroy(handle);
  return out;
}

void ImageBenchPrepare() {
  const std::vector<uint8_t> rgba = ImageBenchPicture();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kImageBenchWidth;
  image.height = kImageBenchHeight;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no buffer given, this call only reports the size needed; the second call writes the file
  // and updates the size to the bytes written.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) std::abort();
  g_inputs.png.resize(size);
  if (!png_image_write_to_memory(&image, g_inputs.png.data(), &size, 0, rgba.data(), 0, nullptr)) std::abort();
  g_inputs.png.resize(size);

  tjhandle handle = tjInitCompress();
  unsigned char *jpeg = nullptr;
  unsigned long jpegSize = 0;
  // A null pointer with size 0 makes the library allocate the output, which is why tjFree releases
  // it after the copy.
  if (tjCompress2(handle, rgba.data(), kImageBenchWidth, 0, kImageBenchHeight, TJPF_RGBA, &jpeg, &jpegSize, TJSAMP_420, 85, 0) != 0)
    std::abort();
  g_inputs.jpeg.assign(jpeg, jpeg + jpegSize);
  tjFree(jpeg);
  tjDestroy(handle);

  // Outputs first: PNG identical, JPEG within the decoders' rounding.
  if (ImageBenchOurs(g_inputs.png) != ImageBenchLibpng(g_inputs.png)) {
    std::fprintf(stderr, "PNG outputs differ\n");
    std::abort();
  }
  const std::vector<uint8_t> a = ImageBenchOurs(g_inputs.jpeg), b = ImageBenchTurbo(g_inputs.jpeg);
  double noise = 0;
  // The index runs over a and is used on b too, so both must hold the whole picture. Every fourth
  // byte is alpha, which JPEG does not store, and is left out.
  for (size_t i = 0; i < a.size(); ++i)
    if (i % 4 != 3) noise += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  // The error is averaged over three colour bytes per pixel. A mean squared error of 1 gives about
  // 48.1 dB, and the 35 dB limit corresponds to about 20.6; equal pictures give infinity, which
  // passes.
  const double psnr = 10 * std::log10(255.0 * 255.0 / (noise / (a.size() / 4 * 3)));
  std::printf("PNG %zu bytes: outputs identical; JPEG %zu bytes: outputs agree at %.1f dB\n", g_inputs.png.size(),
              g_inputs.jpeg.size(), psnr);
  if (psnr < 35) std::abort();
}

void BM_PngOurs(benchmark::State &state) {
  std::unique_ptr<SSystem::SSmartBuffer> file(ImageBenchFile(g_inputs.png));
  for (auto _ : state) {
    // A new image each time keeps the creation of the output inside the timing, as the libpng side
    // also allocates its output on every call.
    MovenaGL::MGLImage image;
    ImageBenchDecode(*file, image);
    benchmark::DoNotOptimize(image.GetImageMemory());
  }
}
void BM_PngLibpng(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(ImageBenchLibpng(g_inputs.png));
}
void BM_JpegOurs(benchmark::State &state) {
  std::unique_ptr<SSystem::SSmartBuffer> file(ImageBenchFile(g_inputs.jpeg));
  for (auto _ : state) {
    MovenaGL::MGLImage image;
    ImageBenchDecode(*file, image);
    benchmark::DoNotOptimize(image.GetImageMemory());
  }
}
void BM_JpegTurbo(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(ImageBenchTurbo(g_inputs.jpeg));
}

BENCHMARK(BM_PngOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLibpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegTurbo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  // This must come before the run: it supplies the inputs and aborts on a mismatch, so no times
  // are printed for differing outputs.
  ImageBenchPrepare();
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto &t = reporter.time_per_iteration;
  // The names must match the registered functions. The goal is only printed; missing it does not
  // change the exit code.
  std::printf("\nPNG ours/libpng %.2f (goal 1.5 or less)\n", bench::RatioReporter::Ratio(t, "BM_PngOurs", "BM_PngLibpng"));
  std::printf("JPEG ours/libjpeg-turbo %.2f (printed only)\n", bench::RatioReporter::Ratio(t, "BM_JpegOurs", "BM_JpegTurbo"));
  benchmark::Shutdown();
  return 0;
}
