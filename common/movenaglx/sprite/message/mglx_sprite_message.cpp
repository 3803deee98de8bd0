// The message sprite's own state: construction, styles, clearing, the character atlas, the
// circumscribed rectangle, copies and the plain operations around the text.
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"

#include <algorithm>
#include <limits>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/text/mgl_letterer.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message_lock.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string_map.h"
#include "system/string/s_string_parser.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePlainMessageSprite() { return new MGLSpriteMessage(); }

const MGLClassRegistration kMessageSpriteRegistration(MGLSpriteMessage::kClassRecord);

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteMessage, "MovenaGL::MGLSpriteMessage", CreatePlainMessageSprite, MGLSprite)

MGLImageObject *MGLSpriteMessage::MessageLink::StateImage() const {
  // Any state other than 1 or 2 selects the normal look. The result is null when that look has no
  // image, so callers test it.
  switch (state) {
    case 1:
      return imageFocus.get();
    case 2:
      return imagePushing.get();
    default:
      return imageNormal.get();
  }
}

bool MGLSpriteMessage::MessageLink::Contains(int64_t x, int64_t y) const {
  for (const MGLSpriteRect &r : hitRects) {
    // All four edges belong to the rectangle: with {0, 0, 9, 9} the point (9, 9) hits and (10, 9)
    // does not. A link with no rectangles is never hit.
    if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return true;
  }
  return false;
}

// ---- Character atlas ----

int32_t MGLSpriteMessage::CharacterAtlas::Resize(int32_t newWidth, int32_t newHeight) {
  // An unchanged size keeps the pixels and the packing position, so glyphs already placed stay
  // where they are.
  if (newWidth == width && newHeight == height) return 0;
  image.ReleaseBuffer();
  // The size goes to 0 before anything can fail, so each error return below leaves an atlas that
  // AddGlyph refuses and Erase does not touch.
  width = height = 0;
  cursorX = shelfTop = shelfHeight = 0;
  if (newWidth <= 0 || newHeight <= 0) return 1;
  MGLImageBufferInfo info{};
  info.format = formatARGB;
  info.depth = 32;
  info.width = static_cast<uint32_t>(newWidth);
  info.height = static_cast<uint32_t>(newHeight);
  if (image.CreateBuffer(&info, 0, 1, 0) != 0) return 1;
  width = newWidth;
  height = newHeight;
  Erase();
  return 0;
}

void MGLSpriteMessage::CharacterAtlas::Erase() {
  // The packing position restarts even when the pixels cannot be locked.
  cursorX = shelfTop = shelfHeight = 0;
  if (width <= 0 || height <= 0) return;
  MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(image.LockBuffer(&locked, lockReadWrite, nullptr));
  if (pixels == nullptr) return;
  for (uint32_t row = 0; row < locked.height; ++row) {
    // Rows are stepped by pitchLine, which need not equal width * 4; only the visible four bytes
    // per pixel are cleared.
    std::fill_n(pixels + static_cast<int64_t>(locked.pitchLine) * row, static_cast<size_t>(locked.width) * 4, 0);
  }
  image.UnlockBuffer(lockReadWrite);
}

// A filtering renderer reaches up to one texel past the glyph's rectangle, where an image of its
// own would repeat its edge: the ring around the glyph repeats it too, so a glyph drawn from the
// atlas at a fractional position looks as it does drawn from its own image.
void MGLSpriteMessage::CharacterAtlas::ExtendGlyphEdges(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return;
  MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(image.LockBuffer(&locked, lockReadWrite, nullptr));
  if (pixels == nullptr) return;
  // The ring lies inside the atlas: AddGlyph placed the glyph with room for it.
  if (x >= 1 && y >= 1 && int64_t{x} + w < int64_t{locked.width} && int64_t{y} + h < int64_t{locked.height}) {
    const int64_t pitch = locked.pitchLine;
    auto at = [&](int64_t px, int64_t py) { return pixels + py * pitch + px * 4; };
    std::copy_n(at(x, y), static_cast<size_t>(w) * 4, at(x, y - 1));
    std::copy_n(at(x, y + h - 1), static_cast<size_t>(w) * 4, at(x, y + h));
    // The top and bottom rows were copied first, so this pass, running from y - 1 to y + h, also
    // fills the four corners from them. A 10 x 8 glyph at (1, 1) gets its ring in columns 0 and 11
    // and rows 0 and 9.
    for (int64_t row = int64_t{y} - 1; row <= int64_t{y} + h; ++row) {
      std::copy_n(at(x, row), 4, at(x - 1, row));
      std::copy_n(at(int64_t{x} + w - 1, row), 4, at(int64_t{x} + w, row));
    }
  }
  image.UnlockBuffer(lockReadWrite);
}

// Glyphs go left to right on a shelf, each taking its width plus 2 and its height plus 2; when the
// row is full, a new shelf opens below the tallest glyph of the last one. With width 64 and
// cursorX 40, a glyph 30 wide needs 72, so it starts a new shelf at x = 1 and leaves cursorX at
// 32.
MGLImageObject *MGLSpriteMessage::CharacterAtlas::AddGlyph(MGLImageObject *glyph) {
  if (glyph == nullptr || width <= 0 || height <= 0) return nullptr;
  MGLImageBufferInfo info{};
  int64_t gw = 0, gh = 0;
  if (glyph->GetImageInfo(&info) == 0) {
    gw = info.width;
    gh = info.height;
  }
  int64_t x = 0;
  if (width < int64_t{cursorX} + gw + 2) {
    // A glyph wider than the whole atlas is refused before the current shelf is closed, so
    // narrower ones can still use the rest of it.
    if (width < gw + 2) return nullptr;
    shelfTop += shelfHeight;
    shelfHeight = 0;
    cursorX = 0;
    x = 1;
  } else {
    // One pixel is left free on the left for the ring; the other of the two extra pixels is on the
    // right, so neighbouring glyphs never share a ring pixel.
    x = int64_t{cursorX} + 1;
  }
  if (height < int64_t{shelfTop} + gh + 2) return nullptr;
  shelfHeight = static_cast<int32_t>(std::max<int64_t>(shelfHeight, gh + 2));
  // cursorX moves only after a successful copy, so a failed one leaves its horizontal space to the
  // next glyph.
  if (MGLImage::CopyImage(&image, glyph, static_cast<int32_t>(x), shelfTop + 1, nullptr) != 0) return nullptr;
  ExtendGlyphEdges(static_cast<int32_t>(x), shelfTop + 1, static_cast<int32_t>(gw), static_cast<int32_t>(gh));
  cursorX = static_cast<int32_t>(cursorX + gw + 2);
  const MGLRect rect{static_cast<int32_t>(x), shelfTop + 1, static_cast<int32_t>(gw), static_cast<int32_t>(gh)};
  return image.NewReference(&rect, 0, -1);
}

// ---- Construction ----

MGLSpriteMessage::MGLSpriteMessage() {
  faceHolder_ = SSystem::SString(MGLSpriteTextStyle::kStandardFont);
  prohibitionHolder_ = SSystem::SString(kDefaultLineStartProhibition);
  // The style has to point at the holders before RestartLayoutContext copies its context, or
  // context_ would start with a different prohibition pointer.
  RepointStyleStrings();
  RestartLayoutContext();
  decoration_ = style_.decoration;
  SetCurrentFace(faceHolder_);
  fontStyle_.nStyles = style_.font.nStyles;
  fontStyle_.nSize = style_.font.nSize;
  CreateCurrentFont();
}

MGLSpriteMessage::~MGLSpriteMessage() {
  if (MGLSprite *parent = GetParent()) {
    if (Lock(100) == 0) {
      parent->DetachChild(this);
      Unlock();
    }
  }
  // hoverLink_ points into a link owned by one of the items, so it is dropped before they are.
  hoverLink_ = nullptr;
  items_.clear();
  atlas_.reset();
}

const wchar_t *MGLSpriteMessage::GetElementName() { return L"MessageSprite"; }
const wchar_t *MGLSpriteMessage::GetSerialClassName() { return L"RuxalTez4.MessageSprite"; }

// style_ keeps bare pointers into the three holders, so they have to be set again whenever a
// holder is assigned or style_ is copied whole. context_ has its own copy of the prohibition
// pointer, which this does not touch.
void MGLSpriteMessage::RepointStyleStrings() {
  style_.font.strFace = faceHolder_.GetWideCharArray();
  style_.context.strProhibition = prohibitionHolder_.GetWideCharArray();
  style_.fontRuby.strFace = rubyFaceHolder_.GetWideCharArray();
}

// Changes the face name only. font_ keeps what it was built with until CreateCurrentFont or
// SelectOutputFont runs, so callers do that last, once face, flags and size are all set.
void MGLSpriteMessage::SetCurrentFace(const SSystem::SString &face) {
  SSystem::SString copy = face;  // the source may be the holder itself
  currentFaceHolder_ = copy;
  fontStyle_.strFace = currentFaceHolder_.GetWideCharArray();
}

void MGLSpriteMessage::CreateCurrentFont() { font_.CreateFont(fontStyle_); }

// ---- Styles ----

void MGLSpriteMessage::SetTextStyle(const TextStyle &text) {
  MessageLockGuard hold(this, __LINE__);
  style_.boxAlign = text.boxAlign;
  style_.font = text.font;
  style_.context = text.context;
  style_.decoration = text.decoration;
  {
    const LetteringDecoration &body = text.decoration;
    const uint32_t colours = body.gradationColors != nullptr ? std::min(body.gradationCount, 16u) : 0;
    // At most 16 colours are kept, and a null pointer counts as none: a count of 20 stores 16.
    // They are copied aside before bodyGradation_ is replaced because the caller may pass back the
    // pointer GetTextStyle gave it, which leads into that very vector.
    std::vector<uint32_t> kept(body.gradationColors, body.gradationColors + colours);
    bodyGradation_ = std::move(kept);
    style_.decoration.gradationColors = bodyGradation_.empty() ? nullptr : bodyGradation_.data();
    style_.decoration.gradationCount = colours;
  }
  faceHolder_ = text.font.strFace != nullptr ? SSystem::SString(text.font.strFace) : SSystem::SString(L"");
  prohibitionHolder_ = text.context.strProhibition != nullptr ? SSystem::SString(text.context.strProhibition)
                                                               : SSystem::SString(L"");
  style_.font.strFace = faceHolder_.GetWideCharArray();
  style_.context.strProhibition = prohibitionHolder_.GetWideCharArray();
  // Runs after the prohibition pointer is set, since context_ is a copy of style_.context. The pen
  // returns to the style's start, while items already laid out stay as they are.
  RestartLayoutContext();
  // Taken from style_ and not from the argument, so that its gradation pointer leads to
  // bodyGradation_ rather than to the caller's array.
  decoration_ = style_.decoration;
  SetCurrentFace(faceHolder_);
  fontStyle_.nStyles = style_.font.nStyles;
  fontStyle_.nSize = style_.font.nSize;
  rubyFaceHolder_ = faceHolder_;
  style_.fontRuby.nStyles = style_.font.nStyles;
  // Ruby defaults to two fifths of the body size, rounded down: 16 gives 32 / 5 = 6. Multiplying
  // first keeps the fraction from being lost early.
  style_.fontRuby.nSize = (2u * style_.font.nSize) / 5u;
  style_.fontRuby.strFace = rubyFaceHolder_.GetWideCharArray();
  CreateCurrentFont();
}

// The strings and colours in the result still belong to this message; their pointers hold only
// until its style is next changed.
void MGLSpriteMessage::GetTextStyle(TextStyle *text) {
  if (text == nullptr) return;
  MessageLockGuard hold(this, __LINE__);
  text->boxAlign = style_.boxAlign;
  text->font = style_.font;
  text->context = style_.context;
  text->decoration = style_.decoration;
}

void MGLSpriteMessage::SetMessageStyle(const MessageStyle &style) {
  MessageLockGuard hold(this, __LINE__);
  // The ruby face may point into this message's own holder, which the text style replaces.
  FontStyle ruby = style.fontRuby;
  SSystem::SString rubyFace = ruby.strFace != nullptr ? SSystem::SString(ruby.strFace) : SSystem::SString(L"");
  ruby.strFace = rubyFace.GetWideCharArray();
  // The argument may be this message's own style_, as GetStyle returns it by reference, and
  // SetTextStyle below overwrites that. Everything after this line therefore reads the copy.
  const MessageStyle copy = style;
  TextStyle text;
  text.boxAlign = copy.boxAlign;
  text.font = copy.font;
  text.context = copy.context;
  text.decoration = copy.decoration;
  SetTextStyle(text);
  // Has to follow SetTextStyle, which derives a ruby font from the body font and would overwrite
  // this one. The given values win even when they are empty: a size of 0 is stored as 0, not as
  // two fifths of the body.
  SetRubyFontStyle(ruby);
  for (int i = 0; i < 3; ++i) {
    LetteringDecoration link = copy.decoLink[i];
    const uint32_t colours = link.gradationColors != nullptr ? std::min(link.gradationCount, 16u) : 0;
    std::vector<uint32_t> kept(link.gradationColors, link.gradationColors + colours);  // may be our own
    linkGradation_[i] = std::move(kept);
    link.gradationColors = linkGradation_[i].empty() ? nullptr : linkGradation_[i].data();
    link.gradationCount = colours;
    // Stored only after the pointer and count have been switched to linkGradation_, so style_
    // never holds the caller's array.
    style_.decoLink[i] = link;
  }
  style_.viewAction = copy.viewAction;
}

// A shallow copy: face, prohibition and gradation pointers still lead into this message.
void MGLSpriteMessage::GetMessageStyle(MessageStyle *style) {
  if (style == nullptr) return;
  MessageLockGuard hold(this, __LINE__);
  *style = style_;
}

// Only the style changes here; ruby that is already laid out keeps its images.
void MGLSpriteMessage::SetRubyFontStyle(const FontStyle &font) {
  MessageLockGuard hold(this, __LINE__);
  SSystem::SString face = font.strFace != nullptr ? SSystem::SString(font.strFace) : SSystem::SString(L"");
  rubyFaceHolder_ = face;
  style_.fontRuby.nStyles = font.nStyles;
  style_.fontRuby.nSize = font.nSize;
  style_.fontRuby.strFace = rubyFaceHolder_.GetWideCharArray();
}

void MGLSpriteMessage::GetRubyFontStyle(FontStyle *font) {
  if (font == nullptr) return;
  MessageLockGuard hold(this, __LINE__);
  *font = style_.fontRuby;
}

void MGLSpriteMessage::SetViewActionStyle(const ViewActionStyle &action) {
  MessageLockGuard hold(this, __LINE__);
  style_.viewAction = action;
}

void MGLSpriteMessage::GetViewActionStyle(ViewActionStyle *action) {
  if (action == nullptr) return;
  MessageLockGuard hold(this, __LINE__);
  *action = style_.viewAction;
}

void MGLSpriteMessage::AttachSkin(MGLSkinManager *skin) {
  MessageLockGuard hold(this, __LINE__);
  if (skin_.Get() != skin) skin_ = skin;
}

MGLSkinManager *MGLSpriteMessage::GetAttachedSkin() const { return skin_.Get(); }

void MGLSpriteMessage::SetCharacterAtlas(int32_t width, int32_t height) {
  MessageLockGuard hold(this, __LINE__);
  if (atlas_ == nullptr) {
    atlas_ = std::make_unique<CharacterAtlas>();
    // atlasPresent_ is kept in step with atlas_ wherever the atlas is made or dropped, because
    // AddMessageElement tests the flag instead of the pointer.
    atlasPresent_ = 1;
  }
  // A buffer that cannot be made leaves no atlas.
  if (atlas_->Resize(width, height) != 0) {
    atlas_.reset();
    atlasPresent_ = 0;
  }
}

void MGLSpriteMessage::ReleaseCharacterAtlas() {
  MessageLockGuard hold(this, __LINE__);
  // Items keep their references: the atlas memory lives on in them.
  atlas_.reset();
  atlasPresent_ = 0;
}

// ---- Clearing and plain operations ----

void MGLSpriteMessage::ClearItems() {
  // Takes no lock itself; ClearMessage and LayoutMarkupAgain hold it. The hover pointer goes first
  // because it leads into the items.
  hoverLink_ = nullptr;
  items_.clear();
  rectValid_ = 0;
  // With inclusive edges, a right edge of -1 against a left edge of 0 means a width of 0, so this
  // is the empty rectangle.
  rectText_ = {0, 0, -1, -1};
  timeEnd_ = timeNext_ = timeShown_ = 0;
  pendingSeparator_ = 0;
}

void MGLSpriteMessage::ClearMessage() {
  MessageLockGuard hold(this, __LINE__);
  // Posted before the clearing, while the old text and its rectangle are still in place.
  PostUpdateToParent();
  ClearItems();
  RestartLayoutContext();
  // An element or escape may have changed the current font, so it is built again from the style.
  SetCurrentFace(faceHolder_);
  fontStyle_.nStyles = style_.font.nStyles;
  fontStyle_.nSize = style_.font.nSize;
  CreateCurrentFont();
  markup_.RemoveAllElements();
  // Comes after ClearItems because the items' images refer to these pixels.
  if (atlas_ != nullptr) atlas_->Erase();
}

// The string becomes the contents of a text node without passing through the parser, so characters
// that mean something in markup are taken literally. Null counts as empty.
void MGLSpriteMessage::AddMessageText(const wchar_t *text) {
  SSystem::SXMLDocument node;
  node.type = SSystem::SXMLDocument::xmlText;
  node.contents = SSystem::SString(text != nullptr ? text : L"");
  AddMessageElement(&node);
}

void MGLSpriteMessage::AddMessageXML(const wchar_t *text) {
  SSystem::SXMLDocument document;
  SSystem::SStringParser parser(text != nullptr ? text : L"");
  SSystem::SStringMap entities;
  SSystem::SParserErrorInterface ignore;
  // The outcome is not examined: whatever nodes the document holds after parsing are added.
  document.ParseElement(parser, entities, &ignore);
  AddMessageElement(&document);
}

// Keeps a copy of the node in markup_ and then lays out the caller's node. The copy is what
// GetText, GetPlainText and a later change of font work from.
void MGLSpriteMessage::AddMessageElement(const SSystem::SXMLDocument *node) {
  if (node == nullptr) return;
  {
    MessageLockGuard hold(this, __LINE__);
    auto keep = [this](const SSystem::SXMLDocument *source) {
      auto *copy = new SSystem::SXMLDocument(*source);
      // markup_ owns the copy once Add accepts it; a negative result means it did not, and the
      // copy is freed here.
      if (markup_.children.Add(copy) < 0) delete copy;
    };
    // A node of type xmlNone is only a wrapper, so its children are stored one by one: a document
    // with three children adds three entries to markup_ and no extra level.
    if (node->type == SSystem::SXMLDocument::xmlNone) {
      for (uint32_t i = 0; i < node->GetChildCount(); ++i) {
        if (const SSystem::SXMLDocument *child = node->GetChildAt(i)) keep(child);
      }
    } else {
      keep(node);
    }
  }
  // The flag is read once so that the raise and the drop of busyCount_ stay paired even if the
  // atlas is made or released during the layout.
  const bool withAtlas = atlasPresent_ != 0;
  if (withAtlas) busyCount_.fetch_add(1);
  LayoutElement(node);
  VerticalAlignmentMessage();
  if (withAtlas) busyCount_.fetch_sub(1);
}

void MGLSpriteMessage::FlushMessage() {
  MessageLockGuard hold(this, __LINE__);
  // Moves the display clock to the end: with 300 shown of 1200 it jumps to 1200, and
  // IsMessagePending turns false.
  timeShown_ = timeEnd_;
  PostUpdateToParent();
}

bool MGLSpriteMessage::IsMessagePending() {
  MessageLockGuard hold(this, __LINE__);
  return timeShown_ < timeEnd_;
}

int32_t MGLSpriteMessage::GetMessageCharacterCount() {
  MessageLockGuard hold(this, __LINE__);
  return static_cast<int32_t>(std::min<size_t>(items_.size(), INT32_MAX));
}

// The pen position, where the next letter would go. point has to have room for two values and is
// not tested for null.
void MGLSpriteMessage::GetNextMessagePoint(int32_t point[2]) {
  MessageLockGuard hold(this, __LINE__);
  point[0] = context_.penX;
  point[1] = context_.penY;
}

SSystem::SString MGLSpriteMessage::GetPlainText() {
  MessageLockGuard hold(this, __LINE__);
  return markup_.GetInnerText();
}

SSystem::SString MGLSpriteMessage::GetText() {
  MessageLockGuard hold(this, __LINE__);
  SSystem::SString result(L"");
  // Only the children are written, not markup_ itself, so the result is a plain sequence of nodes
  // that SetText can parse again.
  for (uint32_t i = 0; i < markup_.GetChildCount(); ++i) {
    SSystem::SXMLDocument *child = markup_.GetChildAt(i);
    if (child == nullptr) continue;
    SSystem::SString text;
    child->GetXMLText(text, 0);
    if (!text.IsNull()) result += text;
  }
  return result;
}

void MGLSpriteMessage::SetText(const SSystem::SString &text) {
  // Copied first because ClearMessage replaces strings of this message, and the reference may name
  // one of them.
  SSystem::SString copy = text;
  ClearMessage();
  AddMessageXML(copy.GetWideCharArray());
}

void MGLSpriteMessage::SetTextFont(const wchar_t *fontName, int32_t size) {
  {
    MessageLockGuard hold(this, __LINE__);
    faceHolder_ = SSystem::SString(fontName != nullptr ? fontName : L"");
    MGLSpriteTextStyle::ResolveFontFace(faceHolder_);
    // Ruby takes the new face too, but its size is left alone.
    rubyFaceHolder_ = faceHolder_;
    RepointStyleStrings();
    // A size of 0 keeps the present one.
    if (size != 0) style_.font.nSize = static_cast<uint32_t>(size);
    // The layout starts again from the style's font, as after a clear: what a lettering state
    // left in the current font is not carried into it.
    SetCurrentFace(faceHolder_);
    fontStyle_.nStyles = style_.font.nStyles;
    fontStyle_.nSize = style_.font.nSize;
    CreateCurrentFont();
  }
  LayoutMarkupAgain();
  // The new layout restarted the clock at 0; without this, text the reader had already seen would
  // be revealed again letter by letter.
  FlushMessage();
}

// Clears the laid-out text, keeps the markup and lays it out again from the start.
void MGLSpriteMessage::LayoutMarkupAgain() {
  {
    MessageLockGuard hold(this, __LINE__);
    PostUpdateToParent();
    ClearItems();
    RestartLayoutContext();
    if (atlas_ != nullptr) atlas_->Erase();
  }
  // Goes straight to LayoutElement: AddMessageElement would append a second copy of every node to
  // markup_.
  LayoutElement(&markup_);
  VerticalAlignmentMessage();
}

void MGLSpriteMessage::GetLetteringState(LetteringState *state) {
  if (state == nullptr) return;
  MessageLockGuard hold(this, __LINE__);
  state->context = context_;
  state->decoration = decoration_;
  state->face = currentFaceHolder_;
  state->fontStyle = fontStyle_;
  // The font style is re-pointed at the state's own string, so a later change of face here does
  // not affect it. The prohibition and gradation pointers still lead into this message.
  state->fontStyle.strFace = state->face.GetWideCharArray();
}

void MGLSpriteMessage::SetLetteringState(const LetteringState &state) {
  MessageLockGuard hold(this, __LINE__);
  // A state without a prohibition string keeps the one in use.
  const wchar_t *prohibition = context_.strProhibition;
  context_ = state.context;
  if (context_.strProhibition == nullptr) context_.strProhibition = prohibition;
  decoration_ = state.decoration;
  fontStyle_ = state.fontStyle;
  // Follows the copy of fontStyle_, because it replaces the state's strFace with a pointer to this
  // message's own holder.
  SetCurrentFace(state.face);
  CreateCurrentFont();
}

// The lettering context a layout from the start begins with: the style's, with vertical
// writing starting in the column at the writable rectangle's right edge.
void MGLSpriteMessage::RestartLayoutContext() {
  context_ = style_.context;
  if ((context_.flagVertical & 1) != 0) {
    context_.penX = mglVerticalFirstColumnX(context_, static_cast<int32_t>(style_.font.nSize));
  }
}

// ---- Output state ----

int32_t MGLSpriteMessage::SelectOutputFont(uint32_t flags, uint32_t size, const SSystem::SString &face) {
  // The three values stay selected even when the font cannot be made. The face may be the
  // reference GetCurrentFace returns, since SetCurrentFace copies it first.
  fontStyle_.nStyles = flags;
  fontStyle_.nSize = size;
  SetCurrentFace(face);
  return font_.CreateFont(fontStyle_);
}

void MGLSpriteMessage::SetStyleWritableRect(const MGLLetteringRect &rect) {
  MessageLockGuard hold(this, __LINE__);
  // Only the style's pen moves, so the new corner takes effect at the next restart of the layout,
  // such as ClearMessage.
  style_.context.penX = rect.left;
  style_.context.penY = rect.top;
  style_.context.rectWritable = rect;
  context_.rectWritable = rect;
}

void MGLSpriteMessage::SetTimes(uint32_t shown, uint32_t end, uint32_t next) {
  MessageLockGuard hold(this, __LINE__);
  timeShown_ = shown;
  timeEnd_ = end;
  timeNext_ = next;
}

// Records the number of items and not the items, so a rollback can remove what was appended since
// but cannot bring back what was deleted.
void MGLSpriteMessage::MarkOutput(OutputMark *mark) {
  MessageLockGuard hold(this, __LINE__);
  mark->itemCount = static_cast<uint32_t>(std::min<size_t>(items_.size(), UINT32_MAX));
  mark->context = context_;
  mark->rectValid = rectValid_;
  mark->rectText = rectText_;
  mark->timeEnd = timeEnd_;
  mark->timeNext = timeNext_;
}

void MGLSpriteMessage::RollBackOutput(const OutputMark &mark) {
  // The smaller count is used because SetItemCount would otherwise add empty slots: a mark of 10
  // cuts 14 items to 10, but leaves 6 at 6.
  SetItemCount(std::min<uint32_t>(mark.itemCount, GetItemCount()));
  MessageLockGuard hold(this, __LINE__);
  // The current prohibition pointer is kept over the marked one, as the string may have been
  // replaced since the mark was taken.
  const wchar_t *prohibition = context_.strProhibition;
  context_ = mark.context;
  context_.strProhibition = prohibition;
  // The text rectangle only grows while merging, so it has to be restored; removing items does not
  // shrink it.
  rectValid_ = mark.rectValid;
  rectText_ = mark.rectText;
  timeEnd_ = mark.timeEnd;
  timeNext_ = mark.timeNext;
}

// ---- Rectangles ----

void MGLSpriteMessage::MergeTextRect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  // Edges arrive in 64 bits and saturate instead of wrapping: 3000000000 becomes 2147483647.
  auto clamp = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  };
  // The first rectangle replaces the empty one instead of merging with it; otherwise {50, 20, 90,
  // 40} would be stretched to {0, 0, 90, 40}.
  if (rectValid_ == 0) {
    rectText_ = {clamp(left), clamp(top), clamp(right), clamp(bottom)};
    rectValid_ = 1;
    return;
  }
  rectText_.left = std::min(rectText_.left, clamp(left));
  rectText_.top = std::min(rectText_.top, clamp(top));
  rectText_.right = std::max(rectText_.right, clamp(right));
  rectText_.bottom = std::max(rectText_.bottom, clamp(bottom));
}

// Measured afresh from the images, independently of rectText_. Items that are not yet revealed
// count as well, since timeStart is not consulted. When no item has an image with an area, the
// result is false and rect is left alone.
bool MGLSpriteMessage::GetCircumscribedRect(MGLSpriteRect *rect) {
  MessageLockGuard hold(this, __LINE__);
  bool any = false;
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  for (const auto &item : items_) {
    if (item == nullptr) continue;
    // A link is measured by the look it shows at present, so the rectangle can change with its
    // state.
    MGLImageObject *image = item->link != nullptr ? item->link->StateImage() : item->image.get();
    if (image == nullptr) continue;
    MGLImageBufferInfo info{};
    if (image->GetImageInfo(&info) != 0 || info.width == 0 || info.height == 0) continue;
    int64_t x = int64_t{item->position[0]} + item->offset[0];
    int64_t y = int64_t{item->position[1]} + item->offset[1];
    if (item->link != nullptr) {
      // Link images carry an origin of their own, which is taken off the position; glyph images
      // are placed without it.
      x -= info.ptOriginX;
      y -= info.ptOriginY;
    }
    // The last pixel inside, not one past it: x = 10 with a width of 5 gives 14.
    const int64_t r = x + info.width - 1, b = y + info.height - 1;
    if (!any) {
      left = x, top = y, right = r, bottom = b;
      any = true;
    } else {
      left = std::min(left, x), top = std::min(top, y), right = std::max(right, r), bottom = std::max(bottom, b);
    }
  }
  if (!any) return false;
  auto clamp = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  };
  if (rect != nullptr) *rect = {clamp(left), clamp(top), clamp(right), clamp(bottom)};
  return true;
}

// ---- Copies ----

MGLObject *MGLSpriteMessage::Duplicate() {
  auto *copy = new MGLSpriteMessage();
  MessageLockGuard hold(this, __LINE__);
  copy->ReserveItems(items_.size());
  for (const auto &item : items_) {
    if (item == nullptr) continue;
    auto dup = std::make_unique<MessageItem>();
    dup->position[0] = item->position[0];
    dup->position[1] = item->position[1];
    dup->offset[0] = item->offset[0];
    dup->offset[1] = item->offset[1];
    dup->size[0] = item->size[0];
    dup->size[1] = item->size[1];
    dup->charCode = item->charCode;
    dup->timeStart = item->timeStart;
    dup->letterMetric = item->letterMetric;
    dup->displayCode = item->displayCode;
    dup->letterExtra = item->letterExtra;
    dup->isRuby = item->isRuby;
    dup->separatorBefore = item->separatorBefore;
    // Images are shared by reference and not redrawn; a missing one stays null.
    auto share = [](const std::unique_ptr<MGLImageObject> &image) {
      return std::unique_ptr<MGLImageObject>(image != nullptr ? image->NewReference(nullptr, -1, -1) : nullptr);
    };
    dup->image = share(item->image);
    if (item->link != nullptr) {
      // The new link starts in the normal state, and the hover pointer is not carried over either,
      // so the copy begins with no link focused or pushed.
      dup->link = std::make_unique<MessageLink>();
      dup->link->hitRects = item->link->hitRects;
      dup->link->href = item->link->href;
      dup->link->imageNormal = share(item->link->imageNormal);
      dup->link->imageFocus = share(item->link->imageFocus);
      dup->link->imagePushing = share(item->link->imagePushing);
    }
    copy->items_.push_back(std::move(dup));
  }
  copy->rectValid_ = rectValid_;
  copy->rectText_ = rectText_;
  copy->timeEnd_ = timeEnd_;
  copy->timeNext_ = timeNext_;
  copy->timeShown_ = timeShown_;
  copy->speedRatio_ = speedRatio_;
  copy->style_ = style_;
  copy->faceHolder_ = faceHolder_;
  copy->rubyFaceHolder_ = rubyFaceHolder_;
  copy->prohibitionHolder_ = prohibitionHolder_;
  // The style was copied with pointers into the source's holders; this turns them to the copy's,
  // which have to be filled by now.
  copy->RepointStyleStrings();
  // The gradations the styles point at are this message's own: the copy points at its own.
  const auto ownGradation = [](const std::vector<uint32_t> &colours) {
    return colours.empty() ? nullptr : colours.data();
  };
  copy->bodyGradation_ = bodyGradation_;
  copy->style_.decoration.gradationColors = ownGradation(copy->bodyGradation_);
  for (int i = 0; i < 3; ++i) {
    copy->linkGradation_[i] = linkGradation_[i];
    copy->style_.decoLink[i].gradationColors = ownGradation(copy->linkGradation_[i]);
  }
  copy->skin_ = skin_.Get();
  copy->context_ = context_;
  // context_ came over with the source's prohibition pointer, which RepointStyleStrings does not
  // reach.
  copy->context_.strProhibition = copy->style_.context.strProhibition;
  copy->decoration_ = decoration_;
  copy->restoredGradation_ = restoredGradation_;
  if (decoration_.gradationColors != nullptr) {
    // The current decoration may point at the body's colours or at those restored after an
    // element. The address tells which, and the copy is pointed at its own matching vector.
    if (decoration_.gradationColors == ownGradation(bodyGradation_)) {
      copy->decoration_.gradationColors = copy->style_.decoration.gradationColors;
    } else if (decoration_.gradationColors == ownGradation(restoredGradation_)) {
      copy->decoration_.gradationColors = ownGradation(copy->restoredGradation_);
    }
  }
  copy->fontStyle_ = fontStyle_;
  // After fontStyle_ is copied, so that strFace ends up in the copy's holder; the font itself is
  // built last from the finished style.
  copy->SetCurrentFace(currentFaceHolder_);
  copy->markup_.CopyFrom(markup_);
  copy->CreateCurrentFont();
  return copy;
}

}  // namespace MovenaGL
