// The letterer: lays a UTF-32 string out into positioned letters (8-bit coverage images from a
// font), breaking lines inside a writable rectangle, shaping and reordering right-to-left lines
// and aligning each line; then colours, borders, shadows and merges the letters and draws them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bsl_object.h"
#include "common/movenagl/image/mgl_image_list.h"

namespace SSystem {
class SFileInterface;
}

namespace MovenaGL {

class MGLFontObject;
class MGLImageObject;
class MGLPaintContextInterface;
struct MGLImageMemory;

// One letter after layout.
struct MGLLetter {
  MGLImageMemory *image;  // 8-bit grey coverage, 32-bit ARGB after decoration; null for none
  int32_t x, y;           // pen position
  int32_t originX, originY;
  int32_t advanceX, advanceY;
  uint32_t code;          // shown, after shaping and mirroring
  int32_t baselineShift;
  uint32_t sourceCode;    // as laid out; 0 for a letter absorbed by a ligature
  uint32_t joinedCode;    // the absorbed alef of a lam-alef ligature, else 0
};

struct MGLLetteringRect {
  int32_t left, top, right, bottom;  // inclusive
};

// Layout parameters and the pen, carried between LayoutText calls.
struct MGLLetteringContext {
  int32_t penX = 0, penY = 0;
  MGLLetteringRect rectWritable{};
  uint16_t typeAlignment = 0;  // 0 left, 1 right, 2 centre, 3 justified
  uint16_t flagVertical = 0;   // bit 0: vertical writing
  int32_t pitchChar = 0;
  int32_t offsetChar = 0;
  int32_t scalePitch = 0x10000;
  int32_t spaceAfterWide = 0;
  int32_t spaceBeforeWide = 0;
  int32_t pitchTab = 0;
  int32_t pitchLine = 0;
  int32_t widthIndent = 0;
  int32_t minHyphening = 7;
  uint32_t maxProhibition = 3;
  const wchar_t *strProhibition = nullptr;
};

// The scripts' default list of characters that must not begin a line.
extern const wchar_t kDefaultLineStartProhibition[];

// Where vertical writing starts: its first column stands against the writable rectangle's
// right edge, as wide as the line pitch or, without one, the font's size; the later columns
// go left from it.
int32_t mglVerticalFirstColumnX(const MGLLetteringContext &context, int32_t fontSize);

// How letters look.
struct MGLLetteringDecoration {
  enum : uint32_t { flagShadow = 1, flagBorder = 2, flagBorder2 = 4, flagGradation = 8 };
  uint32_t nFlags = 0;
  uint32_t rgbaBody = 0xFFFFFFFF;
  uint32_t widthBorder = 0;
  uint32_t rgbaBorder = 0;
  uint32_t rgbaShadow = 0;
  int32_t ptShadowX = 0, ptShadowY = 0;
  uint32_t widthBorder2 = 0;
  uint32_t rgbaBorder2 = 0;
  const uint32_t *gradationColors = nullptr;
  uint32_t gradationCount = 0;
  uint32_t gradationSpan = 0;
};

// One visible letter for hit testing and per-character effects.
struct MGLLetterBox {
  uint32_t code = 0;         // source code, or the code when that is 0
  uint32_t second_code = 0;  // joined code
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  uint8_t separator = 0;     // 1 blank before, 2 line break before
};
static_assert(sizeof(MGLLetterBox) == 28);
static_assert(offsetof(MGLLetterBox, x) == 8 && offsetof(MGLLetterBox, separator) == 24);

class MGLLetterer : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLLetterer)

 public:
  static constexpr size_t kSavedContextBytes = 72;

  MGLLetterer() = default;
  ~MGLLetterer() override;
  MGLLetterer(const MGLLetterer &) = delete;
  MGLLetterer &operator=(const MGLLetterer &) = delete;

  // Appends and lays out the text; answers how many characters were kept.
  virtual uint32_t LayoutText(MGLFontObject *font, MGLLetteringContext *context, const wchar_t *text);
  virtual int32_t DecorateLetters(const MGLLetteringDecoration *decoration, int64_t first, int64_t count);
  virtual int32_t CreateLettersImage();
  virtual void SetLength(uint32_t count);
  virtual int32_t CreateLetterImage(MGLImageObject *image, int32_t *origin, int32_t *advanceX,
                                    MGLFontObject *font, const MGLLetteringDecoration *decoration,
                                    uint32_t code);
  virtual void MakeLetter(MGLFontObject *font, MGLLetter *letter, std::vector<uint8_t> *scratch,
                          uint32_t code);
  virtual void PlaceLine(MGLLetteringContext *context, uint32_t mode, uint32_t first, uint32_t count);
  virtual void DecorateLetter(const MGLLetteringDecoration *decoration, MGLLetter *letter);
  virtual void ExpandLetterImage(MGLLetter *letter);
  virtual void FillBody(const MGLLetteringDecoration *decoration, MGLImageMemory *image, int32_t originX,
                        int32_t originY, int32_t advanceX, int32_t advanceY);
  virtual void FillBorder(const MGLLetteringDecoration *decoration, MGLImageMemory *image);
  virtual void FillBorder2(const MGLLetteringDecoration *decoration, MGLImageMemory *image);
  virtual void FillShadow(const MGLLetteringDecoration *decoration, MGLImageMemory *image);

  // Shapes and reorders the letters [first, first + count) of the running layout; true when the
  // line's paragraph direction is right-to-left.
  bool ShapeAndReorderLine(uint32_t first, uint32_t count);
  static uint32_t GetArabicJoiningType(uint32_t code);

  int32_t GetDecoratedLetter(MGLLetter *out, const MGLLetteringDecoration *decoration, uint32_t index);
  int32_t DrawToContext(MGLPaintContextInterface *context, int32_t dx, int32_t dy);
  void GetLetterBoxes(std::vector<MGLLetterBox> *boxes, float dx, float dy) const;

  // The 72-byte saved form; 0 done, 1 a short transfer (a short read changes nothing).
  static int32_t WriteLetteringContext(const MGLLetteringContext *context, SSystem::SFileInterface *stream);
  static int32_t ReadLetteringContext(MGLLetteringContext *context, SSystem::SFileInterface *stream);

  uint32_t GetLetterCount() const { return static_cast<uint32_t>(letters_.size()); }
  MGLLetter *GetLetter(uint32_t index) { return index < letters_.size() ? &letters_[index] : nullptr; }
  const MGLLetter *GetLetter(uint32_t index) const {
    return index < letters_.size() ? &letters_[index] : nullptr;
  }

 private:
  // The font, context and scratch of the LayoutText call that is running.
  MGLFontObject *layoutFont_ = nullptr;
  const MGLLetteringContext *layoutContext_ = nullptr;
  std::vector<uint8_t> scratch_;
  std::vector<MGLLetter> letters_;
  MGLImageList images_;
};

}  // namespace MovenaGL
