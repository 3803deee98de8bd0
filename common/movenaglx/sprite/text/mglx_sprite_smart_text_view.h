// The smart text view: a long text in the message markup shown inside a fixed visible area
// that the user scrolls with an attached scroll bar, a form's track bar, a drag or the wheel.
// The text is split into paragraphs; each is laid out by a message sprite of its own, kept
// as a child only while the paragraph can be seen. Paragraph heights are remembered once
// measured, so the content height grows as the user scrolls down.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_track_bar.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_scroll_listener.h"
#include "system/object/s_smart_reference.h"
#include "system/string/s_string.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

class MGLSkinManager;

class MGLSpriteSmartTextView : public MGLSprite, public MGLSpriteScrollListener {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteSmartTextView)

 public:
  struct Paragraph {
    std::unique_ptr<MGLSpriteMessage> child;  // a child of the view while it exists
    SSystem::SXMLDocument nodes;              // copies of the paragraph's markup nodes
    int32_t top = -1;
    int32_t height = -1;
    bool IsMeasured() const { return height >= 0; }
  };

  MGLSpriteSmartTextView();
  ~MGLSpriteSmartTextView() override;
  MGLSpriteSmartTextView &operator=(const MGLSpriteSmartTextView &) = delete;

  // 0, or the failure of the buffer's creation (the view then has no size).
  int32_t SetViewSize(uint32_t width, uint32_t height, bool buffered);
  void SetMessageStyle(const MGLSpriteMessage::MessageStyle &style);
  void SetSkin(MGLSkinManager *skin);
  MGLSkinManager *GetSkin() const;
  // A form's track bar (the forms set it from their "track_bar" attribute, then call
  // UpdateScrollBars).
  void SetTrackBar(MGLBasicForm::TrackBar *trackBar);
  void UpdateScrollBars();
  void ParseParagraphs();
  void LayoutParagraphs();
  int32_t GetContentHeight();

  // Sprite slots.
  MGLObject *Duplicate() override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  bool GetRectangle(MGLSpriteRect *rect) override;
  SSystem::SString GetText() override;
  void SetText(const SSystem::SString &text) override;
  void SetTextFont(const wchar_t *fontName, int32_t size) override;
  int32_t GetScrollPos(int32_t direction) override;
  void SetScrollPos(int32_t position, int32_t direction) override;
  int32_t GetScrollRange(int32_t direction) override;
  void AttachScrollBar(MGLSprite *scrollBar) override;
  void DetachScrollBar(MGLSprite *scrollBar) override;
  bool OnMouseMove(double x, double y, uint64_t flags) override;
  void OnMouseLeave(uint64_t flags) override;
  bool OnMouseWheel(double x, double y, int32_t delta, uint64_t flags) override;
  bool OnLButtonDown(double x, double y, uint64_t flags) override;
  bool OnLButtonUp(double x, double y, uint64_t flags) override;
  bool OnScroll(MGLSprite *scrollBar, int32_t code) override;

  // Field access for the builders and tests.
  uint32_t GetParagraphCount() const { return static_cast<uint32_t>(paragraphs_.size()); }
  const Paragraph *GetParagraph(uint32_t index) const {
    return index < paragraphs_.size() ? paragraphs_[index].get() : nullptr;
  }
  const MGLSpriteMessage::MessageStyle &GetStyle() const { return style_; }
  uint32_t GetViewWidth() const { return viewWidth_; }
  uint32_t GetViewHeight() const { return viewHeight_; }
  bool IsDragging() const { return dragging_ != 0; }

 private:
  // The base sprite's copy without the paragraph children (the copy builds its own).
  MGLSpriteSmartTextView(const MGLSpriteSmartTextView &source);
  bool IsParagraphChild(const MGLSprite *sprite) const;
  void RepointStrings();
  // One line of the content estimate and the measure: pitchLine when 1 or more, else the size.
  int64_t LineStep() const;
  void BuildChild(Paragraph &paragraph, int64_t top);
  void DropChild(Paragraph &paragraph);
  void ClearParagraphs();
  void ClampScroll();

  SSystem::SString face_;
  SSystem::SString rubyFace_;
  SSystem::SString prohibition_;
  MGLSpriteMessage::MessageStyle style_;
  SSystem::SSmartReference<MGLSkinManager> skin_;
  uint32_t viewWidth_ = 0, viewHeight_ = 0;
  int32_t scrollX_ = 0, scrollY_ = 0;
  SSystem::SString markup_;
  std::vector<std::unique_ptr<Paragraph>> paragraphs_;
  SSystem::SSmartReference<MGLSprite> scrollBar_;
  SSystem::SSmartReference<MGLBasicForm::TrackBar> trackBar_;
  uint8_t dragging_ = 0;
  double lastPointer_[2] = {0, 0};
};

}  // namespace MovenaGL
