// Pre-rendered bitmap fonts served from a font file that stays open: one entry per rendered
// size ("fontentr" chunks: header, glyph records), glyph pixels read on demand from the
// "fontgrph" chunk through a small cache of 64 KiB blocks. Fonts made from the loader are
// reference fonts that pick the nearest size and scale its glyphs.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "media/s_chunk_file.h"
#include "system/font/mgl_font_object.h"
#include "system/object/s_reference.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class MGLBitmapFontLoader : public MGLFontObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLBitmapFontLoader)

 public:
  static constexpr uint32_t kBlockSize = 0x10000;

  struct Entry {
    uint8_t header[60] = {};
    uint32_t size = 0;           // nominal size in pixels
    uint32_t bitsPerPixel = 0;
    std::vector<uint32_t> glyphCodes;      // code word of each record
    std::vector<uint32_t> glyphPositions;  // position of each record in "fontgrph"
    // (code, record index) sorted by code; a later record of a code replaces an earlier one.
    std::vector<std::pair<uint32_t, uint32_t>> codes;
    // The record index of a code, or -1.
    int64_t Find(uint32_t code) const;
  };

  class MGLReferenceFont;

  MGLBitmapFontLoader() = default;
  ~MGLBitmapFontLoader() override;

  // Takes the file (released by Close, also after a failed open); 0 once "fontgrph" is reached.
  int32_t Open(SSystem::SFileInterface *file);
  virtual void Close();
  void SetMaxBlocks(uint32_t blocks) { maxBlocks_ = blocks < 2 ? 2 : blocks; }
  uint32_t GetMaxBlocks() const { return maxBlocks_; }

  MGLFontObject *CreateFontObject(const MGLFontStyle &style) override;
  int32_t CreateFont(const MGLFontStyle &style) override;
  int32_t GetMetrics(uint8_t *pixels, uint64_t capacity, MGLGlyphMetrics &metrics,
                     uint32_t code) override;

  // The entry whose size is nearest to the request (first of equals), or -1.
  int64_t SelectEntry(uint32_t requestedSize) const;
  const Entry *GetEntry(int64_t index) const {
    return index >= 0 && static_cast<uint64_t>(index) < entries_.size() ? entries_[index].get()
                                                                          : nullptr;
  }
  int32_t GetMetricsFor(const Entry &entry, uint8_t *pixels, uint64_t capacity,
                        MGLGlyphMetrics &metrics, uint32_t code);
  uint32_t GetBlockCount() const { return static_cast<uint32_t>(blocks_.size()); }

 private:
  struct Block {
    uint32_t number = 0;
    uint32_t uses = 0;
    uint32_t valid = 0;  // bytes read
    std::vector<uint8_t> data;
  };
  bool ReadEntry();
  // The block holding the number, marked in use (front of the list), or null.
  Block *Fetch(uint32_t number);
  void Release(Block *block);

  SSystem::SCriticalSection lock_;
  std::unique_ptr<SSystem::SChunkFile> file_;
  SSystem::SFileInterface *source_ = nullptr;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<std::unique_ptr<Block>> blocks_;  // most recently used first
  uint32_t maxBlocks_ = 64;
  MGLFontStyle style_;
  int64_t selected_ = -1;
};

class MGLBitmapFontLoader::MGLReferenceFont : public MGLFontObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLReferenceFont)

 public:
  explicit MGLReferenceFont(MGLBitmapFontLoader *loader) { loader_.Attach(loader); }
  ~MGLReferenceFont() override = default;

  MGLFontObject *CreateFontObject(const MGLFontStyle &style) override;
  int32_t CreateFont(const MGLFontStyle &style) override;
  int32_t GetMetrics(uint8_t *pixels, uint64_t capacity, MGLGlyphMetrics &metrics,
                     uint32_t code) override;

  MGLBitmapFontLoader *GetLoader() const {
    return static_cast<MGLBitmapFontLoader *>(loader_.GetTarget());
  }

 private:
  SSystem::SSyncReference loader_;
  int64_t selected_ = -1;
  uint32_t requested_ = 0;
  MGLFontStyle style_;
  std::vector<uint8_t> scratch_;
};

}  // namespace MovenaGL
