// The edit sprite: one editable UTF-16 text with a selection and a caret, laid out paragraph
// by paragraph into a cache of line images for the visible part, drawn with a blinking caret,
// changed by keys, typed characters and input-method results, with undo and redo.
//
// Every index (caret, selection, line starts, undo records) counts UTF-16 units. Paragraphs
// are separated by CR, LF or CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/text/mgl_letterer.h"
#include "common/movenaglx/sprite/edit/mglx_legacy_game_mode.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/text/mglx_text_style.h"
#include "system/object/s_smart_reference.h"
#include "system/string/s_string.h"

namespace SSystem {
class SXMLDocument;
}

namespace MovenaGL {

class MGLSpriteEdit;
class MGLWindowMenu;
class MGLFont;

// What an edit tells the one listener it holds.
class MGLSpriteEditListener : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteEditListener)

 public:
  MGLSpriteEditListener() = default;
  ~MGLSpriteEditListener() override = default;

  virtual void OnTextChanged(MGLSpriteEdit *edit);
  virtual void OnSelectionChanged(MGLSpriteEdit *edit);
  virtual void OnScrolled(MGLSpriteEdit *edit);
  // May rewrite typed text in place before the edit's own filter runs.
  virtual void OnFilterInput(MGLSpriteEdit *edit, SSystem::SString &text);
};

class MGLSpriteEdit : public MGLSprite {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteEdit)

 public:
  enum EditFlags : uint32_t {
    flagMultiLine = 0x1,
    flagLineWrap = 0x2,
    flagAcceptReturn = 0x10,
    flagAcceptTab = 0x20,
    flagAutoIndent = 0x40,
    flagMultiLineTab = 0x80,
    flagReadOnly = 0x100,
    flagDenyAlphabet = 0x1000,
    flagDenyNumber = 0x2000,
    flagDeny8BitChar = 0x4000,
    flagDenyMBChar = 0x8000,
    flagStyleNumber = 0x10000,
    flagStylePassword = 0x20000,
    flagUnderbarCaret = 0x100000,
    flagIMEFont = 0x10000000,
  };
  enum FindFlags : uint32_t { findBackward = 0x1, findIgnoreCase = 0x2, findWholeWord = 0x4 };

  using TextStyle = MGLSpriteTextStyle::TextStyle;

  // The edit style; its bytes are also its saved form (reference fields saved as zeros).
  struct EditStyle {
    TextStyle textStyle;
    uint32_t nEditFlags = 0x33;
    int32_t nCaretWidth = 2;
    uint32_t nCaretBlinkInterval = 1000;
    uint32_t rgbaCaretColor = 0xFFFFFFFF;
    uint32_t rgbaSelBackColor = 0xFFFFFFFF;
    uint32_t reserved = 0;
    MGLLetteringDecoration decoSel{0, 0xFF000000};
    MGLFontStyle fontIME{0, 16, MGLSpriteTextStyle::kStandardFont};
  };

  // One undo step: applying it changes the edit and gives the step that reverses it.
  class UndoObject : public BSLObject {
    BSL_DECLARE_RUNTIME_CLASS(UndoObject)

   public:
    UndoObject() = default;
    ~UndoObject() override = default;
    virtual UndoObject *Undo(MGLSpriteEdit *edit) = 0;
    virtual UndoObject *Redo(MGLSpriteEdit *edit) = 0;
  };

  // [start, end) is what the change inserted; removed is what it took out.
  class UndoRecord : public UndoObject {
    BSL_DECLARE_RUNTIME_CLASS(UndoRecord)

   public:
    UndoRecord() = default;
    UndoObject *Undo(MGLSpriteEdit *edit) override;
    UndoObject *Redo(MGLSpriteEdit *edit) override;

    uint64_t start = 0;
    uint64_t end = 0;
    SSystem::SString removed;
  };

  // One laid-out paragraph (or the visible tail of the top one).
  struct CharBox {
    int32_t x, y, w, h;
  };
  struct LineRecord {
    MGLImage *image = nullptr;  // owned
    uint32_t backColor = 0;
    int32_t x = 0, y = 0;
    int32_t imageX = 0, imageY = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool needsLayout = false;
    uint64_t start = 0;
    uint64_t selStart = 0, selEnd = 0;
    std::vector<CharBox> boxes;
    std::vector<uint32_t> backgrounds;
    uint32_t Count() const { return static_cast<uint32_t>(boxes.size()); }
  };

  // A position marker that follows text changes.
  struct Marker {
    uint64_t index = 0;
  };

  // What a tap hands to the system's text-entry dialog.
  struct TextEntryRequest {
    SSystem::SSmartReference<MGLSpriteEdit> edit;
    SSystem::SString text;
    SSystem::SString auxiliary;
    uint32_t styleBits = 0;  // 0x1 multi-line, 0x2 number, 0x4 password
  };

  struct CaretRect {
    int32_t x, y, w, h;
  };

  static constexpr const char *kEditLockSource = "common/movenaglx/sprite/mglx_sprite_edit";
  static constexpr uint64_t kDefaultUndoLimit = 256;
  // GetMouseCursor's answer: the text-beam cursor ("IDC_IBEAM").
  static constexpr int32_t kIBeamCursor = 1;
  static constexpr const wchar_t *kIBeamCursorName = L"IDC_IBEAM";

  // The largest font size, line height, character and tab pitch and caret width the edit
  // keeps (either sign for the signed ones): styles are set freely by scripts, skins and saved
  // games, and the layout adds and multiplies these in 32 bits.
  static constexpr int32_t kMaxStyleMetric = 4096;
  // The style with those metrics held to that range.
  static EditStyle BoundEditStyle(const EditStyle &style);

  MGLSpriteEdit();
  // The copy Duplicate makes: text, style, cache and view; no listener, lists or menu.
  MGLSpriteEdit(const MGLSpriteEdit &source);
  MGLSpriteEdit &operator=(const MGLSpriteEdit &) = delete;
  ~MGLSpriteEdit() override;

  // Object slots.
  MGLObject *Duplicate() override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;

  // Sprite overrides.
  SSystem::SString GetText() override;
  void SetText(const SSystem::SString &text) override;
  void SetTextFont(const wchar_t *fontName, int32_t size) override;
  int32_t LoadXMLAttributes(const SSystem::SXMLDocument *element, SSystem::SXMLDocument *reply) override;
  const wchar_t *GetSerialClassName() override;
  void OnTimer(uint32_t elapsed) override;
  void Render(MGLPaintContextInterface *context, int32_t view) override;
  bool IsHitSprite(double x, double y) override;
  bool OnMouseMove(double x, double y, uint64_t flags) override;
  void OnMouseLeave(uint64_t flags) override;
  int32_t GetMouseCursor(double x, double y, uint64_t flags) override;
  bool OnMouseWheel(double x, double y, int32_t delta, uint64_t flags) override;
  bool OnLButtonDown(double x, double y, uint64_t flags) override;
  bool OnLButtonUp(double x, double y, uint64_t flags) override;
  bool OnLButtonDblClk(double x, double y, uint64_t flags) override;
  bool OnRButtonDown(double x, double y, uint64_t flags) override;
  bool OnRButtonUp(double x, double y, uint64_t flags) override;
  bool OnKeyDown(uint32_t key, uint64_t flags) override;
  bool OnKeyUp(uint32_t key, uint64_t flags) override;
  bool OnChar(uint16_t character) override;
  bool OnStartComposition(MGLSpriteCompositionInfo *info) override;
  bool OnEndComposition() override;
  bool OnCompositionString(const MGLSpriteCompositionString *composition) override;
  bool QueryCommand(const wchar_t *command, int64_t param, int64_t code) override;

  // The edit's own slots.
  virtual uint64_t GetCursorIndex();
  virtual void GetSel(uint64_t &start, uint64_t &end);
  virtual void SetSel(int64_t first, int64_t second);
  virtual SSystem::SString GetSelText();
  virtual SSystem::SString GetRangeText(uint64_t first, uint64_t last);
  virtual bool CanCopyText();
  virtual bool CanCutText();
  virtual bool CanPasteText();
  virtual void DoClear();
  virtual void DeleteSelection(UndoRecord *record);
  virtual void DoCut();
  virtual void CutSelection(UndoRecord *record);
  virtual void DoCopy();
  virtual void CopySelection();
  virtual void DoPaste();
  virtual void PasteText(UndoRecord *record);
  virtual void DoReplace(const wchar_t *text);
  virtual void ReplaceSelection(const wchar_t *text, UndoRecord *record);
  virtual bool CanUndo();
  virtual void Undo();
  virtual bool CanRedo();
  virtual void Redo();
  virtual bool DoFindText(const wchar_t *pattern, uint32_t flags);
  virtual bool DoFindTextFrom(uint64_t position, const wchar_t *pattern, uint32_t flags);
  virtual void PrepareLineLayout(const SSystem::SString &paragraph, uint64_t start);
  virtual void GetLineBackColor(int32_t &out, LineRecord *record, uint64_t start, uint64_t paragraph);
  virtual void GetDecorationRun(MGLLetteringDecoration &out, uint32_t &background, uint64_t &run,
                                const SSystem::SString &paragraph, uint64_t start);
  virtual void AdjustLineImage(int32_t size[2], int32_t offset[2], LineRecord *record, const wchar_t *text);
  virtual void FinishLineImage(LineRecord *record, const wchar_t *text);
  virtual int32_t GetCharClass(uint32_t character);
  virtual bool IsProhibitedChar(uint32_t character);
  virtual void FilterInputText(SSystem::SString &text);

  // Style.
  void SetEditStyle(const EditStyle &style);
  EditStyle GetEditStyle() const { return style_; }
  static void ReadEditStyleXML(EditStyle &style, SSystem::SString &face, SSystem::SString &faceIME,
                               const SSystem::SXMLDocument *element);
  static void ReadLegacyEditStyleXML(EditStyle &style, SSystem::SString &face, SSystem::SString &faceIME,
                                     const SSystem::SXMLDocument *element);
  // The name a skin's "item_name" gives the box; empty when none was given.
  void SetItemName(const SSystem::SString &name) { itemName_ = name; }
  const SSystem::SString &GetItemName() const { return itemName_; }

  // Text model.
  void AttachEditListener(MGLSpriteEditListener *listener);
  MGLSpriteEditListener *GetEditListener() const { return listener_.Get(); }
  SSystem::SString GetLineText(uint64_t paragraph, uint64_t offset);
  uint64_t GetLineFromIndex(uint64_t index);
  void GetWordRange(uint64_t index, uint64_t *start, uint64_t *end);
  void PushUndo(UndoRecord *record);
  const std::vector<uint32_t> &GetLineStarts() const { return lineStarts_; }
  uint64_t GetParagraphCount() const { return lineStarts_.size(); }
  uint64_t GetTextLength() const { return text_.size(); }
  const std::u16string &GetTextUnits() const { return text_; }
  size_t GetUndoCount() const { return undo_.size(); }
  size_t GetRedoCount() const { return redo_.size(); }
  const UndoObject *GetUndoAt(size_t index) const { return index < undo_.size() ? undo_[index] : nullptr; }
  uint64_t undoLimit = kDefaultUndoLimit;
  int32_t GetLineHeight() const;
  // The text last prepared for a clipboard (this platform has none to receive it).
  const std::vector<uint32_t> &GetPreparedClipboardText() const { return clipboard_; }

  // Layout and view. The base sprite's scroll operations by bar stay reachable beside the
  // edit's own view position.
  using MGLSprite::GetScrollPos;
  using MGLSprite::SetScrollPos;
  void UpdateLayout();
  void InvalidateRange(uint64_t a, uint64_t b, int64_t delta, bool textMode);
  bool GetCaretRect(CaretRect &rect, uint64_t index);
  void GetCharPosFromIndex(uint64_t index, int32_t *x, int32_t *y);
  int64_t IndexFromPoint(int32_t x, int32_t y);
  void ScrollDeltaVertical(int32_t rows);
  void GetScrollPos(int32_t *topOffset, int32_t *scrollX, int32_t *topParagraph);
  void SetScrollPos(int32_t x, int32_t paragraph, int32_t offset, int32_t y);
  int32_t GetScrollY() const { return scrollY_; }
  int32_t GetScrollX() const { return scrollX_; }
  int32_t GetTopParagraph() const { return topParagraph_; }
  const std::vector<LineRecord *> &GetLineCache() const { return cache_; }
  uint32_t GetBlinkPhase() const { return blinkPhase_; }
  // The caret's opacity (0 to 256) at the current blink phase.
  int32_t GetCaretOpacity() const;
  // The caret rectangle as drawn, or false when the caret is not laid out.
  bool GetCaretDrawRect(CaretRect &rect);

  // Input state.
  MGLWindowMenu *GetContextMenu() const { return menu_; }
  bool IsDragging() const { return dragging_; }

  // The window that shows a pop-up menu for the point (the window sprite's look-up), or null;
  // installed by the window layer. Null: no context menu is built.
  using WindowLookup = SSystem::SObject *(*)(MGLSprite *sprite, double x, double y);
  static void SetWindowLookup(WindowLookup lookup);

 protected:
  void RebuildLineStarts();
  void ClearLineCache();
  void NotifyTextChanged();
  void NotifySelectionChanged();
  void NotifyScrolled();
  // Brings the caret into view; true when the view changed.
  bool ScrollCaretIntoView();
  int32_t ViewWidth();
  int32_t ViewHeight();
  // The step of one character: the fixed pitch, else its glyph's advance; scaled, spaced.
  int64_t CharPitch(MGLFont &font, uint32_t code);
  void PointStyleReferences();
  void ReleaseUndoList(std::vector<UndoObject *> &list);
  void ApplyMovement(uint64_t caret, uint64_t flags);
  bool VerticalMove(bool up, uint64_t flags, uint64_t *target);
  void InsertTab(bool shift);
  void ReleaseMenu();

  SSystem::SSmartReference<MGLSpriteEditListener> listener_;
  SSystem::SString face_;
  SSystem::SString faceIME_;
  EditStyle style_;
  SSystem::SString auxiliary_;
  SSystem::SString itemName_;
  std::u16string text_;
  std::vector<uint32_t> lineStarts_{0};
  std::vector<Marker *> markers_;
  std::vector<LineRecord *> cache_;
  int32_t topParagraph_ = 0;
  int32_t topOffset_ = 0;
  int32_t scrollX_ = 0;
  int32_t scrollY_ = 0;
  uint64_t selStart_ = 0;
  uint64_t selEnd_ = 0;
  uint64_t caret_ = 0;
  int32_t rememberedX_ = -1;
  std::vector<UndoObject *> undo_;
  std::vector<UndoObject *> redo_;
  uint32_t blinkPhase_ = 0;
  bool dragging_ = false;
  bool wordDrag_ = false;
  bool dragMoved_ = false;
  uint64_t dragAnchorStart_ = 0;
  uint64_t dragAnchorEnd_ = 0;
  MGLWindowMenu *menu_ = nullptr;
  uint32_t menuSet_ = 0;
  std::vector<uint32_t> clipboard_;
  // Owned copies of the prohibition text and the decoration value lists the style refers to.
  std::wstring prohibition_;
  bool hasProhibition_ = true;
  std::vector<uint32_t> gradation_;
  std::vector<uint32_t> gradationSel_;
};

static_assert(sizeof(MGLSpriteEdit::EditStyle) == 256);
static_assert(offsetof(MGLSpriteEdit::EditStyle, nEditFlags) == 160);
static_assert(offsetof(MGLSpriteEdit::EditStyle, decoSel) == 184);
static_assert(offsetof(MGLSpriteEdit::EditStyle, fontIME) == 240);


}  // namespace MovenaGL
