/*
 * Shows long markup in a scrolling view, split into paragraphs that each have a message sprite
 * only while they are needed. ParseParagraphs cuts markup_ into paragraphs; LayoutParagraphs then
 * walks down from the top, measuring and building as far as the lower edge of the view and
 * dropping the sprites outside it. A change of text, style or font runs both, scrolling only the
 * second. Measured tops and heights outlive the sprites, so a paragraph scrolled back in returns
 * to its old place. Saves hold the markup, and loading builds the paragraphs again.
 */
#include "common/movenaglx/sprite/text/mglx_sprite_smart_text_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/object/mgl_object.h"
#include "common/movenagl/text/mgl_letterer.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"
#include "common/movenaglx/sprite/message/mglx_message_stream.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string_map.h"
#include "system/string/s_string_parser.h"

namespace MovenaGL {

namespace {

// The class has two bases; the cast names MGLSprite as the one through which the object is handed
// out.
BSLObject *CreatePlainSmartTextView() { return static_cast<MGLSprite *>(new MGLSpriteSmartTextView()); }

// Registered so that a saved screen holding a view loads again.
const MGLClassRegistration kSmartTextViewRegistration(MGLSpriteSmartTextView::kClassRecord);

constexpr const char *kSmartViewLockSource = "common/movenaglx/sprite/mglx_sprite_message";

// Holds the sprite's lock for a block and gives back only a lock it really got. Methods that hold
// it call others that take it again, as UpdateScrollBars does with GetContentHeight, so the lock
// must allow nesting on one thread.
class SmartViewLock {
 public:
  SmartViewLock(MGLSprite *sprite, int32_t line) : sprite_(sprite) {
    locked_ = sprite_->LockAt(kSmartViewLockSource, line, -1) == 0;
  }
  ~SmartViewLock() {
    if (locked_) sprite_->Unlock();
  }
  SmartViewLock(const SmartViewLock &) = delete;
  SmartViewLock &operator=(const SmartViewLock &) = delete;

 private:
  MGLSprite *sprite_;
  bool locked_ = false;
};

// Positions are added up in 64 bits and held at the 32-bit ends instead of wrapping: 2147483647 +
// 10 stays 2147483647.
int32_t SmartViewSaturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

SSystem::SString SmartViewText(const wchar_t *text) {
  return text != nullptr ? SSystem::SString(text) : SSystem::SString(L"");
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteSmartTextView, "MovenaGL::MGLSpriteSmartTextView", CreatePlainSmartTextView,
                              MGLSprite, MGLSpriteScrollListener)

MGLSpriteSmartTextView::MGLSpriteSmartTextView() {
  face_ = SSystem::SString(MGLSpriteTextStyle::kStandardFont);
  prohibition_ = SSystem::SString(kDefaultLineStartProhibition);
  rubyFace_ = SSystem::SString(L"");
  RepointStrings();
  // Until a style or font is set, the ruby font has no face of its own, which null tells apart
  // from an empty name.
  style_.fontRuby.strFace = nullptr;
}

MGLSpriteSmartTextView::~MGLSpriteSmartTextView() {
  if (MGLSprite *parent = GetParent()) {
    if (Lock(100) == 0) {
      parent->DetachChild(this);
      Unlock();
    }
  }
  if (viewWidth_ != 0 && viewHeight_ != 0 && GetBuffer() != nullptr) ReleaseBuffer();
  // The paragraph sprites are also children of this one, so they are detached before they are
  // freed.
  ClearParagraphs();
}

// The style holds bare pointers into these three strings. Call this after every assignment to one
// of them or to style_, or the pointers are left on old text.
void MGLSpriteSmartTextView::RepointStrings() {
  style_.font.strFace = face_.GetWideCharArray();
  style_.fontRuby.strFace = rubyFace_.GetWideCharArray();
  style_.context.strProhibition = prohibition_.GetWideCharArray();
}

// The height of one line: the line pitch, or the font size when the pitch is below 1.
int64_t MGLSpriteSmartTextView::LineStep() const {
  return style_.context.pitchLine >= 1 ? int64_t{style_.context.pitchLine} : int64_t{style_.font.nSize};
}

// Replaces any earlier size and buffer. On failure the view is left with no size, because the old
// one is already gone. The size in bytes is worked out in 64 bits: 65536 x 65536 x 4 would wrap to
// 0 in 32.
int32_t MGLSpriteSmartTextView::SetViewSize(uint32_t width, uint32_t height, bool buffered) {
  if (viewWidth_ != 0 && viewHeight_ != 0) {
    if (GetBuffer() != nullptr) ReleaseBuffer();
    viewWidth_ = viewHeight_ = 0;
  }
  if (buffered) {
    // Sizes come from saves and style documents: a buffer past what a saved sprite buffer may
    // hold is refused before anything is allocated.
    if (uint64_t{width} * height * 4 > mglxGetSpriteBufferLoadLimit()) return 3;
    if (const int32_t result = CreateBuffer(width, height, formatARGB, 32, 0, false, false, 0)) {
      ReleaseBuffer();
      return result;
    }
  }
  viewWidth_ = width;
  viewHeight_ = height;
  return 0;
}

void MGLSpriteSmartTextView::SetMessageStyle(const MGLSpriteMessage::MessageStyle &style) {
  SmartViewLock hold(this, __LINE__);
  // The view's appearance action is its own and survives a change of style.
  const MGLSpriteMessage::ViewActionStyle action = style_.viewAction;
  // The names are copied before anything is overwritten, since the pointers in the given style may
  // lead into this view's own strings.
  SSystem::SString face = SmartViewText(style.font.strFace);
  // A style without a ruby face uses the text face for ruby.
  SSystem::SString rubyFace = SmartViewText(style.fontRuby.strFace != nullptr ? style.fontRuby.strFace : style.font.strFace);
  SSystem::SString prohibition = SmartViewText(style.context.strProhibition);
  style_ = style;
  style_.viewAction = action;
  face_ = face;
  rubyFace_ = rubyFace;
  prohibition_ = prohibition;
  RepointStrings();
  // Ruby without a size gets two fifths of the text size, rounded down: 24 gives 9.
  if (style_.fontRuby.nSize == 0) style_.fontRuby.nSize = (2u * style_.font.nSize) / 5u;
  // The paragraphs are made anew because the old heights were measured in the old style.
  ParseParagraphs();
  LayoutParagraphs();
}

// Paragraphs already built keep the skin they were given, so set the skin before the style and
// text, as the "smart_text" item does.
void MGLSpriteSmartTextView::SetSkin(MGLSkinManager *skin) {
  SmartViewLock hold(this, __LINE__);
  if (skin_.Get() != skin) skin_ = skin;
}

MGLSkinManager *MGLSpriteSmartTextView::GetSkin() const { return skin_.Get(); }

// Only stores the bar; its range and value follow with the next UpdateScrollBars.
void MGLSpriteSmartTextView::SetTrackBar(MGLBasicForm::TrackBar *trackBar) {
  if (trackBar_.Get() != trackBar) trackBar_ = trackBar;
}

SSystem::SString MGLSpriteSmartTextView::GetText() {
  SmartViewLock hold(this, __LINE__);
  return markup_;
}

// The scroll position stays as it is; only the paragraphs are replaced.
void MGLSpriteSmartTextView::SetText(const SSystem::SString &text) {
  SmartViewLock hold(this, __LINE__);
  SSystem::SString copy = text;
  // markup_ is never left null, so GetText returns at least an empty string.
  markup_ = copy.IsNull() ? SSystem::SString(L"") : copy;
  ParseParagraphs();
  LayoutParagraphs();
}

void MGLSpriteSmartTextView::SetTextFont(const wchar_t *fontName, int32_t) {
  SmartViewLock hold(this, __LINE__);
  face_ = SmartViewText(fontName);
  // This may change the name held in face_, so the ruby face is copied and the pointers are
  // renewed only afterwards.
  MGLSpriteTextStyle::ResolveFontFace(face_);
  rubyFace_ = face_;
  RepointStrings();
  ParseParagraphs();
  LayoutParagraphs();
}

// ---- paragraphs ----

void MGLSpriteSmartTextView::DropChild(Paragraph &paragraph) {
  if (paragraph.child == nullptr) return;
  // Detached first, so that the child list never holds a freed sprite. The paragraph's top and
  // height are left for LayoutParagraphs.
  DetachChild(paragraph.child.get());
  paragraph.child.reset();
}

void MGLSpriteSmartTextView::ClearParagraphs() {
  for (auto &paragraph : paragraphs_) {
    if (paragraph != nullptr) DropChild(*paragraph);
  }
  paragraphs_.clear();
}

// Cuts the markup after each line feed and each top-level "br", and the separator stays with the
// paragraph it ends: "a", line feed, "b<br/>c" gives three paragraphs. Heights are not known until
// LayoutParagraphs runs.
void MGLSpriteSmartTextView::ParseParagraphs() {
  ClearParagraphs();
  SSystem::SXMLDocument document;
  SSystem::SStringParser parser(markup_);
  SSystem::SStringMap entities;
  SSystem::SParserErrorInterface ignore;
  document.ParseElement(parser, entities, &ignore);
  // There is at least one paragraph even for empty markup, and append relies on that when it takes
  // the last one.
  paragraphs_.push_back(std::make_unique<Paragraph>());
  auto append = [this](SSystem::SXMLDocument *node) {
    // A node that could not be added has no owner, so it is deleted here.
    if (paragraphs_.back()->nodes.children.Add(node) < 0) delete node;
  };
  for (uint32_t i = 0; i < document.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *node = document.GetChildAt(i);
    if (node == nullptr) continue;
    if (node->type != SSystem::SXMLDocument::xmlText) {
      auto *copy = new SSystem::SXMLDocument;
      // The parsed document ends with this method, so each paragraph needs copies of its nodes.
      copy->CopyFrom(*node);
      append(copy);
      // Only a "br" at the top level starts a paragraph; one inside another element stays part of
      // that element.
      if (SSystem::IsXmlTag(node, L"br")) paragraphs_.push_back(std::make_unique<Paragraph>());
      continue;
    }
    const char16_t *units = node->contents.GetText();
    const uint32_t n = node->contents.GetLength();
    uint32_t start = 0;
    for (uint32_t k = 0; k < n; ++k) {
      if (units[k] != u'\n') continue;
      auto *piece = new SSystem::SXMLDocument;
      piece->type = SSystem::SXMLDocument::xmlText;
      // The + 1 takes the line feed into the piece.
      piece->contents.AssignUTF16(units + start, k + 1 - start);
      append(piece);
      paragraphs_.push_back(std::make_unique<Paragraph>());
      start = k + 1;
    }
    // What follows the last line feed. Text that ends in one has nothing left here, and the
    // paragraph after it starts empty.
    if (start < n) {
      auto *rest = new SSystem::SXMLDocument;
      rest->type = SSystem::SXMLDocument::xmlText;
      rest->contents.AssignUTF16(units + start, n - start);
      append(rest);
    }
  }
  PostUpdate(nullptr);
}

// Lays the paragraph out in a new message sprite, takes its height from it and records the given
// top. Also used to bring back a paragraph whose sprite was dropped.
void MGLSpriteSmartTextView::BuildChild(Paragraph &paragraph, int64_t top) {
  auto message = std::make_unique<MGLSpriteMessage>();
  // The view's text style, ruby font and link looks; the appearance action stays the default.
  MGLSpriteMessage::MessageStyle messageStyle;
  messageStyle.boxAlign = style_.boxAlign;
  messageStyle.font = style_.font;
  messageStyle.context = style_.context;
  messageStyle.decoration = style_.decoration;
  messageStyle.fontRuby = style_.fontRuby;
  for (int i = 0; i < 3; ++i) messageStyle.decoLink[i] = style_.decoLink[i];
  message->SetMessageStyle(messageStyle);
  // The skin goes in before the elements, whose markup may name its styles and images.
  message->AttachSkin(skin_.Get());
  message->AddMessageElement(&paragraph.nodes);
  message->FlushMessage();
  int32_t next[2] = {0, 0};
  message->GetNextMessagePoint(next);
  int64_t height = next[1];
  // A next point to the right of the left edge means that the last line is still open and not yet
  // in the height. With a left of 0 and a step of 24, a next point of (120, 48) gives 72, while
  // (0, 48) gives 48.
  if (next[0] > style_.context.rectWritable.left) height += LineStep();
  paragraph.top = SmartViewSaturate(top);
  paragraph.height = SmartViewSaturate(std::max<int64_t>(height, 0));
  // Added without ownership: the paragraph's unique_ptr keeps the sprite and frees it.
  AddChild(message.get());
  paragraph.child = std::move(message);
}

// Call after any change to the scroll position or view height. With a height of 200, no scrolling
// and paragraphs of 120 each, the first two end at 120 and 240, so the third is neither built nor
// measured.
void MGLSpriteSmartTextView::LayoutParagraphs() {
  int64_t y = 0;
  bool below = false;
  for (auto &entry : paragraphs_) {
    if (entry == nullptr) continue;
    Paragraph &paragraph = *entry;
    if (below) {
      DropChild(paragraph);
      continue;
    }
    if (!paragraph.IsMeasured()) {
      // A new paragraph is measured even when it lies above the view, because its height decides
      // where the next one starts.
      BuildChild(paragraph, y);
    } else if (paragraph.child == nullptr && int64_t{paragraph.top} + paragraph.height > scrollY_) {
      // Measured earlier and back in sight: it is built again at the top it had.
      BuildChild(paragraph, paragraph.top);
    }
    const int64_t bottom = int64_t{paragraph.top} + paragraph.height;
    if (paragraph.child != nullptr) {
      // A paragraph that ends exactly at the scroll position has no visible row: with top 100,
      // height 40 and scrollY_ 140 it is dropped.
      if (bottom > scrollY_) {
        paragraph.child->SetPosition(-static_cast<double>(scrollX_), static_cast<double>(paragraph.top - int64_t{scrollY_}));
      } else {
        DropChild(paragraph);
      }
    }
    // Also passed on by paragraphs without a sprite, so the tops below them stay right.
    y = bottom;
    if (bottom - scrollY_ >= int64_t{viewHeight_}) below = true;
  }
  PostUpdate(nullptr);
}

// Walks up from the end, counting each paragraph not yet measured as one line, and stops at the
// first measured one, whose bottom covers all above it. With a bottom of 240, three unmeasured
// paragraphs and a step of 20 the result is 300. It is an estimate that changes as scrolling
// measures more.
int32_t MGLSpriteSmartTextView::GetContentHeight() {
  SmartViewLock hold(this, __LINE__);
  int64_t height = 0;
  for (size_t i = paragraphs_.size(); i-- > 0;) {
    const Paragraph *paragraph = paragraphs_[i].get();
    if (paragraph == nullptr) continue;
    if (paragraph->IsMeasured()) {
      height += int64_t{paragraph->top} + paragraph->height;
      break;
    }
    height += LineStep();
  }
  return SmartViewSaturate(height);
}

// Keeps the last screen of content in view: content 500, view 200 and scroll 400 give 300. Content
// shorter than the view gives 0.
void MGLSpriteSmartTextView::ClampScroll() {
  const int64_t content = GetContentHeight();
  int64_t y = scrollY_;
  if (content < int64_t{viewHeight_} + y) y = content - viewHeight_;
  if (y < 1) y = 0;
  scrollY_ = SmartViewSaturate(y);
}

// Run this after LayoutParagraphs, which may measure more paragraphs and so change the range.
// Content of 500 in a view of 200 gives a range of 300.
void MGLSpriteSmartTextView::UpdateScrollBars() {
  SmartViewLock hold(this, __LINE__);
  const int32_t range = SmartViewSaturate(int64_t{GetContentHeight()} - viewHeight_);
  if (MGLSprite *bar = scrollBar_.Get()) {
    bar->SetScrollRange(range, scrollDefault);
    bar->SetScrollPos(scrollY_, scrollDefault);
  }
  // The track bar counts from 0: a content shorter than the view gives it range 0.
  if (MGLBasicForm::TrackBar *track = trackBar_.Get()) {
    track->SetRange(static_cast<uint32_t>(std::max(range, 0)));
    track->SetValue(static_cast<uint32_t>(std::max(scrollY_, 0)));
  }
}

// ---- scrolling ----

int32_t MGLSpriteSmartTextView::GetScrollPos(int32_t direction) {
  return direction == scrollHorz ? scrollX_ : scrollY_;
}

// Takes the position as given; clamping and updating the bars are done by the drag and wheel
// handlers.
void MGLSpriteSmartTextView::SetScrollPos(int32_t position, int32_t direction) {
  SmartViewLock hold(this, __LINE__);
  (direction == scrollHorz ? scrollX_ : scrollY_) = position;
  LayoutParagraphs();
  PostUpdate(nullptr);
}

// This is the full content height, whereas the bars in UpdateScrollBars get that height less the
// view's.
int32_t MGLSpriteSmartTextView::GetScrollRange(int32_t direction) {
  if (direction == scrollHorz) return 0;
  return GetContentHeight();
}

void MGLSpriteSmartTextView::AttachScrollBar(MGLSprite *scrollBar) {
  if (scrollBar_.Get() != scrollBar) scrollBar_ = scrollBar;
  UpdateScrollBars();
}

void MGLSpriteSmartTextView::DetachScrollBar(MGLSprite *scrollBar) {
  // A bar other than the attached one is ignored. The cast gives the assignment a typed null
  // sprite pointer.
  if (scrollBar_.Get() == scrollBar) scrollBar_ = static_cast<MGLSprite *>(nullptr);
}

bool MGLSpriteSmartTextView::OnScroll(MGLSprite *scrollBar, int32_t) {
  if (scrollBar == nullptr) return false;
  SmartViewLock hold(this, __LINE__);
  // The bar leads here, so its position is taken over and not written back to it.
  scrollY_ = scrollBar->GetScrollPos(scrollDefault);
  LayoutParagraphs();
  return false;
}

// The view counts as its whole box even where the text is shorter, so that box is joined with the
// base rectangle. Edges are inclusive: a view of 300 x 200 reaches from 0, 0 to 299, 199. A view
// with no size reports the base rectangle alone.
bool MGLSpriteSmartTextView::GetRectangle(MGLSpriteRect *rect) {
  MGLSpriteRect base{0, 0, -1, -1};
  const bool has = MGLSprite::GetRectangle(&base);
  if (viewWidth_ == 0 || viewHeight_ == 0) {
    if (has && rect != nullptr) *rect = base;
    return has;
  }
  const int32_t right = SmartViewSaturate(int64_t{viewWidth_} - 1);
  const int32_t bottom = SmartViewSaturate(int64_t{viewHeight_} - 1);
  if (has) {
    base.left = std::min(base.left, 0);
    base.top = std::min(base.top, 0);
    base.right = std::max(base.right, right);
    base.bottom = std::max(base.bottom, bottom);
  } else {
    base = {0, 0, right, bottom};
  }
  if (rect != nullptr) *rect = base;
  return true;
}

// ---- mouse ----

bool MGLSpriteSmartTextView::OnLButtonDown(double x, double y, uint64_t) {
  if ((uiFlags_ & uiFocusable) != 0) SetKeyFocus();
  dragging_ = 1;
  lastPointer_[0] = x;
  lastPointer_[1] = y;
  // With the mouse captured, the drag goes on when the pointer leaves the view.
  SetMouseCapture();
  return true;
}

bool MGLSpriteSmartTextView::OnMouseMove(double x, double y, uint64_t flags) {
  if (dragging_ != 0 && std::isfinite(x) && std::isfinite(y)) {
    // Clamped before rounding, since llround has no defined result for values outside its range.
    const double delta = std::clamp(y - lastPointer_[1], -2.0e9, 2.0e9);
    const int64_t d = std::llround(delta);
    // A move that rounds to 0 leaves lastPointer_ alone, so slow moves add up: three of 0.2 make
    // 0.6, which scrolls by 1.
    if (d != 0) {
      {
        SmartViewLock hold(this, __LINE__);
        // The text follows the pointer: dragging down by 5 lowers the scroll position by 5.
        scrollY_ = SmartViewSaturate(int64_t{scrollY_} - d);
        // The position is clamped before the layout, so that no paragraphs are built for a place
        // beyond the end.
        ClampScroll();
        LayoutParagraphs();
      }
      UpdateScrollBars();
      lastPointer_[0] = x;
      lastPointer_[1] = y;
    }
  }
  return MGLSprite::OnMouseMove(x, y, flags);
}

bool MGLSpriteSmartTextView::OnLButtonUp(double, double, uint64_t) {
  // Only a press that started a drag took the capture, so only then is it released.
  if (dragging_ != 0) {
    ReleaseMouseCapture();
    dragging_ = 0;
  }
  return true;
}

// Ends a drag as a button release does, so that no capture is left behind.
void MGLSpriteSmartTextView::OnMouseLeave(uint64_t flags) {
  if (dragging_ != 0) {
    ReleaseMouseCapture();
    dragging_ = 0;
  }
  MGLSprite::OnMouseLeave(flags);
}

bool MGLSpriteSmartTextView::OnMouseWheel(double, double, int32_t delta, uint64_t) {
  {
    SmartViewLock hold(this, __LINE__);
    const int64_t step = style_.context.pitchLine != 0 ? int64_t{style_.context.pitchLine} : int64_t{style_.font.nSize};
    // A delta of 256 is one line step: -128 with a step of 24 scrolls by -12.
    scrollY_ = SmartViewSaturate(int64_t{scrollY_} + (int64_t{delta} * step) / 256);
    ClampScroll();
    LayoutParagraphs();
  }
  UpdateScrollBars();
  return true;
}

// ---- copies and the saved body ----

bool MGLSpriteSmartTextView::IsParagraphChild(const MGLSprite *sprite) const {
  for (const auto &paragraph : paragraphs_) {
    if (paragraph != nullptr && paragraph->child.get() == sprite) return true;
  }
  return false;
}

// Copies the style, strings and skin, but not the text, view size, scroll position or bars;
// Duplicate adds the size and text.
MGLSpriteSmartTextView::MGLSpriteSmartTextView(const MGLSpriteSmartTextView &source)
    : MGLSprite(source), MGLSpriteScrollListener() {
  // The base copy brings copies of the paragraph sprites, which no paragraph of this view would
  // own, so they are removed. Going backwards keeps the lower indices matched between the two
  // child lists.
  for (uint32_t i = source.GetChildCount(); i-- > 0;) {
    if (source.IsParagraphChild(source.GetChildAt(i)) && i < GetChildCount()) RemoveChild(GetChildAt(i));
  }
  face_ = source.face_;
  rubyFace_ = source.rubyFace_;
  prohibition_ = source.prohibition_;
  style_ = source.style_;
  RepointStrings();
  // RepointStrings has just set this pointer, so a null ruby face must be restored to stay
  // different from an empty name.
  if (source.style_.fontRuby.strFace == nullptr) style_.fontRuby.strFace = nullptr;
  skin_ = source.skin_.Get();
}

MGLObject *MGLSpriteSmartTextView::Duplicate() {
  auto *copy = new MGLSpriteSmartTextView(*this);
  // The size goes in before the text: with a height of 0 the layout would stop after the first
  // paragraph.
  if (viewWidth_ != 0 && viewHeight_ != 0) copy->SetViewSize(viewWidth_, viewHeight_, IsBuffered());
  copy->SetText(markup_);
  return copy;
}

int32_t MGLSpriteSmartTextView::SaveObject(SSystem::SFileInterface *stream) {
  if (stream == nullptr) return 1;
  // The paragraphs are built again on loading: the base part is saved without them.
  std::vector<MGLSprite *> shown;
  for (const auto &paragraph : paragraphs_) {
    if (paragraph != nullptr && paragraph->child != nullptr) {
      shown.push_back(paragraph->child.get());
      DetachChild(paragraph->child.get());
    }
  }
  const int32_t base = MGLSprite::SaveObject(stream);
  // The sprites are put back before the result is looked at, so a failed save does not empty the
  // view.
  for (MGLSprite *child : shown) AddChild(child);
  if (base != 0) return base;
  SSystem::SString skinName;
  MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent();
  if (mapper != nullptr && skin_.Get() != nullptr) {
    // The skin is saved by the name the mapper knows it under, or as an empty string when there is
    // none.
    if (const wchar_t *name = mapper->GetObjectName(skin_.Get())) skinName = SSystem::SString(name);
  }
  // LoadObject reads these fields in the same order, so a change here needs the same change there.
  // The zero words keep places that loading reads and ignores. The first failed write stops the
  // rest.
  bool ok = MessageStream::WriteString(stream, face_) && MessageStream::WriteString(stream, rubyFace_) &&
            MessageStream::WriteString(stream, prohibition_) && MessageStream::WriteU32(stream, static_cast<uint32_t>(style_.boxAlign)) &&
            MessageStream::WriteU32(stream, style_.font.nStyles) && MessageStream::WriteU32(stream, style_.font.nSize) &&
            MessageStream::WriteU32(stream, 0) && MGLLetterer::WriteLetteringContext(&style_.context, stream) == 0 &&
            MessageStream::WriteDecoration(stream, style_.decoration) && MessageStream::WriteU32(stream, style_.fontRuby.nStyles) &&
            MessageStream::WriteU32(stream, style_.fontRuby.nSize) && MessageStream::WriteU32(stream, 0);
  for (int i = 0; ok && i < 3; ++i) ok = MessageStream::WriteDecoration(stream, style_.decoLink[i]);
  ok = ok && MessageStream::WriteString(stream, skinName) && MessageStream::WriteU32(stream, GetBuffer() != nullptr ? 1u : 0u) &&
       MessageStream::WriteU32(stream, viewWidth_) && MessageStream::WriteU32(stream, viewHeight_) &&
       MessageStream::WriteU32(stream, static_cast<uint32_t>(scrollX_)) &&
       MessageStream::WriteU32(stream, static_cast<uint32_t>(scrollY_)) && MessageStream::WriteString(stream, markup_);
  return ok ? 0 : 1;
}

int32_t MGLSpriteSmartTextView::LoadObject(SSystem::SFileInterface *stream) {
  if (stream == nullptr) return 1;
  // The paragraph sprites must be out of the child list before the base part loads its own
  // children.
  ClearParagraphs();
  if (const int32_t result = MGLSprite::LoadObject(stream)) return result;
  SSystem::SString face, rubyFace, prohibition, skinName, markup;
  // Starts from the current style, so what the stream does not hold, such as viewAction, stays as
  // it is.
  MGLSpriteMessage::MessageStyle style = style_;
  uint32_t words[3] = {}, ruby[2] = {}, placeholder = 0, buffered = 0, size[2] = {}, scroll[2] = {};
  // Everything is read into locals first, so a stream that ends early leaves the view's style,
  // strings, size and markup unchanged.
  if (!MessageStream::ReadString(stream, &face) || !MessageStream::ReadString(stream, &rubyFace) ||
      !MessageStream::ReadString(stream, &prohibition)) {
    return 1;
  }
  for (uint32_t &word : words) {
    if (!MessageStream::ReadU32(stream, &word)) return 1;
  }
  if (!MessageStream::ReadU32(stream, &placeholder) || MGLLetterer::ReadLetteringContext(&style.context, stream) != 0 ||
      !MessageStream::ReadDecoration(stream, &style.decoration) || !MessageStream::ReadU32(stream, &ruby[0]) ||
      !MessageStream::ReadU32(stream, &ruby[1]) || !MessageStream::ReadU32(stream, &placeholder)) {
    return 1;
  }
  for (MGLLetteringDecoration &link : style.decoLink) {
    if (!MessageStream::ReadDecoration(stream, &link)) return 1;
  }
  if (!MessageStream::ReadString(stream, &skinName) || !MessageStream::ReadU32(stream, &buffered) ||
      !MessageStream::ReadU32(stream, &size[0]) || !MessageStream::ReadU32(stream, &size[1]) ||
      !MessageStream::ReadU32(stream, &scroll[0]) || !MessageStream::ReadU32(stream, &scroll[1]) ||
      !MessageStream::ReadString(stream, &markup)) {
    return 1;
  }
  // The three words are the box alignment, the font's style flags and its size, in the order
  // SaveObject writes them.
  style.boxAlign = static_cast<int32_t>(words[0]);
  style.font.nStyles = words[1];
  style.font.nSize = words[2];
  style.fontRuby.nStyles = ruby[0];
  style.fontRuby.nSize = ruby[1];
  style_ = style;
  face_ = face;
  rubyFace_ = rubyFace;
  prohibition_ = prohibition;
  RepointStrings();
  if (MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent()) {
    SSystem::SObject *found = mapper->FindObjectByName(skinName.GetWideCharArray());
    MGLSkinManager *skin = found != nullptr ? BSLCast<MGLSkinManager>(found) : nullptr;
    // With a mapper present, a name it does not find clears the skin; without one, the current
    // skin stays.
    if (skin_.Get() != skin) skin_ = skin;
  }
  if (size[0] != 0 && size[1] != 0) SetViewSize(size[0], size[1], (buffered & 1) != 0);
  // The scroll position is set before the layout, so that the paragraphs built are those visible
  // there.
  scrollX_ = static_cast<int32_t>(scroll[0]);
  scrollY_ = static_cast<int32_t>(scroll[1]);
  markup_ = markup;
  ParseParagraphs();
  LayoutParagraphs();
  return 0;
}

}  // namespace MovenaGL
