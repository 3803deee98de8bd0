// The text sprite: one string laid out with a text style and rendered once into an image that
// the sprite draws like any other; the image is rebuilt whenever the text, the face or the
// style changes. The letter boxes of the last layout (relative to the image's top-left) and a
// generation counter are kept for the host, which reports the text on screen from them. Mouse
// events pass through text sprites.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/text/mglx_text_style.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class MGLImage;

class MGLSpriteText : public MGLSprite, public MGLSpriteTextStyle {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteText)

 public:
  MGLSpriteText();
  MGLSpriteText &operator=(const MGLSpriteText &) = delete;
  ~MGLSpriteText() override;

  MGLObject *Duplicate() override;
  // Answers 1 when a write fell short (every field is still attempted).
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  SSystem::SString GetText() override;
  void SetText(const SSystem::SString &text) override;
  void SetTextFont(const wchar_t *face, int32_t size) override;
  const wchar_t *GetSerialClassName() override { return L"RuxalTez4.TextSprite"; }

  // Copies the whole record (its face text is taken as given, not resolved) and re-renders.
  // The sprite keeps its own copies of the face and the prohibition text.
  void SetTextStyle(const TextStyle &style);
  // A copy of the style record; its face points into this sprite and lives as long as it.
  TextStyle GetTextStyle();
  // The style's writable rectangle.
  bool GetTextRectangle(MGLSpriteRect *rect) override;
  // Lays the text out again and installs the new image and letter boxes.
  void UpdateTextImage();

  // What the host reads.
  std::vector<MGLLetterBox> CopyLetterBoxes();
  uint8_t GetVerticalLayout() const { return verticalLayout_.load(std::memory_order_relaxed); }
  uint64_t GetLayoutGeneration() const { return layoutGeneration_.load(std::memory_order_acquire); }
  MGLImage *GetTextImage() const { return textImage_; }
  void GetImageOffset(int32_t offset[2]) const {
    offset[0] = imageOffset_[0];
    offset[1] = imageOffset_[1];
  }

 protected:
  // The copy Duplicate makes: the base sprite's copy with the text; no image yet.
  MGLSpriteText(const MGLSpriteText &source);

 private:
  // The face string's wide form becomes the style's face (under the lock).
  void AdoptFace(const SSystem::SString &face);
  // The prohibition text becomes the style's own copy (null and the default constant stay).
  void AdoptProhibition(const wchar_t *text);
  // Empties the letter boxes, counting a generation when there were any (under the lock).
  void ClearLetterBoxes();

  MGLImage *textImage_ = nullptr;  // owned
  int32_t hasImage_ = 0;
  int32_t imageOffset_[2] = {0, 0};
  SSystem::SString face_;
  std::wstring faceWide_;  // what style_.font.strFace points at
  std::wstring prohibitionWide_;  // what style_.context.strProhibition points at, unless the default
  // What style_'s gradation colours point at: a caller's record lives only as long as the call
  // that hands it over.
  std::vector<uint32_t> gradation_;
  TextStyle style_;
  SSystem::SString text_;
  std::vector<MGLLetterBox> letterBoxes_;
  std::atomic<uint8_t> verticalLayout_{0};
  std::atomic<uint64_t> layoutGeneration_{0};
};

}  // namespace MovenaGL
