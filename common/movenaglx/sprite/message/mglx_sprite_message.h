// The message sprite: dialogue text given as markup or plain text, laid out at once into
// positioned glyph images that are then revealed one after another on the sprite's timer,
// each fading in with the style's appearance action. It knows ruby readings, links with three
// looks that open their target when clicked, extension glyphs from the attached skin,
// per-element fonts and colours, line and vertical alignment and a character atlas into which
// the glyphs can be packed so that a whole message draws in few batches.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/text/mglx_text_style.h"
#include "system/object/s_smart_reference.h"
#include "system/string/s_string.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

class MGLDrawImageParamList;
class MGLLetterer;
class MGLSkinManager;

class MGLSpriteMessage : public MGLSprite {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteMessage)

 public:
  using TextStyle = MGLSpriteTextStyle::TextStyle;
  using FontStyle = MGLSpriteTextStyle::FontStyle;
  using LetteringContext = MGLSpriteTextStyle::LetteringContext;
  using LetteringDecoration = MGLSpriteTextStyle::LetteringDecoration;

  // How each character appears.
  struct ViewActionStyle {
    int32_t msecPerChar = 0;  // between the start times of consecutive items
    int32_t msecFade = 0;     // fade-in time of one item
    float vMove[2] = {0, 0};  // offset the item moves in from
    float vZoom[2] = {1, 1};  // scale the item grows from
    float zRotation = 0;      // degrees the item turns from
  };

  enum LinkDecoration : int32_t { linkNormal = 0, linkFocus = 1, linkPushing = 2 };

  // A text style followed by the ruby font, the three link looks and the appearance action.
  // A copy duplicates no strings: the face and prohibition pointers are re-pointed by whoever
  // stores it.
  struct MessageStyle {
    int32_t boxAlign = 0;
    FontStyle font{0, 16, MGLSpriteTextStyle::kStandardFont};
    LetteringContext context = MGLSpriteTextStyle::DefaultLetteringContext();
    LetteringDecoration decoration{};
    FontStyle fontRuby{0, 0, nullptr};
    LetteringDecoration decoLink[3] = {MakeLinkDecoration(0xFF0000FF), MakeLinkDecoration(0xFFFF0000),
                                       MakeLinkDecoration(0xFFFFFF00)};
    ViewActionStyle viewAction{};

    static LetteringDecoration MakeLinkDecoration(uint32_t body) {
      LetteringDecoration decoration{};
      decoration.rgbaBody = body;
      return decoration;
    }
  };

  struct MessageLink {
    int32_t state = 0;  // 0 normal, 1 focus, 2 pushing
    std::vector<MGLSpriteRect> hitRects;
    std::unique_ptr<MGLImageObject> imageNormal, imageFocus, imagePushing;
    SSystem::SString href;

    MGLImageObject *StateImage() const;
    bool Contains(int64_t x, int64_t y) const;
  };

  struct MessageItem {
    std::unique_ptr<MessageLink> link;    // set for a link item
    std::unique_ptr<MGLImageObject> image;  // the glyph (or its place in the atlas); null for a link
    int32_t position[2] = {0, 0};
    int32_t offset[2] = {0, 0};
    int32_t size[2] = {0, 0};
    int32_t charCode = 0;
    uint32_t timeStart = 0;
    int32_t letterMetric = 0;  // the letter's baseline shift
    int32_t displayCode = 0;
    int32_t letterExtra = 0;   // the letter's joined code
    uint8_t isRuby = 0;
    uint8_t separatorBefore = 0;
  };

  // Shelf packing of glyphs into one image, one transparent pixel around each.
  class CharacterAtlas {
   public:
    // 0, or 1 when the buffer cannot be made (the atlas then has size 0).
    int32_t Resize(int32_t width, int32_t height);
    void Erase();
    // A new reference to the glyph's copy in the atlas (owned by the caller), or null when it
    // does not fit.
    MGLImageObject *AddGlyph(MGLImageObject *glyph);
    // Repeats the edge pixels of the glyph at (x, y), w x h, into the ring around it.
    void ExtendGlyphEdges(int32_t x, int32_t y, int32_t w, int32_t h);

    MGLImage image;
    int32_t width = 0, height = 0;
    int32_t cursorX = 0, shelfTop = 0, shelfHeight = 0;
  };

  // The lettering state the scenario kernel exchanges.
  struct LetteringState {
    LetteringContext context;
    LetteringDecoration decoration;
    FontStyle fontStyle;
    SSystem::SString face;
  };

  // Markup nesting deeper than this is not laid out.
  static constexpr uint32_t kMaxLayoutDepth = 256;

  MGLSpriteMessage();
  ~MGLSpriteMessage() override;
  MGLSpriteMessage(const MGLSpriteMessage &) = delete;
  MGLSpriteMessage &operator=(const MGLSpriteMessage &) = delete;

  // Styles.
  void SetTextStyle(const TextStyle &style);
  void GetTextStyle(TextStyle *style);
  void SetMessageStyle(const MessageStyle &style);
  void GetMessageStyle(MessageStyle *style);
  void SetRubyFontStyle(const FontStyle &font);
  void GetRubyFontStyle(FontStyle *font);
  void SetViewActionStyle(const ViewActionStyle &action);
  void GetViewActionStyle(ViewActionStyle *action);
  void AttachSkin(MGLSkinManager *skin);
  MGLSkinManager *GetAttachedSkin() const;
  void SetCharacterAtlas(int32_t width, int32_t height);
  void ReleaseCharacterAtlas();

  // Text.
  void ClearMessage();
  void AddMessageText(const wchar_t *text);
  void AddMessageXML(const wchar_t *text);
  void AddMessageElement(const SSystem::SXMLDocument *node);
  void FlushMessage();
  bool IsMessagePending();
  void SetMessageSpeedRatio(int32_t ratio) { speedRatio_ = static_cast<uint32_t>(ratio); }
  int32_t GetMessageCharacterCount();
  void GetNextMessagePoint(int32_t point[2]);
  SSystem::SString GetPlainText();
  bool GetCircumscribedRect(MGLSpriteRect *rect);
  void VerticalAlignmentMessage();
  void GetLetteringState(LetteringState *state);
  void SetLetteringState(const LetteringState &state);

  // Lays one run of plain text (no markup) out at the pen: one item per visible letter, shown
  // from timeNext on, msecPerChar apart; blanks and line breaks mark the next letter's
  // separatorBefore; the text rectangle grows, timeEnd waits for the last fade and the sprite
  // is redrawn. laidOut receives the letterer's count of characters taken: fewer than the run
  // when the writable rectangle is full. 0, or the error of a failed glyph copy (the items
  // appended before it stay).
  int32_t LayoutMessageRun(const wchar_t *run, uint32_t *laidOut);
  // Fewer deletes the items beyond the count; more adds empty slots.
  void SetItemCount(uint32_t count);
  size_t GetItemCapacity() const { return items_.capacity(); }

  // The output state a script message sprite writes text through (escapes change the font,
  // colours, paragraph and speed between runs; its callers hold the system lock). The display
  // clock's fields are taken under the sprite lock.
  LetteringContext &OutputContext() { return context_; }
  LetteringDecoration &OutputDecoration() { return decoration_; }
  ViewActionStyle &OutputAction() { return style_.viewAction; }
  const SSystem::SString &GetCurrentFace() const { return currentFaceHolder_; }
  // Selects the font from the flags, size and face; 0, or the font's failure (1).
  int32_t SelectOutputFont(uint32_t flags, uint32_t size, const SSystem::SString &face);
  // The style's start position and rectangle, and the current writable rectangle, become the
  // rectangle (the pen stays).
  void SetStyleWritableRect(const MGLLetteringRect &rect);
  void SetTimes(uint32_t shown, uint32_t end, uint32_t next);
  // What a failed escape rolls back to.
  struct OutputMark {
    uint32_t itemCount = 0;
    LetteringContext context;
    uint8_t rectValid = 0;
    MGLSpriteRect rectText{0, 0, -1, -1};
    uint32_t timeEnd = 0, timeNext = 0;
  };
  void MarkOutput(OutputMark *mark);
  void RollBackOutput(const OutputMark &mark);
  uint8_t GetPendingSeparator() const { return pendingSeparator_; }
  // A paged message (the script's) shows nothing past its writable area: once the pen stands
  // past it, runs lay out nothing, so that the writer learns the page is full. Scrolling views
  // lay their text out past the area and leave this off.
  void SetPaged(bool paged) { paged_ = paged; }

  // Layout (markup).
  int32_t LayoutElement(const SSystem::SXMLDocument *node);
  int32_t LayoutChildren(const SSystem::SXMLDocument *node);
  void AlignLines(uint32_t first, int32_t mode);
  int32_t CountLineChanges(uint32_t first);
  void AddExtensionGlyph(MGLImageObject *image, int32_t pitch, int32_t offsetX, int32_t offsetY);

  // Message style documents.
  static void ReadBaseStyleXML(MessageStyle &style, SSystem::SString &face, SSystem::SString &rubyFace,
                               const SSystem::SXMLDocument *element);
  static void ReadStyleXML(MessageStyle &style, SSystem::SString &face, SSystem::SString &rubyFace,
                           const SSystem::SXMLDocument *element);

  // Sprite slots.
  MGLObject *Duplicate() override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  void OnTimer(uint32_t elapsed) override;
  void Render(MGLPaintContextInterface *context, int32_t view) override;
  void RenderToImageList(MGLDrawImageParamList *list, int32_t view) override;
  bool GetRectangle(MGLSpriteRect *rect) override;
  bool IsHitSprite(double x, double y) override;
  SSystem::SString GetText() override;
  void SetText(const SSystem::SString &text) override;
  void SetTextFont(const wchar_t *fontName, int32_t size) override;
  bool OnMouseMove(double x, double y, uint64_t flags) override;
  void OnMouseLeave(uint64_t flags) override;
  bool OnLButtonDown(double x, double y, uint64_t flags) override;
  bool OnLButtonUp(double x, double y, uint64_t flags) override;
  const wchar_t *GetElementName() override;
  const wchar_t *GetSerialClassName() override;

  // What a laid-out run asks for: the parent redraws the sprite. A script message sprite also
  // redraws the parent whole when it draws the legacy way.
  virtual void RedrawLaidOutText();

  // A click on a link: hands its href to the host. Derived classes may run handlers instead.
  virtual int32_t OnLinkClicked(MessageLink *link);

  // The draw list of the items shown at the current display time.
  void BuildDrawList(MGLDrawImageParamList *list);

  // Field access for the host's text-layout export, the bindings and tests.
  uint32_t GetItemCount() const { return static_cast<uint32_t>(items_.size()); }
  const MessageItem *GetItem(uint32_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }
  uint32_t GetTimeEnd() const { return timeEnd_; }
  uint32_t GetTimeNext() const { return timeNext_; }
  uint32_t GetTimeShown() const { return timeShown_; }
  uint32_t GetSpeedRatio() const { return speedRatio_; }
  const MessageStyle &GetStyle() const { return style_; }
  const LetteringContext &GetContext() const { return context_; }
  const LetteringDecoration &GetDecoration() const { return decoration_; }
  const FontStyle &GetFontStyle() const { return fontStyle_; }
  const CharacterAtlas *GetAtlas() const { return atlas_.get(); }
  const MessageLink *GetHoverLink() const { return hoverLink_; }
  const SSystem::SXMLDocument &GetMarkup() const { return markup_; }
  bool IsTextRectValid() const { return rectValid_ != 0; }
  const MGLSpriteRect &GetTextRect() const { return rectText_; }

 private:
  // The lettering state elements change and restore.
  struct SavedLettering {
    LetteringContext context;
    LetteringDecoration decoration;
    SSystem::SString face;
    FontStyle fontStyle;
    // The gradation's colours: a style set inside the element may free what the decoration
    // pointed at.
    std::vector<uint32_t> gradation;
  };

  void SaveLettering(SavedLettering *saved);
  void RestoreLettering(const SavedLettering &saved);
  void CreateCurrentFont();
  void SetCurrentFace(const SSystem::SString &face);
  void RepointStyleStrings();
  void ClearItems();
  void MergeTextRect(int64_t left, int64_t top, int64_t right, int64_t bottom);
  void ReserveItems(size_t count);
  void AppendItem(std::unique_ptr<MessageItem> item);
  // Lays "\n" out with the current font and context.
  void LayoutLineFeed();
  int32_t LayoutNode(const SSystem::SXMLDocument *node, uint32_t depth);
  int32_t LayoutChildNodes(const SSystem::SXMLDocument *node, uint32_t depth);
  int32_t LayoutText(const SSystem::SString &text);
  int32_t LayoutFont(const SSystem::SXMLDocument *element, uint32_t depth);
  int32_t LayoutStyle(const SSystem::SXMLDocument *element, uint32_t depth);
  int32_t LayoutPhrase(const SSystem::SXMLDocument *element, uint32_t depth);
  int32_t LayoutRuby(const SSystem::SXMLDocument *element, uint32_t depth);
  int32_t LayoutLink(const SSystem::SXMLDocument *element);
  int32_t LayoutExtensionFont(const SSystem::SXMLDocument *element);
  int32_t LayoutSpeed(const SSystem::SXMLDocument *element, uint32_t depth);
  // The item's image placed in the atlas when there is one.
  void PlaceInAtlas(std::unique_ptr<MGLImageObject> &image);
  MessageLink *FindLinkAt(int64_t x, int64_t y);
  void LayoutMarkupAgain();
  void RestartLayoutContext();
  class AtlasFillHold;  // raises busyCount_ while a layout fills the atlas


  std::vector<std::unique_ptr<MessageItem>> items_;
  uint8_t rectValid_ = 0;
  MGLSpriteRect rectText_{0, 0, -1, -1};
  uint32_t timeEnd_ = 0;
  uint32_t timeNext_ = 0;
  uint32_t timeShown_ = 0;
  uint32_t speedRatio_ = 256;
  SSystem::SString faceHolder_;
  SSystem::SString rubyFaceHolder_;
  SSystem::SString prohibitionHolder_;
  MessageStyle style_;
  // What the body's and the three link decorations' gradation colours point at: the caller's
  // record lives only as long as the call that hands it over.
  std::vector<uint32_t> bodyGradation_;
  std::vector<uint32_t> linkGradation_[3];
  std::vector<uint32_t> restoredGradation_;  // what a restored decoration points at
  SSystem::SSmartReference<MGLSkinManager> skin_;
  LetteringContext context_;
  LetteringDecoration decoration_;
  SSystem::SString currentFaceHolder_;
  FontStyle fontStyle_;
  MGLFont font_;
  SSystem::SXMLDocument markup_;
  MessageLink *hoverLink_ = nullptr;
  std::unique_ptr<CharacterAtlas> atlas_;
  int32_t atlasPresent_ = 0;
  std::atomic<int32_t> busyCount_{0};
  uint8_t pendingSeparator_ = 0;
  bool paged_ = false;
  // Nesting of phrases being laid out: only the outermost one retries.
  uint32_t phraseDepth_ = 0;
};

}  // namespace MovenaGL
