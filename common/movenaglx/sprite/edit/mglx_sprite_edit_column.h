// The line-number column of an edit sprite: the column holds the edit as its child, lays the
// two out side by side (numbers on the left) and draws the number of every visible paragraph
// into an image of its own, kept in step by being the edit's listener. The ten digits are
// rendered once per style; a per-line colour tints them through per-channel tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/edit/mglx_sprite_edit.h"
#include "system/font/mgl_font_object.h"

namespace MovenaGL {

class MGLSpriteEditColumn : public MGLSprite, public MGLSpriteEditListener {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteEditColumn)

 public:
  // Saved byte for byte (the face pointer as zeros); the first 16 bytes are a font record.
  struct ColumnStyle {
    int32_t fontStyles = 0;
    int32_t fontSize = 16;
    const wchar_t *face = nullptr;
    int32_t minWidth = 0;
    int32_t leftMargin = 0;
    int32_t rightMargin = 0;
    int32_t reserved = 0;
  };

  // Gives the colour of one paragraph's number (0xAARRGGBB).
  class Listener : public SSystem::SObject {
    BSL_DECLARE_RUNTIME_CLASS(Listener)

   public:
    Listener() = default;
    ~Listener() override = default;
    virtual uint32_t OnDrawLineNumber(MGLSpriteEditColumn *column, MGLSpriteEdit *edit, uint64_t start,
                                      MGLImage *numbers, int32_t y) = 0;
  };

  MGLSpriteEditColumn();
  MGLSpriteEditColumn(const MGLSpriteEditColumn &) = delete;
  MGLSpriteEditColumn &operator=(const MGLSpriteEditColumn &) = delete;
  ~MGLSpriteEditColumn() override;

  MGLObject *Duplicate() override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  void UpdateChildBuffers(int32_t view) override;
  void Render(MGLPaintContextInterface *context, int32_t view) override;

  // The edit listener side.
  void OnTextChanged(MGLSpriteEdit *edit) override;
  void OnSelectionChanged(MGLSpriteEdit *edit) override;
  void OnScrolled(MGLSpriteEdit *edit) override;
  void OnFilterInput(MGLSpriteEdit *edit, SSystem::SString &text) override;

  void SetColumnStyle(const ColumnStyle &style);
  const ColumnStyle &GetColumnStyle() const { return style_; }
  // The size of the whole column, edit included; lays the two out.
  void SetLayoutSize(int32_t width, int32_t height);
  int32_t GetLayoutWidth() const { return layoutWidth_; }
  int32_t GetLayoutHeight() const { return layoutHeight_; }
  void UpdateColumnLayout();
  void RedrawLineNumbers();
  void DrawLineNumber(MGLImage *image, int32_t x, int32_t y, int32_t number, int32_t width, uint32_t colour);

  // Takes the edit as an owned child and becomes its listener (a previous edit is let go).
  void TakeEdit(MGLSpriteEdit *edit);
  MGLSpriteEdit *GetEdit() const { return edit_; }
  void AttachColumnListener(Listener *listener) { columnListener_ = listener; }
  uint64_t GetNumberWidth() const { return numberWidth_; }
  int32_t GetDigitAdvance() const { return digitAdvance_; }
  MGLImage *GetNumberImage() { return &numberImage_; }
  bool NeedsRedraw() const { return needsRedraw_; }

 private:
  struct DigitGlyph {
    MGLGlyphMetrics metrics;
    MGLImage image;
    bool valid = false;
  };

  void LetEditGo();

  MGLSpriteEdit *edit_ = nullptr;
  bool owned_ = false;
  SSystem::SSmartReference<MGLSpriteEditListener> chained_;
  SSystem::SSmartReference<Listener> columnListener_;
  ColumnStyle style_;
  SSystem::SString faceName_;
  int32_t layoutWidth_ = 0;
  int32_t layoutHeight_ = 0;
  int32_t digitAdvance_ = 8;
  DigitGlyph digits_[10];
  MGLImage tintImage_;
  bool needsRedraw_ = false;
  uint64_t shownParagraphs_ = 0;
  uint64_t numberWidth_ = 0;
  MGLImage numberImage_;
};

static_assert(sizeof(MGLSpriteEditColumn::ColumnStyle) == 32);
static_assert(offsetof(MGLSpriteEditColumn::ColumnStyle, face) == 8);
static_assert(offsetof(MGLSpriteEditColumn::ColumnStyle, minWidth) == 16);

}  // namespace MovenaGL
