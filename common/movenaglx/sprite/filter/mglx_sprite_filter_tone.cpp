/*
 * Rewrites the bytes of a locked image through four lookup tables, one for each channel. The
 * tables start as the identity and are replaced from memory, from tone curves, from a chunked tone
 * file or from a saved stream. ApplyFilter blends them with the identity if morphing asks for it,
 * then locks the image, does the grey or YUV step, the lookup and the premultiplication in that
 * order, and unlocks. The flags stored next to the tables choose these steps, so tables and flags
 * are set together.
 */
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_tone.h"

#include <algorithm>
#include <cstring>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_tone_filter.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"
#include "media/s_chunk_file.h"
#include "system/file/s_file_interface.h"

namespace MovenaGL {

namespace {

BSLObject *CreateToneFilter() { return new MGLSpriteFilterTone(); }

const MGLClassRegistration kToneFilterRegistration(MGLSpriteFilterTone::kClassRecord);

void ToneIdentity(uint8_t table[256]) {
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
}

// The grey and premultiply loops step four bytes a pixel and read alpha at byte 3, so images of
// another layout must not reach them.
bool ToneIsPlain32(const MGLImageBufferInfo &info) {
  return info.depth == 32 && info.pitchPixel == 4 && info.width != 0 && info.height != 0;
}

// g = (R x 75 + G x 149 + B x 32) >> 8 into blue, green and red; alpha kept.
void ToneMakeGrey(uint8_t *pixels, const MGLImageBufferInfo &info) {
  for (uint32_t y = 0; y < info.height; ++y) {
    // The row offset is worked out in 64 bits, so a tall image cannot overflow it.
    uint8_t *p = pixels + int64_t{info.pitchLine} * y;
    for (uint32_t x = 0; x < info.width; ++x, p += 4) {
      // The weights add up to 256, so white stays 255 and greys keep their value. Pure red gives
      // 255 x 75 >> 8 = 74.
      const auto g = static_cast<uint8_t>((p[2] * 75 + p[1] * 149 + p[0] * 32) >> 8);
      p[0] = p[1] = p[2] = g;
    }
  }
}

// Colour bytes times (alpha + 1) >> 8.
void TonePremultiply(uint8_t *pixels, const MGLImageBufferInfo &info) {
  for (uint32_t y = 0; y < info.height; ++y) {
    uint8_t *p = pixels + int64_t{info.pitchLine} * y;
    for (uint32_t x = 0; x < info.width; ++x, p += 4) {
      // Adding 1 lets alpha 255 keep the colour exactly, while alpha 0 still gives 0. A colour of
      // 200 under alpha 128 becomes 200 x 129 >> 8 = 100.
      const uint32_t a = p[3] + 1u;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a) >> 8);
    }
  }
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteFilterTone, "MovenaGL::MGLSpriteFilterTone", CreateToneFilter,
                              MGLSpriteFilter)

MGLSpriteFilterTone::MGLSpriteFilterTone() {
  // With identity tables and no flags a new filter leaves the pixel values to pass through the
  // lookup unchanged.
  for (auto &table : tables_) ToneIdentity(table);
}

MGLObject *MGLSpriteFilterTone::Duplicate() { return new MGLSpriteFilterTone(*this); }

void MGLSpriteFilterTone::SetToneFilter(const uint8_t *red, const uint8_t *green, const uint8_t *blue,
                                        const uint8_t *alpha, uint32_t flags) {
  if (red != nullptr) std::memcpy(tables_[channelRed], red, 256);
  if (green != nullptr) std::memcpy(tables_[channelGreen], green, 256);
  if (blue != nullptr) std::memcpy(tables_[channelBlue], blue, 256);
  if (alpha != nullptr) std::memcpy(tables_[channelAlpha], alpha, 256);
  // Flags are replaced even when all four tables are null. The zero-black flag does not touch
  // tables given here; MakeToneTables alone acts on it.
  toneFlags_ = flags;
}

void MGLSpriteFilterTone::MakeToneTables(int32_t red, int32_t green, int32_t blue, int32_t alpha, uint32_t type,
                                         uint32_t flags) {
  mglMakeToneFilter(tables_[channelRed], red, type);
  mglMakeToneFilter(tables_[channelGreen], green, type);
  mglMakeToneFilter(tables_[channelBlue], blue, type);
  mglMakeToneFilter(tables_[channelAlpha], alpha, type);
  toneFlags_ = flags;
  // Must follow the four curve calls, which would otherwise fill entry 0 again.
  if ((flags & toneZeroBlack) != 0) {
    for (int t = 0; t < 4; ++t) tables_[t][0] = 0;
  }
}

int32_t MGLSpriteFilterTone::LoadToneFile(const wchar_t *path) {
  if (path == nullptr) return 1;
  SSystem::SFileInterface *file = SSystem::OpenFile(path, 18);
  if (file == nullptr) return 1;
  const int32_t result = ReadToneFile(file);
  // The file is opened and deleted here; ReadToneFile leaves the one it is given to its caller.
  delete file;
  return result;
}

int32_t MGLSpriteFilterTone::ReadToneFile(SSystem::SFileInterface *file) {
  if (file == nullptr) return 1;
  SSystem::SChunkFile chunks;
  if (chunks.Open(file, false, 0, nullptr) != 0) return 1;
  // The reset waits until the container has opened, so a refused file costs nothing. Channels
  // without a chunk then end as identity, not as leftovers of an earlier tone.
  toneFlags_ = 0;
  for (auto &table : tables_) ToneIdentity(table);
  static const struct {
    const char *id;
    ToneChannel channel;
  } kToneChunks[] = {{"red", channelRed}, {"green", channelGreen}, {"blue", channelBlue}, {"alpha", channelAlpha}};
  while (chunks.DescendChunk(nullptr) == 0) {
    const SSystem::SChunkFile::ChunkEntry *chunk = chunks.GetCurrentChunk();
    const uint64_t id = chunk != nullptr ? chunk->id : 0;
    const uint64_t length = chunk != nullptr ? chunk->length : 0;
    bool known = false;
    for (const auto &entry : kToneChunks) {
      if (!SSystem::SChunkFile::IsChunkID(id, entry.id)) continue;
      // A short chunk leaves the rest of its table as it was.
      uint8_t bytes[256];
      // At most 256 bytes are taken, whatever length the chunk claims, and the copy below uses the
      // count really read.
      const uint64_t got = chunks.Read(bytes, std::min<uint64_t>(length, 256));
      std::memcpy(tables_[entry.channel], bytes, std::min<uint64_t>(got, 256));
      known = true;
    }
    if (!known && SSystem::SChunkFile::IsChunkID(id, "info")) {
      uint8_t bytes[4];
      if (length >= 4 && chunks.Read(bytes, 4) == 4) {
        // Put together from the low byte up, so the result does not depend on the machine's byte
        // order: 04 00 00 00 gives 4, the YUV flag. A shorter chunk leaves the flags at 0.
        toneFlags_ = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                     uint32_t{bytes[3]} << 24;
      }
    }
    // A failed ascent ends the reading, yet the method still returns 0 with what was loaded so
    // far.
    if (chunks.AscendChunk() != 0) break;
  }
  chunks.Close();
  return 0;
}

void MGLSpriteFilterTone::ApplyFilter(S3DRenderContextInterface *context, MGLImageObject *image) {
  (void)context;
  if (image == nullptr) return;
  uint8_t morphed[4][256];
  const uint8_t(*use)[256] = tables_;
  // From 256 up, or with morphing off, the stored tables are used directly and no copy is made.
  if (morphing_ != 0 && param1_ <= 255) {
    // Negative parameters count as 0, which gives the identity.
    const uint32_t m = param1_ > 0 ? static_cast<uint32_t>(param1_) : 0;
    for (int t = 0; t < 4; ++t) {
      // Weights m and 256 - m add up to 256, so the result fits a byte. Entry 100 with a table
      // value of 200 and m = 128 gives (25600 + 12800) >> 8 = 150.
      for (uint32_t i = 0; i < 256; ++i) morphed[t][i] = static_cast<uint8_t>((tables_[t][i] * m + i * (256 - m)) >> 8);
    }
    use = morphed;
  }
  MGLImageBufferInfo info{};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&info, lockReadWrite, nullptr));
  if (pixels == nullptr) return;
  MGLImageMemory buffer = mglMakeImageBuffer(info, pixels);
  const bool plain = ToneIsPlain32(info) && mglIsBufferLayoutValid(buffer);
  // Grey is tested first and so wins over YUV. If the layout is not plain the grey step is skipped
  // but the lookup still runs.
  if ((toneFlags_ & toneGrey) != 0) {
    if (plain) ToneMakeGrey(pixels, info);
    mglApplyToneImageFilter(&buffer, nullptr, use[channelRed], use[channelGreen], use[channelBlue], use[channelAlpha]);
  } else if ((toneFlags_ & toneYUV) != 0) {
    MGLImageBufferInfo yuvInfo = info;
    // Swaps the low 16 bits of the format and keeps the high ones. The result is a second view of
    // the same pixels, so the conversion works in place and has to be turned back after the
    // lookup.
    yuvInfo.format = (info.format & ~0xFFFFu) | formatYUV;
    MGLImageMemory yuv = mglMakeImageBuffer(yuvInfo, pixels);
    mglConvertImageBuffer(&yuv, &buffer, 0, 0, nullptr);
    mglApplyToneImageFilter(&yuv, nullptr, use[channelRed], use[channelGreen], use[channelBlue], use[channelAlpha]);
    mglConvertImageBuffer(&buffer, &yuv, 0, 0, nullptr);
  } else {
    mglApplyToneImageFilter(&buffer, nullptr, use[channelRed], use[channelGreen], use[channelBlue], use[channelAlpha]);
  }
  // Comes after the lookup because the alpha table may have changed the alpha that the colours are
  // multiplied by.
  if ((toneFlags_ & tonePremultiply) != 0 && plain) TonePremultiply(pixels, info);
  image->UnlockBuffer(lockReadWrite);
}

int32_t MGLSpriteFilterTone::SaveObject(SSystem::SFileInterface *stream) {
  bool whole = MGLSpriteFilter::SaveObject(stream) == 0;
  whole = SpriteStream::WriteValue<uint32_t>(stream, morphing_) && whole;
  whole = SpriteStream::WriteValue(stream, toneFlags_) && whole;
  // The tables go out as one block of 1024 bytes, so the channel order in memory is part of the
  // saved format.
  whole = SpriteStream::WriteBytes(stream, tables_, sizeof(tables_)) && whole;
  return whole ? 0 : 1;
}

int32_t MGLSpriteFilterTone::LoadObject(SSystem::SFileInterface *stream) {
  MGLSpriteFilter::LoadObject(stream);
  uint32_t morphing = morphing_;
  if (SpriteStream::ReadValue(stream, &morphing)) morphing_ = static_cast<uint8_t>(morphing & 1);
  SpriteStream::ReadValue(stream, &toneFlags_);
  // Read into a local copy first, so a short stream cannot leave the tables half replaced.
  // Morphing and flags are taken before this and may have changed even when 1 is returned.
  uint8_t tables[4][256];
  if (!SpriteStream::ReadBytes(stream, tables, sizeof(tables))) return 1;
  std::memcpy(tables_, tables, sizeof(tables));
  return 0;
}

}  // namespace MovenaGL
