/*
 * Reads glyph metrics and pixels out of a chunked font file. Open collects the entries through
 * ReadEntry and stops inside the glyph chunk, which Fetch then reads block by block for
 * GetMetricsFor. A reference font keeps only an entry index and the requested size; it goes back
 * to its loader for each glyph and resamples when the sizes differ. The block list and the file
 * position are shared by all those fonts, so Fetch and Release must run with lock_ held.
 */
#include "vm/fonts/bitmap_font_loader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "system/graphics/graphics_hooks.h"

BSL_IMPLEMENT_RUNTIME_CLASS(MovenaGL::MGLBitmapFontLoader, "MovenaGL::MGLBitmapFontLoader",
                            MovenaGL::MGLFontObject)
BSL_IMPLEMENT_RUNTIME_CLASS(MovenaGL::MGLBitmapFontLoader::MGLReferenceFont,
                            "MovenaGL::MGLBitmapFontLoader::MGLReferenceFont",
                            MovenaGL::MGLFontObject)

namespace MovenaGL {
namespace {

constexpr uint32_t kGlyphHeader = 20;
constexpr uint32_t kCodeMask = 0xFFFFF;
// Unscaled glyphs larger than this are not resampled.
constexpr uint64_t kMaxGlyphPixels = 0x1000000;

// The index counts 32-bit words, so word 13 is bytes 52 to 55. The copy lets the bytes be
// unaligned.
uint32_t Word(const uint8_t *bytes, uint32_t index) {
  uint32_t v;
  std::memcpy(&v, bytes + 4 * index, 4);
  return v;
}

// Bytes of a glyph's pixels, saturated so that a damaged header cannot overflow.
uint64_t PixelBytes(uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
  // Three 32-bit factors can need 96 bits, more than a 64-bit product holds. A 10 by 12 glyph at 8
  // bits gives 120 bytes.
  const unsigned __int128 bits =
      static_cast<unsigned __int128>(width) * height * bitsPerPixel / 8;
  return bits > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(bits);
}

int32_t ClampWord(__int128 value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

int64_t MGLBitmapFontLoader::Entry::Find(uint32_t code) const {
  // Needs codes sorted with one pair for each code, as ReadEntry leaves them. The comparison looks
  // at the code alone, so the 0 paired with it plays no part.
  auto at = std::lower_bound(codes.begin(), codes.end(), std::make_pair(code, 0u),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
  return at != codes.end() && at->first == code ? static_cast<int64_t>(at->second) : -1;
}

MGLBitmapFontLoader::~MGLBitmapFontLoader() { Close(); }

void MGLBitmapFontLoader::Close() {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  entries_.clear();
  blocks_.clear();
  selected_ = -1;
  if (file_ != nullptr) file_->Close();
  // The chunk reader works on top of source_, so it has to go before the file under it is deleted.
  file_.reset();
  delete source_;
  source_ = nullptr;
}

bool MGLBitmapFontLoader::ReadEntry() {
  auto entry = std::make_unique<Entry>();
  if (file_->Read(entry->header, sizeof entry->header) != sizeof entry->header) return false;
  // Word 0 is the size, 13 the bits per pixel and 14 the record count. Words 2 to 11 are the
  // default metrics that GetMetricsFor copies later.
  entry->size = Word(entry->header, 0);
  entry->bitsPerPixel = Word(entry->header, 13);
  const uint32_t glyphs = Word(entry->header, 14);
  // The records must be in the chunk and in the file before anything is sized by their count.
  const uint64_t length = file_->GetLength();
  // Comparing with the remaining length by subtraction cannot wrap once position <= length is
  // known. A damaged count of 0xFFFFFFFF would otherwise ask for about 32 GiB.
  const uint64_t position = file_->GetPosition();
  if (position > length || uint64_t{glyphs} * 8 > length - position) return false;
  // The chunk's length is itself data from the file, so the count is also checked against what the
  // underlying file really has left.
  if (SSystem::SFileInterface *under = file_->GetFile()) {
    const uint64_t total = under->GetLength();
    const uint64_t at = under->GetPosition();
    if (at > total || uint64_t{glyphs} * 8 > total - at) return false;
  }
  std::vector<uint8_t> records(uint64_t{glyphs} * 8);
  if (file_->Read(records.data(), records.size()) != records.size()) return false;
  entry->glyphCodes.resize(glyphs);
  entry->glyphPositions.resize(glyphs);
  for (uint32_t i = 0; i < glyphs; ++i) {
    entry->glyphCodes[i] = Word(records.data(), 2 * i);
    entry->glyphPositions[i] = Word(records.data(), 2 * i + 1);
    // Lookup uses the low 20 bits of the code word; the full word stays in glyphCodes.
    entry->codes.emplace_back(entry->glyphCodes[i] & kCodeMask, i);
  }
  // Stable: records of one code stay in file order, so the last one wins below.
  std::stable_sort(entry->codes.begin(), entry->codes.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  std::vector<std::pair<uint32_t, uint32_t>> unique;
  for (const auto &code : entry->codes) {
    if (!unique.empty() && unique.back().first == code.first) {
      // With records 3 and 7 both for code 0x41, the pair for 3 is pushed first and then
      // overwritten by the one for 7.
      unique.back() = code;
    } else {
      unique.push_back(code);
    }
  }
  entry->codes = std::move(unique);
  entries_.push_back(std::move(entry));
  return true;
}

int32_t MGLBitmapFontLoader::Open(SSystem::SFileInterface *file) {
  // Opening happens before the loader is shared: no lock is needed until it returns.
  Close();
  source_ = file;
  if (file == nullptr) return 1;
  file_ = std::make_unique<SSystem::SChunkFile>();
  if (file_->Open(file, false, 0, nullptr) == 0) {
    while (file_->DescendChunk(nullptr) == 0) {
      const uint64_t id = file_->GetCurrentChunk()->id;
      // Returns without ascending: the file must stay inside this chunk, because Fetch seeks by
      // positions counted from its start. Entries that follow this chunk are not read.
      if (SSystem::SChunkFile::IsChunkID(id, "fontgrph")) return 0;
      // Chunks of other kinds count as fine and are skipped. An entry that cannot be read ends the
      // scan and fails the whole open.
      const bool ok = !SSystem::SChunkFile::IsChunkID(id, "fontentr") || ReadEntry();
      file_->AscendChunk();
      if (!ok) break;
    }
  }
  Close();
  return 1;
}

int64_t MGLBitmapFontLoader::SelectEntry(uint32_t requestedSize) const {
  // A request of 20 against sizes 16 and 24 gives 0.25 and about 0.17, so 24 is chosen. An entry
  // of size 0 yields infinity or NaN, neither of which is below this limit, so it is never chosen.
  double best = 10000000.0;
  int64_t chosen = -1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const double value =
        std::fabs(static_cast<double>(requestedSize) / static_cast<double>(entries_[i]->size) - 1.0);
    if (value < best) {
      best = value;
      chosen = static_cast<int64_t>(i);
    }
  }
  return chosen;
}

MGLFontObject *MGLBitmapFontLoader::CreateFontObject(const MGLFontStyle &style) {
  auto *font = new MGLReferenceFont(this);
  // The font is returned even when no entry fits; its GetMetrics then returns 1.
  font->CreateFont(style);
  return font;
}

int32_t MGLBitmapFontLoader::CreateFont(const MGLFontStyle &style) {
  style_ = style;
  selected_ = SelectEntry(style.nSize);
  return selected_ < 0 ? 1 : 0;
}

int32_t MGLBitmapFontLoader::GetMetrics(uint8_t *pixels, uint64_t capacity,
                                        MGLGlyphMetrics &metrics, uint32_t code) {
  const Entry *entry = GetEntry(selected_);
  return entry != nullptr ? GetMetricsFor(*entry, pixels, capacity, metrics, code) : 1;
}

MGLBitmapFontLoader::Block *MGLBitmapFontLoader::Fetch(uint32_t number) {
  for (size_t i = 0; i < blocks_.size(); ++i) {
    if (blocks_[i]->number != number) continue;
    // Moved out before the erase so that the block survives it. Only the owning pointer changes
    // place, so a Block pointer held by a caller stays valid.
    std::unique_ptr<Block> hit = std::move(blocks_[i]);
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
    ++hit->uses;
    blocks_.insert(blocks_.begin(), std::move(hit));
    return blocks_.front().get();
  }
  std::unique_ptr<Block> block;
  // When full, the least recently used block that nobody holds is reused. If all are in use, a new
  // one is made and the list grows past maxBlocks_.
  if (blocks_.size() >= maxBlocks_) {
    for (size_t i = blocks_.size(); i-- > 0;) {
      if (blocks_[i]->uses == 0) {
        block = std::move(blocks_[i]);
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }
  if (block == nullptr) block = std::make_unique<Block>();
  block->data.resize(kBlockSize);
  block->number = number;
  block->uses = 1;
  // Stays 0 when the seek fails, so callers see an empty block instead of the bytes left from its
  // previous use. The last block of the file may be partly filled.
  block->valid = 0;
  if (file_ != nullptr && file_->Seek(int64_t{number} * kBlockSize, SSystem::SeekBegin) ==
                              uint64_t{number} * kBlockSize) {
    block->valid = static_cast<uint32_t>(file_->Read(block->data.data(), kBlockSize));
  }
  blocks_.insert(blocks_.begin(), std::move(block));
  return blocks_.front().get();
}

void MGLBitmapFontLoader::Release(Block *block) {
  if (block != nullptr && block->uses != 0) --block->uses;
}

int32_t MGLBitmapFontLoader::GetMetricsFor(const Entry &entry, uint8_t *pixels, uint64_t capacity,
                                           MGLGlyphMetrics &metrics, uint32_t code) {
  // Files store codes in 20 bits; a character beyond them has no glyph (it must not alias
  // onto the glyph of its low bits).
  if (code > kCodeMask) return 1;
  const int64_t record = entry.Find(code);
  if (record < 0) return 1;
  const uint32_t position = entry.glyphPositions[record];
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  // The high 16 bits pick the block and the low 16 the place in it: position 0x2A010 is block 2,
  // offset 0xA010.
  Block *block = Fetch(position >> 16);
  const uint32_t offset = position & 0xFFFF;
  if (offset + kGlyphHeader > block->valid) {
    Release(block);
    return 1;
  }
  uint8_t glyph[kGlyphHeader];
  std::memcpy(glyph, block->data.data() + offset, kGlyphHeader);
  Release(block);

  MGLGlyphMetrics out;
  // The entry's defaults fill words 2 to 11 first, then the glyph's own five words replace word 4
  // and words 6 to 9, which are x, y, width and height. In the other order the defaults would
  // erase the glyph's values.
  std::memcpy(out.words, entry.header + 8, 40);
  std::memcpy(&out.words[4], glyph, 4);
  std::memcpy(&out.words[6], glyph + 4, 16);
  if (pixels != nullptr) {
    // A buffer smaller than the glyph gets only the first bytes, and the call still succeeds.
    const uint64_t wanted = std::min(
        capacity, PixelBytes(static_cast<uint32_t>(out.words[8]), static_cast<uint32_t>(out.words[9]),
                             entry.bitsPerPixel));
    uint64_t at = uint64_t{position} + kGlyphHeader;
    uint64_t copied = 0;
    while (copied < wanted) {
      if ((at >> 16) > UINT32_MAX) return 1;
      Block *part = Fetch(static_cast<uint32_t>(at >> 16));
      const uint32_t inBlock = static_cast<uint32_t>(at & 0xFFFF);
      const uint64_t available = part->valid > inBlock ? part->valid - inBlock : 0;
      const uint64_t step = std::min(available, wanted - copied);
      std::memcpy(pixels + copied, part->data.data() + inBlock, step);
      Release(part);
      // Nothing left to read at this place means the pixels run past the file's data. Without this
      // exit the loop would never end.
      if (step == 0) return 1;
      copied += step;
      at += step;
    }
  }
  // Written only on success; after a failure the caller's metrics are unchanged, though pixels may
  // be partly filled.
  metrics = out;
  return 0;
}

MGLFontObject *MGLBitmapFontLoader::MGLReferenceFont::CreateFontObject(
    const MGLFontStyle &style) {
  if (MGLBitmapFontLoader *loader = GetLoader()) {
    auto *font = new MGLReferenceFont(loader);
    font->CreateFont(style);
    return font;
  }
  // Reached when the loader no longer exists: a plain font takes over if the graphics side offers
  // one, otherwise the result is null.
  const BVSMovena2::GraphicsHooks &hooks = BVSMovena2::GetGraphicsHooks();
  return hooks.createPlainFont != nullptr ? hooks.createPlainFont(style) : nullptr;
}

int32_t MGLBitmapFontLoader::MGLReferenceFont::CreateFont(const MGLFontStyle &style) {
  requested_ = style.nSize;
  style_ = style;
  MGLBitmapFontLoader *loader = GetLoader();
  selected_ = loader != nullptr ? loader->SelectEntry(requested_) : -1;
  return selected_ < 0 ? 1 : 0;
}

int32_t MGLBitmapFontLoader::MGLReferenceFont::GetMetrics(uint8_t *pixels, uint64_t capacity,
                                                          MGLGlyphMetrics &metrics, uint32_t code) {
  MGLBitmapFontLoader *loader = GetLoader();
  const Entry *entry = loader != nullptr ? loader->GetEntry(selected_) : nullptr;
  if (entry == nullptr) return 1;
  if (requested_ == entry->size) return loader->GetMetricsFor(*entry, pixels, capacity, metrics, code);
  if (entry->size == 0 || requested_ == 0) return 1;

  MGLGlyphMetrics plain;
  if (loader->GetMetricsFor(*entry, nullptr, 0, plain, code) != 0) return 1;
  // 128-bit arithmetic: sizes and glyph headers come from the file and the caller.
  using Wide = __int128;
  // The scale in 1/256 units, rounded down: a request of 12 from size 16 gives 192.
  const Wide w = Wide{requested_} * 256 / entry->size;
  MGLGlyphMetrics scaled = plain;
  // Rounded to nearest: 10 at scale 192 is 1920 + 128 = 2048, which shifts to 8.
  for (int i = 1; i <= 5; ++i) scaled.words[i] = ClampWord((Wide{plain.words[i]} * w + 128) >> 8);
  const int64_t x = plain.words[6], y = plain.words[7];
  const int64_t width = plain.words[8], height = plain.words[9];
  const Wide x2 = (Wide{x} * w) >> 8, y2 = (Wide{y} * w) >> 8;
  // The near edge is rounded down and the far edge up, so the scaled box covers the whole glyph.
  // With x 3, width 5 and scale 192, the edges are 2 and 6 and the width is 4.
  const Wide width2 = ((w * (x + width) + 255) >> 8) - x2;
  const Wide height2 = ((w * (y + height) + 255) >> 8) - y2;
  scaled.words[6] = ClampWord(x2);
  scaled.words[7] = ClampWord(y2);
  scaled.words[8] = ClampWord(width2);
  scaled.words[9] = ClampWord(height2);
  if (pixels == nullptr) {
    metrics = scaled;
    return 0;
  }
  // Output is one byte a pixel. Unlike an unscaled glyph, one that does not fit is refused whole,
  // before metrics is written.
  if (width2 < 0 || height2 < 0 || width2 > Wide{INT32_MAX} || height2 > Wide{INT32_MAX} ||
      width2 * height2 > Wide{capacity}) {
    return 1;
  }
  metrics = scaled;
  const uint64_t outBytes = static_cast<uint64_t>(width2 * height2);
  const int64_t outWidth = static_cast<int64_t>(width2);
  const int64_t outHeight = static_cast<int64_t>(height2);
  // An empty or oversized glyph still succeeds, with its box filled with zeros.
  if (width <= 0 || height <= 0 || static_cast<uint64_t>(width * height) > kMaxGlyphPixels) {
    std::memset(pixels, 0, outBytes);
    return 0;
  }
  scratch_.assign(static_cast<size_t>(width * height), 0);
  MGLGlyphMetrics ignored;
  if (loader->GetMetricsFor(*entry, scratch_.data(), scratch_.size(), ignored, code) != 0) {
    std::memset(pixels, 0, outBytes);
    return 0;
  }
  // Bilinear resampling in 16.16 fixed point; samples outside the glyph count as 0.
  const int64_t step = static_cast<int64_t>(Wide{entry->size} * 65536 / requested_);
  // Rounding x down moved the box left by a fraction of an output pixel, and sampling starts that
  // much before the glyph. For x 3 at scale 192 the fraction is 576 & 0xFF = 64, so the start is
  // -(64 * 87381 / 256) = -21845, a third of a source pixel.
  const int64_t startX = -static_cast<int64_t>(((Wide{x} * w) & 0xFF) * step / 256);
  const int64_t startY = -static_cast<int64_t>(((Wide{y} * w) & 0xFF) * step / 256);
  auto sample = [&](int64_t sx, int64_t sy) -> uint32_t {
    if (sx < 0 || sy < 0 || sx >= width || sy >= height) return 0;
    return scratch_[static_cast<size_t>(sy * width + sx)];
  };
  // Source positions stay inside a small range around the glyph, so the 64-bit samples below
  // never overflow whatever the sizes.
  auto clampIndex = [](__int128 v, int64_t limit) -> int64_t {
    return v < -1 ? -1 : v > limit ? limit : static_cast<int64_t>(v);
  };
  for (int64_t oy = 0; oy < outHeight; ++oy) {
    const __int128 fy = __int128{startY} + __int128{oy} * step;
    const int64_t iy = clampIndex(fy >> 16, height);
    const uint32_t wy = static_cast<uint32_t>((fy >> 8) & 0xFF);
    for (int64_t ox = 0; ox < outWidth; ++ox) {
      const __int128 fx = __int128{startX} + __int128{ox} * step;
      const int64_t ix = clampIndex(fx >> 16, width);
      // The shift rounds down for negative values too: -21845 gives column -1 with weight 170, so
      // the empty column counts 86/256 and column 0 counts 170/256.
      const uint32_t wx = static_cast<uint32_t>((fx >> 8) & 0xFF);
      const uint32_t top = sample(ix, iy) * (256 - wx) + sample(ix + 1, iy) * wx;
      const uint32_t bottom = sample(ix, iy + 1) * (256 - wx) + sample(ix + 1, iy + 1) * wx;
      // Each pass has weights adding up to 256, so the sum is at most 255 * 65536. That fits 32
      // bits, and the shift returns it to 0 to 255.
      pixels[oy * outWidth + ox] = static_cast<uint8_t>((top * (256 - wy) + bottom * wy) >> 16);
    }
  }
  return 0;
}

}  // namespace MovenaGL
