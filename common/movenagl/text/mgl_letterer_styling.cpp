// Letter styling: body colour or gradation, two borders and a shadow, the merged letters
// image, single decorated characters, drawing through a paint context and the letter boxes.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "common/movenagl/text/mgl_letter_mask_growth.h"
#include "common/movenagl/text/mgl_letterer.h"

namespace MovenaGL {

namespace {

// Decorated letters and merged images stay within these bounds; larger ones are refused and
// the letters keep what they had.
constexpr int64_t kMaxStyledSide = 16384;
// The area limit bites well before both sides reach theirs: at the full width of 16384 a block may
// be 1024 rows high, which is 64 MiB at four bytes a pixel.
constexpr int64_t kMaxStyledPixels = int64_t{1} << 24;

// Answers a cleared ARGB block that the caller must release, or null when the size is refused or
// memory runs out. A zero width or height is allowed.
MGLImageMemory *NewStyledBlock(int64_t width, int64_t height) {
  // The sides are tested before the product, which therefore stays far within 64 bits.
  if (width < 0 || height < 0 || width > kMaxStyledSide || height > kMaxStyledSide ||
      width * height > kMaxStyledPixels) {
    return nullptr;
  }
  MGLImageBufferInfo info{};
  info.format = formatARGB;
  info.depth = 32;
  info.width = static_cast<uint32_t>(width);
  info.height = static_cast<uint32_t>(height);
  info.pitchPixel = 4;
  info.pitchLine = static_cast<int32_t>(4 * width);
  MGLImageMemory *block = MGLImageMemory::Create(info, 0);
  if (block == nullptr) return nullptr;
  // Missing pixels count as failure only if the block has an area; the header alone still has to
  // be released.
  if (block->pixels == nullptr && width * height != 0) {
    MGLImageMemory::Release(block);
    return nullptr;
  }
  if (block->pixels != nullptr) {
    // Rows are stepped by the pitch the block reports, which need not be the one asked for. The
    // blends that build up an image need it to start fully transparent.
    for (int64_t row = 0; row < height; ++row) {
      std::memset(block->pixels + row * block->info.pitchLine, 0, static_cast<size_t>(4 * width));
    }
  }
  return block;
}

void FillStyledBlock(MGLImageMemory *block, uint32_t argb) { mglFillImageBuffer(block, &argb, nullptr); }

// Mixes all four channels, alpha included, with f from 0 to 256 as the share of c1. Each product
// is cut down separately: 0 and 255 at f = 128 give 127, while f = 0 gives c0 exactly.
uint32_t MixStyleStops(uint32_t c0, uint32_t c1, uint32_t f) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t a = (c0 >> shift) & 0xFF, b = (c1 >> shift) & 0xFF;
    const uint32_t v = std::min<uint32_t>(((a * (256 - f)) >> 8) + ((b * f) >> 8), 255);
    out |= v << shift;
  }
  return out;
}

}  // namespace

// Swaps a grey coverage image for an ARGB one. Letters already expanded return at the format test,
// so several callers may ask for it; when no block can be had, the letter keeps its grey image.
void MGLLetterer::ExpandLetterImage(MGLLetter *letter) {
  if (letter == nullptr || letter->image == nullptr) return;
  MGLImageMemory *gray = letter->image;
  if ((gray->info.format & formatTypeMask) != formatGray || (gray->info.format & formatFlagAlpha) != 0) return;
  MGLImageMemory *argb = NewStyledBlock(gray->info.width, gray->info.height);
  if (argb == nullptr) return;
  mglConvertImageBuffer(argb, gray, 0, 0, nullptr);
  // The grey image is the source of the conversion, so it can go only now.
  MGLImageMemory::Release(gray);
  letter->image = argb;
}

void MGLLetterer::FillBody(const MGLLetteringDecoration *decoration, MGLImageMemory *image, int32_t,
                           int32_t originY, int32_t, int32_t) {
  const uint32_t count = decoration->gradationCount;
  const uint32_t *stops = decoration->gradationColors;
  // A gradation without stops falls through to the plain body colour.
  if ((decoration->nFlags & MGLLetteringDecoration::flagGradation) != 0 && stops != nullptr && count >= 1) {
    // One stop must leave here: count - 1 is a divisor below and would be zero.
    if (count == 1 || image->info.depth != 32 || image->pixels == nullptr) {
      FillStyledBlock(image, stops[0]);
      return;
    }
    const uint32_t height = image->info.height;
    for (uint32_t r = 0; r < height; ++r) {
      uint32_t index = 0, fraction = 0;
      // With a span the colours depend on the distance from the pen row, not on the image, so
      // letters of different heights share the same bands. With three stops, span 40 and originY
      // 0, row 10 gives t = 128, halfway from stop 0 to 1; row 30 gives 384, halfway from 1 to 2;
      // row 40 wraps to stop 0.
      if (decoration->gradationSpan != 0) {
        const uint32_t t = (static_cast<uint32_t>(originY + static_cast<int32_t>(r)) * (count - 1) * 256u) /
                           decoration->gradationSpan;
        index = (t >> 8) % (count - 1);
        fraction = t & 255;
      } else {
        // Without a span the stops stretch over this image's height. With three stops and 40 rows,
        // row 20 is exactly stop 1, and the last row gives t = 499, just short of stop 2. As r
        // stays below height, index + 1 is a valid stop.
        const uint64_t t = uint64_t{count - 1} * r * 256 / height;
        index = static_cast<uint32_t>(t >> 8);
        fraction = static_cast<uint32_t>(t & 255);
      }
      const uint32_t colour = MixStyleStops(stops[index], stops[std::min(index + 1, count - 1)], fraction);
      auto *row = reinterpret_cast<uint32_t *>(image->pixels + int64_t{r} * image->info.pitchLine);
      std::fill(row, row + image->info.width, colour);
    }
    return;
  }
  FillStyledBlock(image, decoration->rgbaBody);
}

// This and the next two fill the whole block; DecorateLetter then cuts the fill to shape by
// multiplying it with a mask. An override may paint a pattern without knowing the outline.
void MGLLetterer::FillBorder(const MGLLetteringDecoration *decoration, MGLImageMemory *image) {
  FillStyledBlock(image, decoration->rgbaBorder);
}
void MGLLetterer::FillBorder2(const MGLLetteringDecoration *decoration, MGLImageMemory *image) {
  FillStyledBlock(image, decoration->rgbaBorder2);
}
void MGLLetterer::FillShadow(const MGLLetteringDecoration *decoration, MGLImageMemory *image) {
  FillStyledBlock(image, decoration->rgbaShadow);
}

// Replaces the letter's image with a styled one. The old image stays in place until the new one is
// complete, so each early return leaves the letter drawable, at worst expanded but undecorated.
void MGLLetterer::DecorateLetter(const MGLLetteringDecoration *decoration, MGLLetter *letter) {
  if (decoration == nullptr || letter == nullptr || letter->image == nullptr) return;
  ExpandLetterImage(letter);
  MGLImageMemory *glyph = letter->image;
  if (glyph == nullptr || glyph->info.depth != 32) return;
  const uint32_t flags = decoration->nFlags;
  // A white body without effects would change nothing, so the expanded glyph is kept.
  if (flags == 0 && decoration->rgbaBody == 0xFFFFFFFF) return;
  const int64_t w = glyph->info.width, h = glyph->info.height;
  MGLImageMemory *body = NewStyledBlock(w, h);
  if (body == nullptr) return;
  FillBody(decoration, body, letter->originX, letter->originY, letter->advanceX, letter->advanceY);
  // With no effects the image keeps its size, so the glyph itself can be tinted.
  if (flags == 0) {
    mglMultiplierBlendImageBuffer(glyph, body, 0, 0, nullptr);
    MGLImageMemory::Release(body);
    return;
  }
  // Here the colour goes into body and the glyph stays untouched, since the border mask is made
  // from it below.
  mglMultiplierBlendImageBuffer(body, glyph, 0, 0, nullptr);

  const bool shadow = (flags & MGLLetteringDecoration::flagShadow) != 0;
  const bool border = (flags & MGLLetteringDecoration::flagBorder) != 0;
  // The second border counts only together with the first.
  const bool border2 = border && (flags & MGLLetteringDecoration::flagBorder2) != 0;
  // The bounds are inclusive and relative to the glyph. A 20 by 30 glyph with a shadow at (3, 3)
  // and a border of 2 goes from 0..19 to 0..22 to -2..24 across, and down to -2..34: a block of 27
  // by 37 with the glyph at (2, 2).
  int64_t left = 0, top = 0, right = w - 1, bottom = h - 1;
  if (shadow) {
    left = std::min<int64_t>(left, decoration->ptShadowX);
    top = std::min<int64_t>(top, decoration->ptShadowY);
    right = std::max<int64_t>(right, w - 1 + decoration->ptShadowX);
    bottom = std::max<int64_t>(bottom, h - 1 + decoration->ptShadowY);
  }
  // Added after the shadow, so that the shadow of the bordered shape fits too.
  if (border) {
    const int64_t grow = int64_t{decoration->widthBorder} + (border2 ? int64_t{decoration->widthBorder2} : 0);
    left -= grow;
    top -= grow;
    right += grow;
    bottom += grow;
  }
  const int64_t gx = -left, gy = -top;
  MGLImageMemory *out = NewStyledBlock(right - left + 1, bottom - top + 1);
  if (out == nullptr) {
    MGLImageMemory::Release(body);
    return;
  }
  const int32_t glyphX = static_cast<int32_t>(gx), glyphY = static_cast<int32_t>(gy);
  if (border) {
    MGLImageMemory *mask = NewStyledBlock(out->info.width, out->info.height);
    MGLImageMemory *work = NewStyledBlock(out->info.width, out->info.height);
    // If either helper block is refused, the border is left out and the shadow and body are still
    // drawn.
    if (mask != nullptr && work != nullptr) {
      mglAdditionalBlendImageBuffer(mask, glyph, glyphX, glyphY, nullptr);
      mglGrowLetterMask(mask, work, decoration->widthBorder);
      FillBorder(decoration, work);
      mglMultiplierBlendImageBuffer(work, mask, 0, 0, nullptr);
      // Layers are added from the front backwards: border, second border, shadow. This order
      // relies on the call putting new pixels beneath those already in out.
      mglBlendBackImageBuffer(out, work, 0, 0, nullptr);
      if (border2) {
        // The work block still holds the first border's colours and must be emptied before it
        // serves again. The mask is already grown, so widths 2 and 3 reach 5 pixels out, matching
        // the sum used for the bounds.
        FillStyledBlock(work, 0);
        mglGrowLetterMask(mask, work, decoration->widthBorder2);
        FillBorder2(decoration, work);
        mglMultiplierBlendImageBuffer(work, mask, 0, 0, nullptr);
        mglBlendBackImageBuffer(out, work, 0, 0, nullptr);
      }
    }
    MGLImageMemory::Release(mask);
    MGLImageMemory::Release(work);
  }
  if (shadow) {
    MGLImageMemory *shade = NewStyledBlock(out->info.width, out->info.height);
    if (shade != nullptr) {
      FillShadow(decoration, shade);
      // With a border, out already holds the full outline for the shadow to follow. Without one it
      // is still empty, so the shape is taken from the body, moved to the glyph's place.
      if (border) {
        mglMultiplierBlendImageBuffer(shade, out, 0, 0, nullptr);
      } else {
        MGLImageMemory *silhouette = NewStyledBlock(out->info.width, out->info.height);
        if (silhouette != nullptr) {
          mglCopyImageBuffer(silhouette, body, glyphX, glyphY, nullptr);
          mglMultiplierBlendImageBuffer(shade, silhouette, 0, 0, nullptr);
          MGLImageMemory::Release(silhouette);
        }
      }
      mglBlendBackImageBuffer(out, shade, decoration->ptShadowX, decoration->ptShadowY, nullptr);
      MGLImageMemory::Release(shade);
    }
  }
  // The body comes last so that it lies over the borders and the shadow.
  mglBlendImageBuffer(out, body, glyphX, glyphY, nullptr);
  MGLImageMemory::Release(body);
  MGLImageMemory::Release(glyph);
  letter->image = out;
}

// A negative count means up to the end, and a count that is too large is cut: with 10 letters,
// first 7 and count 5, three are decorated. A start outside the letters does nothing and still
// answers 0.
int32_t MGLLetterer::DecorateLetters(const MGLLetteringDecoration *decoration, int64_t first, int64_t count) {
  const int64_t total = GetLetterCount();
  if (first < 0 || first >= total) return 0;
  if (count < 0 || count > total - first) count = total - first;
  for (int64_t i = first; i < first + count; ++i) {
    if (letters_[static_cast<size_t>(i)].image != nullptr) DecorateLetter(decoration, &letters_[static_cast<size_t>(i)]);
  }
  return 0;
}

// Merges the letters into a single one. It answers 1 in two different cases: with no image to
// merge the letters are dropped, while a refused block leaves them as they were.
int32_t MGLLetterer::CreateLettersImage() {
  bool any = false;
  int64_t left = 0, top = 0, right = 0, bottom = 0, endX = 0, endY = 0, penX = 0, penY = 0;
  for (const MGLLetter &letter : letters_) {
    if (letter.image == nullptr) continue;
    const int64_t x0 = int64_t{letter.x} + letter.originX, y0 = int64_t{letter.y} + letter.originY;
    const int64_t x1 = x0 + letter.image->info.width - 1, y1 = y0 + letter.image->info.height - 1;
    const int64_t ax = int64_t{letter.x} + letter.advanceX - 1, ay = int64_t{letter.y} + letter.advanceY - 1;
    // The first image sets the bounds; starting from the zeros would stretch the box to the
    // origin.
    if (!any) {
      left = x0, top = y0, right = x1, bottom = y1, endX = ax, endY = ay, penX = letter.x, penY = letter.y;
      any = true;
      continue;
    }
    left = std::min(left, x0), top = std::min(top, y0), right = std::max(right, x1), bottom = std::max(bottom, y1);
    endX = std::max(endX, ax), endY = std::max(endY, ay);
    penX = std::min<int64_t>(penX, letter.x), penY = std::min<int64_t>(penY, letter.y);
  }
  if (!any) {
    SetLength(0);
    return 1;
  }
  // Obtained before any letter is touched, so that a refusal changes nothing.
  MGLImageMemory *merged = NewStyledBlock(right - left + 1, bottom - top + 1);
  if (merged == nullptr) return 1;
  for (MGLLetter &letter : letters_) {
    if (letter.image == nullptr) continue;
    ExpandLetterImage(&letter);
    mglBlendImageBuffer(merged, letter.image, static_cast<int32_t>(int64_t{letter.x} + letter.originX - left),
                        static_cast<int32_t>(int64_t{letter.y} + letter.originY - top), nullptr);
  }
  // The old letters may go only after their pixels have been blended in. The merged letter has no
  // code, so GetLetterBoxes skips it; boxes have to be fetched before merging.
  SetLength(0);
  MGLLetter one{};
  one.image = merged;
  one.x = static_cast<int32_t>(penX);
  one.y = static_cast<int32_t>(penY);
  // Origin and advance count from the smallest pen position. Letters at x 10 and 30, each with
  // originX 1, width 18 and advance 20, give a 38 pixel image with x 10, originX 1 and advanceX
  // 40.
  one.originX = static_cast<int32_t>(std::clamp<int64_t>(left - penX, INT32_MIN, INT32_MAX));
  one.originY = static_cast<int32_t>(std::clamp<int64_t>(top - penY, INT32_MIN, INT32_MAX));
  one.advanceX = static_cast<int32_t>(std::clamp<int64_t>(endX - penX + 1, INT32_MIN, INT32_MAX));
  one.advanceY = static_cast<int32_t>(std::clamp<int64_t>(endY - penY + 1, INT32_MIN, INT32_MAX));
  letters_.push_back(one);
  return 0;
}

// Works on a temporary letter and leaves letters_ alone, though it does use scratch_. The metrics
// are delivered even without an image, and the answer is 0 even if the target buffer cannot be
// created or locked.
int32_t MGLLetterer::CreateLetterImage(MGLImageObject *image, int32_t *origin, int32_t *advanceX,
                                       MGLFontObject *font, const MGLLetteringDecoration *decoration,
                                       uint32_t code) {
  MGLLetter letter{};
  MakeLetter(font, &letter, &scratch_, code);
  if (decoration != nullptr) DecorateLetter(decoration, &letter);
  if (origin != nullptr) {
    origin[0] = letter.originX;
    origin[1] = letter.originY;
  }
  if (advanceX != nullptr) *advanceX = letter.advanceX;
  if (letter.image != nullptr && image != nullptr) {
    MGLImageBufferInfo info = letter.image->info;
    if (image->CreateBuffer(&info, 0, 1, 0) == 0) {
      MGLImageBufferInfo locked{};
      if (void *pixels = image->LockBuffer(&locked, lockReadWrite, nullptr)) {
        // Only a view of the locked pixels, so the copy has to happen before UnlockBuffer.
        MGLImageMemory target = mglMakeImageBuffer(locked, pixels, nullptr);
        mglCopyImageBuffer(&target, letter.image, 0, 0, nullptr);
        image->UnlockBuffer(lockReadWrite);
      }
    }
  }
  // The temporary letter is in no list, so its image must be released here.
  MGLImageMemory::Release(letter.image);
  return 0;
}

// Styles a copy and leaves the stored letter as it is. The caller owns out->image and must release
// it. It may be null although the answer is 0, when the letter has no image or the copy could not
// be made.
int32_t MGLLetterer::GetDecoratedLetter(MGLLetter *out, const MGLLetteringDecoration *decoration, uint32_t index) {
  if (index >= letters_.size()) return 1;
  *out = letters_[index];
  if (out->image != nullptr) {
    // The struct copy shares the stored image's pointer; decorating without this copy would
    // release the stored letter's own pixels.
    MGLImageMemory *copy = MGLImageMemory::Create(out->image->info, 0);
    if (copy != nullptr) mglCopyImageBuffer(copy, out->image, 0, 0, nullptr);
    out->image = copy;
    if (copy != nullptr) DecorateLetter(decoration, out);
  }
  return 0;
}

int32_t MGLLetterer::DrawToContext(MGLPaintContextInterface *context, int32_t dx, int32_t dy) {
  if (context == nullptr) return 0;
  for (uint32_t i = 0; i < letters_.size(); ++i) {
    MGLLetter &letter = letters_[i];
    if (letter.image == nullptr) continue;
    MGLImageObject *held = images_.GetAt(i);
    auto *smart = held != nullptr ? BSLCast<MGLSmartImage>(static_cast<BSLObject *>(held)) : nullptr;
    // The wrapper kept at the letter's index is used again only while it wraps the same memory.
    // Decorating swaps the image, so the next draw makes a new wrapper.
    if (smart == nullptr || smart->GetImageMemory() != letter.image) {
      // The letter keeps its own reference, so the wrapper needs another one.
      MGLImageMemory::AddReference(letter.image);
      smart = new MGLSmartImage(letter.image, true);
      images_.SetAt(i, smart);
    }
    MGLPaintParam param{};
    param.ptPaintX = static_cast<int32_t>(int64_t{letter.x} + letter.originX + dx);
    param.ptPaintY = static_cast<int32_t>(int64_t{letter.y} + letter.originY + dy);
    context->DrawImage(&param, smart, nullptr);
  }
  return 0;
}

// Appends to boxes without clearing it. The order is that of letters_, which is the visual order
// for lines that were reordered.
void MGLLetterer::GetLetterBoxes(std::vector<MGLLetterBox> *boxes, float dx, float dy) const {
  if (boxes == nullptr) return;
  uint8_t flags = 0;
  for (const MGLLetter &letter : letters_) {
    const uint32_t c = letter.sourceCode != 0 ? letter.sourceCode : letter.code;
    // An alef absorbed by a ligature has both codes 0 and gets no box; it appears as second_code
    // of its lam.
    if (c == 0) continue;
    if (c == 9 || c == 0x20 || c == 0x3000) {
      // A line break outranks blanks: after blank, break, blank, the next box gets 2. Separators
      // after the last visible letter are not reported.
      if (flags != 2) flags = 1;
      continue;
    }
    if (c == 10 || c == 13) {
      flags = 2;
      continue;
    }
    if (letter.image == nullptr) continue;
    // The advance decides the box, and the image size stands in where there is none, as for the
    // height of a letter that advances only sideways.
    const float width = letter.advanceX > 0 ? static_cast<float>(letter.advanceX)
                                            : static_cast<float>(letter.image->info.width);
    const float height = letter.advanceY > 0 ? static_cast<float>(letter.advanceY)
                                             : static_cast<float>(letter.image->info.height);
    // A letter skipped here or for want of an image leaves the pending separator to the next one.
    if (!(width > 0.0f) || !(height > 0.0f)) continue;
    MGLLetterBox box;
    box.code = c;
    box.second_code = letter.joinedCode;
    // The box starts at the pen position, not at the image's origin.
    box.x = static_cast<float>(letter.x) + dx;
    box.y = static_cast<float>(letter.y) + static_cast<float>(letter.baselineShift) + dy;
    box.width = width;
    box.height = height;
    box.separator = flags;
    boxes->push_back(box);
    flags = 0;
  }
}

}  // namespace MovenaGL
