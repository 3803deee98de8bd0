/*
 * Decodes an OLB container into the frames of an image object. DecodeImage opens the container,
 * sizes the image from the info record, and sets the hot spot and the sequence table. It then
 * walks the chunks in file order: palette chunks update a running palette, and frame chunks are
 * decoded with the palette as it stands. Difference frames build on the frame before them, so the
 * order of the walk matters. Last, a named reference picture is read through a nested ReadImage
 * and added to the frames, with a thread-local flag limiting this to one level.
 */
#include "common/movenagl/imageio/mgl_olb_image_decoder.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "common/movenagl/codec/mgl_image_decoder.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/imageio/image_io_bytes.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "media/description_tag_list.h"
#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_media_file.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLOLBImageDecoder, "MovenaGL::MGLOLBImageDecoder", MGLImageDecoderInterface)

namespace {

constexpr uint32_t kOlbLossyBlockDCT = 1;
constexpr uint32_t kOlbLossyLapped = 5;
// Bounds the expanded sequence table. Repeat counts come from 32-bit durations in the file, so a
// single entry could otherwise ask for hundreds of millions of slots.
constexpr uint32_t kOlbMaxSequence = 1u << 20;
constexpr uint32_t kOlbMaxPalette = 256;
// Every frame chunk takes at least its 16-byte chunk record.
constexpr uint64_t kOlbFrameChunkBytes = 16;

// Set while a reference picture is decoded: a reference's own reference is not followed.
thread_local bool olbDecodingReference = false;

// A reference names a file beside the image: no folder part, no parent step.
bool OlbIsPlainName(const SSystem::SString &name) {
  const char16_t *text = name.GetText();
  const uint32_t n = name.GetLength();
  if (text == nullptr || n == 0) return false;
  for (uint32_t i = 0; i < n; ++i) {
    // A zero inside the name is refused because the name is later passed on as a null-terminated
    // pointer and would be cut there.
    if (text[i] == u'/' || text[i] == u'\\' || text[i] == u':' || text[i] == 0) return false;
    // Two dots in a row are refused anywhere, so "a..b" fails too, while "base.olb" passes.
    if (text[i] == u'.' && i + 1 < n && text[i + 1] == u'.') return false;
  }
  return true;
}

// Adds the reference picture to every frame, byte by byte modulo 256.
void OlbAddReference(MGLImageObject *image, SSystem::SFileInterface *input, const char32_t *name, uint32_t frames) {
  SSystem::SFileInterface *file = input->OpenFile(reinterpret_cast<const wchar_t *>(name), 18);
  // A reference that cannot be opened or read leaves the frames as decoded; DecodeImage still
  // reports success.
  if (file == nullptr) return;
  MGLImage reference;
  // ReadImage can lead back into DecodeImage on this thread, which then sees the flag and skips
  // its own reference. Plain clearing is enough afterwards, because this function is not called
  // while the flag is set.
  olbDecodingReference = true;
  const int32_t read = reference.ReadImage(file, nullptr, 0);
  olbDecodingReference = false;
  delete file;
  if (read != 0) return;
  for (uint32_t k = 0; k < frames; ++k) {
    // A frame that either picture cannot select is left without the addition.
    if (image->SelectFrame(k, 0) != 0 || reference.SelectFrame(k, 0) != 0) continue;
    MGLImageBufferInfo di{}, si{};
    void *d = image->LockBuffer(&di, lockReadWrite, nullptr);
    void *s = reference.LockBuffer(&si, lockRead, nullptr);
    if (d != nullptr && s != nullptr) {
      MGLImageMemory dst = mglMakeImageBuffer(di, d), src = mglMakeImageBuffer(si, s);
      OLBIN::AddImageBuffer(&dst, &src, 0, 0, nullptr);
    }
    if (s != nullptr) reference.UnlockBuffer(lockRead);
    if (d != nullptr) image->UnlockBuffer(lockReadWrite);
  }
}

}  // namespace

bool MGLOLBImageDecoder::IsLoadableFileExtension(const char32_t *extension) { return mglEqualsNoCase(extension, "OLB"); }

bool MGLOLBImageDecoder::IsLoadableMIMEType(const char32_t *mime) { return mglEqualsNoCase(mime, "image/x-olb"); }

int32_t MGLOLBImageDecoder::DecodeImage(MGLImageObject *image, SSystem::SFileInterface *file, uint32_t maxFrames) {
  if (image == nullptr || file == nullptr) return 1;
  OLBIN::MGLMediaFile media;
  if (const int32_t result = media.Open(file, OLBIN::MGLMediaFile::kOpenStream, false, 0)) return result;
  constexpr uint32_t kNeeded = OLBIN::MGLMediaFile::kHasFileHeader | OLBIN::MGLMediaFile::kHasImageInfo;
  // The size and format come from the image info and the frame count from the file header, so
  // neither may be absent.
  if ((media.presence & kNeeded) != kNeeded) return 1;
  const OLBIN::MediaImageInfo &record = media.imageInfo;

  MGLImageBufferInfo info{};
  info.format = record.formatType;
  // 24-bit pictures are held in memory as 32-bit pixels, which makes pitchPixel 4 for them.
  info.depth = record.bitsPerPixel == 24 ? 32 : record.bitsPerPixel;
  const int64_t width = record.width;
  // The height may be negative. Widening before the negation keeps the lowest 32-bit value from
  // overflowing.
  const int64_t height = record.height < 0 ? -int64_t{record.height} : record.height;
  if (!imageio::SizeWithinLimits(width, height) || info.depth == 0 || info.depth > 32) return 1;
  info.width = static_cast<uint32_t>(width);
  info.height = static_cast<uint32_t>(height);
  info.colorClip = record.codingParameter;
  info.pitchPixel = static_cast<int32_t>((info.depth + 7) / 8);
  // Lines are rounded up to a multiple of four bytes: 5 pixels of one byte each take 8.
  info.pitchLine = static_cast<int32_t>((width * info.pitchPixel + 3) & ~int64_t{3});
  const bool lossy = record.transformation == kOlbLossyBlockDCT || record.transformation == kOlbLossyLapped;
  // Lossy frames get a buffer with sides rounded up to 16, so 100 x 50 becomes 112 x 64. The side
  // limit is itself a multiple of 16, so rounding cannot push a side past it. NormalizeFormat
  // receives the record's own size once the buffer exists.
  const bool padded = lossy && ((width | height) & 15) != 0;
  if (padded) {
    info.width = static_cast<uint32_t>((width + 15) & ~int64_t{15});
    info.height = static_cast<uint32_t>((height + 15) & ~int64_t{15});
    info.pitchLine = static_cast<int32_t>(info.width * static_cast<uint32_t>(info.pitchPixel));
  }

  SSystem::SString referenceName;
  if (media.presence & OLBIN::MGLMediaFile::kHasDescription) {
    OLBIN::DescriptionTagList tags;
    tags.Parse(media.description.GetWideCharArray());
    OLBIN::DescriptionTagList::Point hotSpot{0, 0};
    if (tags.GetHotSpot(hotSpot) == 0) {
      info.ptOriginX = hotSpot.x;
      info.ptOriginY = hotSpot.y;
    }
    if (const auto *tag = tags.FindTag(L"reference-file")) referenceName = tag->value;
  }

  const uint32_t fileFrames = media.fileHeader.frameCount;
  uint32_t frames = maxFrames != 0 && maxFrames <= fileFrames ? maxFrames : fileFrames;
  // A frame needs a chunk in the file: a count beyond that describes frames that are not there.
  frames = static_cast<uint32_t>(std::min<uint64_t>(frames, imageio::BytesLeft(file) / kOlbFrameChunkBytes + 1));
  // The total time is scaled to the frames kept: 10 of 40 frames lasting 2000 give 500. The
  // product is formed in 64 bits.
  const uint64_t duration = fileFrames == 0 ? 0 : uint64_t{frames} * media.fileHeader.totalTime / fileFrames;
  if (const int32_t result = image->CreateBuffer(&info, 0, frames, duration)) return result;
  if (padded) image->NormalizeFormat(0, 0, normalizeFormatCastSize, static_cast<uint32_t>(width), static_cast<uint32_t>(height));

  if ((media.presence & OLBIN::MGLMediaFile::kHasSequence) && media.sequence.GetLength() > 0) {
    const uint32_t n = media.sequence.GetLength();
    // Starting at 0 works because gcd(0, x) is x. The scan stops at the first zero duration.
    uint32_t divisor = 0;
    for (uint32_t i = 0; i < n && media.sequence[i].duration != 0; ++i)
      divisor = std::gcd(divisor, media.sequence[i].duration);
    // Each table slot stands for one step of time. Durations 30 and 50 share the divisor 10 and
    // give 3 and 5 slots; a divisor below 9 is replaced by 8, so a duration of 10 then rounds up
    // to 2 slots. A zero duration adds none.
    const uint32_t step = divisor >= 9 ? divisor : 8;
    std::vector<int32_t> table;
    for (uint32_t i = 0; i < n && table.size() < kOlbMaxSequence; ++i) {
      const uint64_t repeat = (uint64_t{media.sequence[i].duration} + step - 1) / step;
      const uint64_t room = kOlbMaxSequence - table.size();
      table.insert(table.end(), static_cast<size_t>(std::min(repeat, room)), static_cast<int32_t>(media.sequence[i].frame));
    }
    image->SetSequenceTable(table.data(), static_cast<uint32_t>(table.size()));
  }

  OLBIN::MGLImageDecoder codec;
  if (codec.Initialize(record) != 0) return 1;
  std::vector<uint32_t> palette;
  const bool paletted = (record.formatType & formatFlagPalette) != 0;
  uint32_t j = 0;
  // Ends with the requested frames or with the chunks, whichever comes first. Only frame chunks
  // advance j.
  while (j < frames && media.DescendChunk(nullptr) == 0) {
    const uint64_t id = media.GetCurrentChunk()->id;
    const bool key = OLBIN::MGLMediaFile::IsChunkID(id, OLBIN::kMediaImageFrameChunk);
    const bool difference = OLBIN::MGLMediaFile::IsChunkID(id, OLBIN::kMediaDifferenceFrameChunk);
    if (key || difference) {
      // The frame is selected before the palette is set and the buffer locked, since both calls
      // act on the selected frame.
      if (const int32_t result = image->SelectFrame(j, -1)) return result;
      if (paletted) image->SetPaletteTable(palette.data(), static_cast<uint32_t>(palette.size()));
      MGLImageBufferInfo locked{};
      void *pixels = image->LockBuffer(&locked, lockReadWrite, nullptr);
      if (pixels == nullptr) return 1;
      // Image memory holds the top line first; the codec arranges the line order from that
      // and the record's height.
      uint32_t flags = OLBIN::kDecodeTopDown;
      // The previous frame is copied in first, because the codec applies the difference to what
      // the buffer holds. Frame 0 has no predecessor and is decoded without the flag.
      if (difference && j > 0) {
        image->ReadFrameBuffer(&locked, pixels, j - 1, -1);
        flags |= OLBIN::kDecodeDifference;
      }
      // The codec gets twice the width for side-by-side formats. The change is made in a copy, so
      // the description returned by the lock stays as it was.
      MGLImageBufferInfo view = locked;
      if (record.formatType & formatFlagSideBySide) view.width *= 2;
      OLBIN::MGLDecodeBitStream bits(&media, 0x10000);
      const int32_t result = codec.DecodeFrame(view, pixels, &bits, flags);
      // Unlocked before the result is tested, so a failed frame does not leave the buffer locked.
      image->UnlockBuffer(lockReadWrite);
      if (result != 0) return result;
      ++j;
    } else if (OLBIN::MGLMediaFile::IsChunkID(id, OLBIN::kMediaPaletteChunk)) {
      // A palette chunk updates its leading entries: a shorter one after a longer one keeps
      // the longer one's tail, and a short read leaves the entries it did not reach.
      const uint64_t entries = std::min<uint64_t>(media.GetLength() / 4, kOlbMaxPalette);
      if (entries > palette.size()) palette.resize(static_cast<size_t>(entries), 0);
      media.Read(palette.data(), entries * 4);
    }
    // Leaves the chunk however much of it was read; chunks of other kinds are passed over this
    // way.
    if (media.AscendChunk() != 0) break;
  }

  // Strip trailing blanks and control characters from the reference name.
  uint32_t n = referenceName.GetLength();
  while (n > 0 && referenceName.GetText()[n - 1] <= 0x20) --n;
  if (n > 0 && !olbDecodingReference) {
    SSystem::SString name = referenceName.Left(n);
    if (OlbIsPlainName(name)) OlbAddReference(image, file, reinterpret_cast<const char32_t *>(name.GetWideCharArray()), frames);
  }
  // The loops above leave a later frame selected, so the caller is given the first one again.
  image->SelectFrame(0, 0);
  return 0;
}

}  // namespace MovenaGL
