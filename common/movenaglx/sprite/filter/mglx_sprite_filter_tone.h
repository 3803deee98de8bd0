// Recolours a sprite's buffer image through four 256-entry tables (blue, green, red, alpha,
// the byte order of a pixel). The image can be made grey or moved into YUV space before the
// lookup and premultiplied by alpha after it; with morphing on, the first effective parameter
// fades the tables in from the identity (0 none, 256 and above the full tables).
#pragma once

#include <cstdint>

#include "common/movenaglx/sprite/filter/mglx_sprite_filter.h"

namespace SSystem {
class SFileInterface;
}

namespace MovenaGL {

class MGLSpriteFilterTone : public MGLSpriteFilter {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteFilterTone)

 public:
  enum ToneFlags : uint32_t {
    toneZeroBlack = 0x1,      // MakeToneTables forces entry 0 of every table to 0
    tonePremultiply = 0x2,    // colour multiplied by alpha after the lookup
    toneYUV = 0x4,            // the lookup runs in YUV space (not with toneGrey)
    toneGrey = 0x8,           // the image is made grey before the lookup
  };
  // Table order in the filter and in the save stream.
  enum ToneChannel : uint32_t { channelBlue = 0, channelGreen = 1, channelRed = 2, channelAlpha = 3 };

  MGLSpriteFilterTone();
  MGLSpriteFilterTone(const MGLSpriteFilterTone &source) = default;
  MGLSpriteFilterTone &operator=(const MGLSpriteFilterTone &) = delete;

  MGLObject *Duplicate() override;
  // 1 on a short write.
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  // 1 when the tables are not whole in the stream (they are then left as they were).
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  void ApplyFilter(S3DRenderContextInterface *context, MGLImageObject *image) override;

  // A tone file opened through the file services; 1 when it does not open or is no tone file.
  virtual int32_t LoadToneFile(const wchar_t *path);
  // A tone file's chunks: 1 when the container header is refused (nothing changed); else the
  // tables and flags are reset and filled from the chunks present, 0.
  virtual int32_t ReadToneFile(SSystem::SFileInterface *file);
  // Copies each table given (256 bytes; null keeps that table) and stores the flags.
  virtual void SetToneFilter(const uint8_t *red, const uint8_t *green, const uint8_t *blue, const uint8_t *alpha,
                             uint32_t flags);
  // Fills every table from its value with the tone curve of the type (an MGLToneType).
  virtual void MakeToneTables(int32_t red, int32_t green, int32_t blue, int32_t alpha, uint32_t type, uint32_t flags);

  void EnableMorphing(bool enabled) { morphing_ = enabled ? 1 : 0; }
  bool IsMorphingEnabled() const { return morphing_ != 0; }
  uint32_t GetToneFlags() const { return toneFlags_; }
  const uint8_t *GetTable(ToneChannel channel) const { return tables_[channel]; }

 private:
  uint8_t morphing_ = 1;
  uint32_t toneFlags_ = 0;
  uint8_t tables_[4][256];  // blue, green, red, alpha
};

}  // namespace MovenaGL
