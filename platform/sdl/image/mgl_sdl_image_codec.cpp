/*
 * Converts PNG and JPEG streams to pixels and back, with SDL handling PNG and stb handling JPEG.
 * For decoding, the file is wrapped in an SDL stream, read whole into memory, and its leading
 * bytes, not its extension or MIME type, select the decoder. Encoding copies the locked image into
 * an RGBAImage and writes that in the format named by the MIME type. RGBAImage holds R, G, B, A
 * bytes while the image object holds B, G, R, A, so red and blue are swapped at that border.
 * Dimensions are checked and memory is charged before a full decode starts.
 */
#include "platform/sdl/image/mgl_sdl_image_codec.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_surface.h>

#include <algorithm>
#include <cstring>
#include <new>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "common/movenagl/image/mgl_image_object.h"
#include "platform/sdl/image/jpeg_tables_check.h"
#include "platform/sdl/image/sdl_image_stream.h"

namespace {

constexpr uint32_t kSDLExchangeFormat = 0x0C000001;  // RGB, alpha, not multiplied into colour
constexpr uint8_t kSDLPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kSDLReadChunk = 32768;

constexpr char kSDLOverBudget[] = "the picture passes the image memory budget";

// Takes 64-bit values so that unsigned 32-bit header fields stay positive. The sides are tested
// before the product, which therefore cannot overflow.
bool SDLSizeWithinLimits(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kestrin::platform::sdl::kImageMaxSide &&
         height <= kestrin::platform::sdl::kImageMaxSide && width * height <= kestrin::platform::sdl::kImageMaxPixels;
}

uint32_t SDLLoadBE32(const uint8_t *p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// R, G, B, A pixels to B, G, R, A and back: the same swap of bytes 0 and 2 in each word.
void SDLSwapRedBlue(uint8_t *out, const uint8_t *in, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t v;
    std::memcpy(&v, in + 4 * i, 4);
    // The masks are meant for little-endian words: bytes 11 22 33 44 (hex) load as 0x44332211,
    // become 0x44112233 and are stored as 33 22 11 44. Copying through v allows unaligned rows.
    v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    std::memcpy(out + 4 * i, &v, 4);
  }
}

// The stb write callback returns nothing, so the outcome of the writes is kept here for
// WriteRGBAImage to check afterwards.
struct SDLJpegSink {
  SDL_IOStream *destination;
  bool failed;
  bool wrote;
};

void SDLJpegWriteBlock(void *context, void *data, int size) {
  auto *sink = static_cast<SDLJpegSink *>(context);
  // After one failed block the rest are dropped, so nothing is written behind a gap.
  if (sink->failed || size <= 0) return;
  if (SDL_WriteIO(sink->destination, data, static_cast<size_t>(size)) != static_cast<size_t>(size))
    sink->failed = true;
  else
    sink->wrote = true;
}

}  // namespace

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLSDLImageDecoder, "MovenaGL::MGLSDLImageDecoder", MGLImageDecoderInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLSDLImageEncoder, "MovenaGL::MGLSDLImageEncoder", MGLImageEncoderInterface)


bool MGLSDLImageDecoder::IsLoadableFileExtension(const char32_t *extension) {
  return mglEqualsNoCase(extension, "png") || mglEqualsNoCase(extension, "jpg") || mglEqualsNoCase(extension, "jpeg");
}

bool MGLSDLImageDecoder::IsLoadableMIMEType(const char32_t *mime) {
  return mglEqualsNoCase(mime, "image/png") || mglEqualsNoCase(mime, "image/jpeg");
}

int32_t MGLSDLImageDecoder::DecodeImage(MGLImageObject *image, SSystem::SFileInterface *file, uint32_t) {
  namespace sdl = kestrin::platform::sdl;
  if (image == nullptr) return 1;
  sdl::RGBAImage decoded;
  {
    sdl::ImageStreamAdapter adapter{file, false};
    // The stream works through the adapter, so the adapter is declared first and outlives it. A
    // null file leaves the stream null, which ReadRGBAImage reports as an error.
    SDL_IOStream *stream = file != nullptr ? sdl::OpenImageStream(&adapter) : nullptr;
    if (file != nullptr && stream == nullptr) return 1;
    const bool read = sdl::ReadRGBAImage(stream, decoded);
    if (stream != nullptr) SDL_CloseIO(stream);
    if (!read || adapter.error) return 1;
  }
  MGLImageBufferInfo info{};
  info.format = kSDLExchangeFormat;
  info.depth = 32;
  info.width = static_cast<uint32_t>(decoded.width);
  info.height = static_cast<uint32_t>(decoded.height);
  if (image->CreateBuffer(&info, 0, 1, 0) != 0) return 1;
  MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&locked, lockWrite, nullptr));
  if (pixels == nullptr) return 1;
  // The copy below writes four bytes per pixel, so another layout is refused; the buffer is
  // unlocked first so that the image is not left locked.
  if (locked.depth != 32 || locked.pitchPixel != 4) {
    image->UnlockBuffer(lockWrite);
    return 1;
  }
  // Source rows are packed, while the target advances by pitchLine, which may include padding.
  const size_t width = static_cast<size_t>(decoded.width);
  for (int32_t y = 0; y < decoded.height; ++y)
    SDLSwapRedBlue(pixels + int64_t{y} * locked.pitchLine, decoded.pixels.data() + size_t(y) * width * 4, width);
  return image->UnlockBuffer(lockWrite) == 0 ? 0 : 1;
}

bool MGLSDLImageEncoder::IsSavableFileExtension(const char32_t *extension, SSystem::SString &mime) {
  if (mglEqualsNoCase(extension, "png")) {
    mime = SSystem::SString("image/png");
    return true;
  }
  if (mglEqualsNoCase(extension, "jpg") || mglEqualsNoCase(extension, "jpeg")) {
    mime = SSystem::SString("image/jpeg");
    return true;
  }
  return false;
}

bool MGLSDLImageEncoder::IsSavableMIMEType(const char32_t *mime) {
  return mglEqualsNoCase(mime, "image/png") || mglEqualsNoCase(mime, "image/jpeg");
}

int32_t MGLSDLImageEncoder::EncodeImage(SSystem::SFileInterface *output, MGLImageObject *image, const char32_t *mime,
                                        const MGLImageEncodeOptions *options) {
  namespace sdl = kestrin::platform::sdl;
  // Requests this encoder does not handle return -1, here and for the image layout below; failures
  // while doing the work return 1.
  if (!IsSavableMIMEType(mime) || image == nullptr) return -1;
  const bool png = mglEqualsNoCase(mime, "image/png");
  MGLImageBufferInfo info{};
  // The product is formed in 64 bits, because two 32-bit sides could wrap. Zero sides are refused
  // as there is nothing to encode.
  if (image->GetImageInfo(&info) != 0 || info.width == 0 || info.height == 0 ||
      uint64_t{info.width} * info.height > uint64_t(sdl::kImageMaxPixels) || info.format != kSDLExchangeFormat ||
      info.depth != 32 || info.pitchPixel != 4)
    return -1;
  sdl::RGBAImage rgba;
  rgba.width = static_cast<int32_t>(info.width);
  rgba.height = static_cast<int32_t>(info.height);
  try {
    // Zero-filled, so pixels the locked buffer does not supply stay transparent black.
    rgba.pixels.assign(size_t{info.width} * info.height * 4, 0);
  } catch (const std::bad_alloc &) {
    SDL_SetError("out of memory encoding image");
    return 1;
  }
  MGLImageBufferInfo locked{};
  const auto *pixels = static_cast<const uint8_t *>(image->LockBuffer(&locked, lockRead, nullptr));
  if (pixels == nullptr) return 1;
  // The lock may report other dimensions than the image info. With 50 rows expected and 48 locked,
  // the last two rows keep their zeros and nothing is read past the buffer.
  const uint32_t rows = std::min(locked.height, info.height), columns = std::min(locked.width, info.width);
  for (uint32_t y = 0; y < rows; ++y)
    SDLSwapRedBlue(rgba.pixels.data() + size_t{y} * info.width * 4, pixels + int64_t{y} * locked.pitchLine, columns);
  if (image->UnlockBuffer(lockRead) != 0) return 1;
  sdl::ImageStreamAdapter adapter{output, false};
  SDL_IOStream *stream = output != nullptr ? sdl::OpenImageStream(&adapter) : nullptr;
  if (output != nullptr && stream == nullptr) return 1;
  const bool written = sdl::WriteRGBAImage(stream, rgba, png ? sdl::ImageEncoding::png : sdl::ImageEncoding::jpeg,
                                           sdl::JPEGQualityOf(options));
  // Closed before adapter.error is read, so an error raised while closing also fails the call.
  if (stream != nullptr) SDL_CloseIO(stream);
  return written && !adapter.error ? 0 : 1;
}

}  // namespace MovenaGL

namespace kestrin::platform::sdl {

int JPEGQualityOf(const MovenaGL::MGLImageEncodeOptions *options) {
  if (options == nullptr || (options->flags & MovenaGL::kEncodeQualityValid) == 0) return 75;
  // Maps 0..256 to 0..100 with rounding: 200 gives (20000 + 128) / 256 = 78, and 256 gives 100.
  // Capping before the multiplication keeps it from overflowing.
  return static_cast<int>((std::min<uint32_t>(options->quality, 256) * 100 + 128) / 256);
}

bool ReadRGBAImage(SDL_IOStream *source, RGBAImage &image) {
  // SDL_SetError returns false, so it serves as the failure result throughout these functions.
  if (source == nullptr) return SDL_SetError("null image input");
  std::vector<uint8_t> data;
  try {
    // The whole input at once when its size is known (one chunk more to see its end).
    const Sint64 known = SDL_GetIOSize(source);
    if (known > 0 && uint64_t(known) < kImageMaxInput) data.reserve(size_t(known) + kSDLReadChunk);
    for (;;) {
      const size_t at = data.size();
      // Counts a full chunk beyond the bytes held, before growing, so the buffer never passes
      // kImageMaxInput whatever size the stream claimed.
      if (at + kSDLReadChunk > kImageMaxInput) return SDL_SetError("compressed image exceeds 256 MiB limit");
      data.resize(at + kSDLReadChunk);
      const size_t got = SDL_ReadIO(source, data.data() + at, kSDLReadChunk);
      // Cut back to the bytes that arrived, since a read may be short without being the last.
      data.resize(at + got);
      const SDL_IOStatus status = SDL_GetIOStatus(source);
      // Tested before the zero-byte case, because the end of input usually shows as no bytes
      // together with this status. Bytes delivered along with it are already kept. No bytes
      // without it is a failure, which also stops the loop from spinning.
      if (status == SDL_IO_STATUS_EOF) {
        if (data.empty()) return SDL_SetError("empty image input");
        break;
      }
      if (got == 0 || status != SDL_IO_STATUS_READY) return SDL_SetError("failed to read complete image input");
    }
    return DecodeRGBAImage(data.data(), data.size(), image);
  } catch (const std::bad_alloc &) {
    return SDL_SetError("out of memory decoding image");
  }
}

bool DecodeRGBAImage(const uint8_t *data, size_t size, RGBAImage &image) {
  // The first 24 bytes hold the signature (8), the chunk length (4), the name IHDR (4), then width
  // and height (4 each), all read below. A shorter stream matches neither format.
  if (size >= 24 && std::memcmp(data, kSDLPngSignature, 8) == 0) {
    if (std::memcmp(data + 12, "IHDR", 4) != 0 || !SDLSizeWithinLimits(SDLLoadBE32(data + 16), SDLLoadBE32(data + 20)))
      return SDL_SetError("invalid or excessive PNG dimensions");
    // The inflated rows and the reader's picture, then its surface, a conversion and the copy
    // kept: three pictures at once at most.
    MovenaGL::MGLImageMemoryCharge work;
    const uint64_t picture = uint64_t{SDLLoadBE32(data + 16)} * SDLLoadBE32(data + 20) * 4;
    // A 1000 by 500 picture takes 2,000,000 bytes, so 6,000,000 are charged during the work and
    // 2,000,000 remain with the result.
    if (!work.Take(3 * picture)) return SDL_SetError("PNG decode failed: %s", kSDLOverBudget);
    SDL_IOStream *memory = SDL_IOFromConstMem(data, size);
    if (memory == nullptr) return false;
    // The true argument makes SDL close the memory stream on success and failure alike, so it is
    // not closed here.
    SDL_Surface *surface = SDL_LoadPNG_IO(memory, true);
    if (surface == nullptr) return false;
    // RGBA32 means R, G, B, A in byte order on every platform, which is what RGBAImage holds;
    // palette, grey and RGB surfaces need the conversion.
    if (surface->format != SDL_PIXELFORMAT_RGBA32) {
      SDL_Surface *converted = SDL_ConvertSurface(surface, SDL_PIXELFORMAT_RGBA32);
      SDL_DestroySurface(surface);
      if (converted == nullptr) return false;
      surface = converted;
    }
    // Checked again on the surface itself, because these dimensions, not the header's, size the
    // copy below.
    bool ok = SDLSizeWithinLimits(surface->w, surface->h);
    if (!ok) {
      SDL_SetError("invalid decoded PNG dimensions");
    } else if ((ok = SDL_LockSurface(surface))) {
      image.width = surface->w;
      image.height = surface->h;
      const size_t row = size_t(surface->w) * 4;
      const auto *rows = static_cast<const uint8_t *>(surface->pixels);
      // Without padding the picture is copied as one block. Otherwise each row is copied alone and
      // its padding dropped: width 3 uses 12 bytes even if the pitch is 16.
      if (size_t(surface->pitch) == row) {
        image.pixels.assign(rows, rows + row * size_t(surface->h));
      } else {
        image.pixels.clear();
        image.pixels.reserve(row * size_t(surface->h));
        for (int y = 0; y < surface->h; ++y)
          image.pixels.insert(image.pixels.end(), rows + size_t(y) * surface->pitch, rows + size_t(y) * surface->pitch + row);
      }
      SDL_UnlockSurface(surface);
    }
    SDL_DestroySurface(surface);
    // The working share is given up and the charge for the kept pixels moves into the image, so
    // the budget counts them while the image holds the charge.
    work.Keep(picture);
    image.charge = std::move(work);
    return ok;
  }
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    // Before anything of the decoder runs: even reading the header builds the tables it meets.
    if (!JPEGHuffmanTablesFit(data, size)) return SDL_SetError("JPEG decode failed: %s", "bad huffman table");
    int w = 0, h = 0, components = 0;
    // stb takes the length as an int, so larger inputs are refused before the cast. Only the
    // header is read here, so excessive dimensions are rejected before a picture is allocated.
    if (size > 0x7FFFFFFF || !stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &components) ||
        !SDLSizeWithinLimits(w, h))
      return SDL_SetError("invalid or excessive JPEG dimensions");
    // The decoder's picture and the copy kept.
    MovenaGL::MGLImageMemoryCharge work;
    const uint64_t picture = uint64_t(w) * uint64_t(h) * 4;
    if (!work.Take(2 * picture)) return SDL_SetError("JPEG decode failed: %s", kSDLOverBudget);
    // The last argument asks for four channels whatever the file has, with alpha set to 255;
    // components merely reports the file's own count.
    stbi_uc *pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &components, 4);
    if (pixels == nullptr) return SDL_SetError("JPEG decode failed: %s", stbi_failure_reason());
    image.width = w;
    image.height = h;
    image.pixels.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    work.Keep(picture);
    image.charge = std::move(work);
    return true;
  }
  return SDL_SetError("image stream is neither PNG nor JPEG");
}

bool WriteRGBAImage(SDL_IOStream *destination, const RGBAImage &image, ImageEncoding encoding, int quality) {
  // Both encoders read width * height * 4 bytes from a bare pointer, so the vector must match that
  // size exactly.
  if (destination == nullptr || !SDLSizeWithinLimits(image.width, image.height) ||
      image.pixels.size() != size_t(image.width) * size_t(image.height) * 4)
    return SDL_SetError("invalid RGBA image for encoding");
  if (quality < 0 || quality > 100) return SDL_SetError("image quality must be 0..100");
  if (encoding == ImageEncoding::png) {
    // The surface borrows the image's pixels without copying, so image must outlive it. The cast
    // only satisfies SDL's parameter type; saving reads the pixels.
    SDL_Surface *surface = SDL_CreateSurfaceFrom(image.width, image.height, SDL_PIXELFORMAT_RGBA32,
                                                 const_cast<uint8_t *>(image.pixels.data()), image.width * 4);
    if (surface == nullptr) return false;
    // The PNG is built in memory first, so an encoding failure leaves the destination untouched.
    // JPEG blocks below go straight out, and a failure there can leave partial output.
    SDL_IOStream *memory = SDL_IOFromDynamicMem();
    // The false argument keeps the memory stream open, since its bytes are fetched after saving;
    // closing it further down frees them.
    bool ok = memory != nullptr && SDL_SavePNG_IO(surface, memory, false);
    SDL_DestroySurface(surface);
    if (ok) {
      const Sint64 size = SDL_GetIOSize(memory);
      const void *bytes = SDL_GetPointerProperty(SDL_GetIOProperties(memory), SDL_PROP_IOSTREAM_DYNAMIC_MEMORY_POINTER, nullptr);
      if (size <= 0 || bytes == nullptr) {
        ok = SDL_SetError("PNG encoder returned no complete output");
      } else if (SDL_WriteIO(destination, bytes, size_t(size)) != size_t(size)) {
        ok = SDL_SetError("PNG output failed or was incomplete");
      }
    }
    if (memory != nullptr) SDL_CloseIO(memory);
    return ok;
  }
  if (encoding != ImageEncoding::jpeg) return SDL_SetError("unsupported image encoding");
  SDLJpegSink sink{destination, false, false};
  // Quality 0 is raised to 1 because stb reads 0 as a request for its own default of 90. Alpha is
  // ignored, as JPEG has none.
  const int written = stbi_write_jpg_to_func(SDLJpegWriteBlock, &sink, image.width, image.height, 4,
                                             image.pixels.data(), std::max(quality, 1));
  // stb can report success although a block was not written, so the sink's flags are checked as
  // well.
  if (!written || sink.failed || !sink.wrote) return SDL_SetError("JPEG output failed or was incomplete");
  return true;
}

void InstallImageDecoder() {
  // Looked up by runtime class name, so repeated calls append one decoder only. The string must
  // match the name given to BSL_IMPLEMENT_RUNTIME_CLASS above.
  if (!MovenaGL::mglHasImageDecoder("MovenaGL::MGLSDLImageDecoder"))
    MovenaGL::mglAppendImageDecoder(new MovenaGL::MGLSDLImageDecoder());
}

}  // namespace kestrin::platform::sdl
