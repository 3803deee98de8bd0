// The edit sprite's text model: text, selection, line starts, undo and redo, find, character
// classes, the input filter, the style and its XML readers, saving and copying.
#include "common/movenaglx/sprite/edit/mglx_sprite_edit.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/window/mgl_window_menu.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"
#include "common/movenaglx/sprite/edit/mglx_sprite_edit_detail.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePlainEditSprite() { return new MGLSpriteEdit(); }

const MGLClassRegistration kEditSpriteRegistration(MGLSpriteEdit::kClassRecord);

// Goes only from false to true and publishes no other data, so relaxed ordering is enough for a
// reader on another thread.
std::atomic<bool> editLegacyGameMode{false};

// Byte ranges of the saved style that hold addresses or padding: written as zeros.
constexpr struct {
  // Offsets into the in-memory layout of EditStyle, which SaveObject copies byte for byte. A field
  // added, moved or resized there shifts them, so this table has to follow, and older saves stop
  // matching the new layout.
  size_t offset;
  size_t size;
} kEditStyleZeroRanges[] = {
    {4, 4}, {16, 8}, {92, 4}, {96, 8}, {140, 4}, {144, 8}, {220, 4}, {224, 8}, {248, 8},
};

bool EditIsAsciiLetter(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool EditIsDigit(uint32_t c) { return c >= '0' && c <= '9'; }
// DoFindTextFrom multiplies this result by 32, the distance between the two ASCII cases, and
// relies on true counting as 1.
bool EditIsLower(uint32_t c) { return c >= 'a' && c <= 'z'; }

// Writes the count in UTF-16 units, not in bytes, then two bytes per unit: a text of two letters
// takes 4 + 4 = 8 bytes. ReadEditText is the mirror of this, so the two have to change together.
bool WriteEditText(SSystem::SFileInterface *stream, const char16_t *units, uint32_t n) {
  if (!SpriteStream::WriteValue<uint32_t>(stream, n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    if (!SpriteStream::WriteValue<uint16_t>(stream, static_cast<uint16_t>(units[i]))) return false;
  }
  return true;
}

// 0 read, 1 failed (a length past the bytes left fails before anything grows).
int32_t ReadEditText(SSystem::SFileInterface *stream, std::u16string *out) {
  // The units are gathered in a local string and moved out at the end, so a stream cut short
  // halfway leaves *out as it was. A count of 0 gives an empty string.
  uint32_t n = 0;
  if (!SpriteStream::ReadValue(stream, &n)) return 1;
  if (!SpriteStream::CountFits(stream, n, 2)) return 1;
  std::u16string units(n, u'\0');
  for (uint32_t i = 0; i < n; ++i) {
    uint16_t unit = 0;
    if (!SpriteStream::ReadValue(stream, &unit)) return 1;
    units[i] = static_cast<char16_t>(unit);
  }
  *out = std::move(units);
  return 0;
}

// The tokens of an attribute, split at white space.
std::vector<std::u16string> EditAttrTokens(const SSystem::SXMLDocument *element, const wchar_t *name) {
  // A missing attribute and one holding only white space both give no tokens. Several separators
  // in a row never produce an empty token, because a token is pushed only when it has units.
  std::vector<std::u16string> tokens;
  const SSystem::SString *value = element->FindAttrText(name);
  if (value == nullptr) return tokens;
  const std::u16string text = EditDetail::FromSString(*value);
  std::u16string token;
  for (char16_t c : text) {
    // Besides the ASCII control codes and the space, the no-break space (U+00A0) and the byte
    // order mark (U+FEFF) separate tokens.
    if (c <= 32 || c == 0xA0 || c == 0xFEFF) {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token.push_back(c);
    }
  }
  // The last token has no separator after it to push it.
  if (!token.empty()) tokens.push_back(token);
  return tokens;
}

bool EditTokenIs(const std::u16string &token, const char *text) {
  const size_t n = std::strlen(text);
  // Comparing the lengths first keeps "tab" from matching the beginning of "table". The comparison
  // is exact, case included.
  if (token.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (token[i] != static_cast<char16_t>(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

SSystem::SXMLDocument *EditFirstChild(const SSystem::SXMLDocument *element, const wchar_t *name) {
  return element->FindElement(SSystem::SXMLDocument::xmlTag, name);
}

int32_t EditClampInt(int64_t value) {
  // Saturates instead of wrapping: 5000000000 becomes 2147483647, where a plain cast would leave
  // 705032704.
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

void mglxSetLegacyGameMode() { editLegacyGameMode.store(true, std::memory_order_relaxed); }
bool mglxIsLegacyGameMode() { return editLegacyGameMode.load(std::memory_order_relaxed); }

// The base handlers do nothing, so a listener overrides just those it needs. OnFilterInput
// receives the text by reference and may rewrite it before FilterInputText applies the edit flags.
BSL_IMPLEMENT_RUNTIME_CLASS(MGLSpriteEditListener, "MovenaGL::MGLSpriteEditListener", SSystem::SObject)

void MGLSpriteEditListener::OnTextChanged(MGLSpriteEdit *) {}
void MGLSpriteEditListener::OnSelectionChanged(MGLSpriteEdit *) {}
void MGLSpriteEditListener::OnScrolled(MGLSpriteEdit *) {}
void MGLSpriteEditListener::OnFilterInput(MGLSpriteEdit *, SSystem::SString &) {}

// PushUndo uses BSLCast to tell an UndoRecord from another kind of UndoObject before merging,
// which is what these runtime classes serve.
BSL_IMPLEMENT_RUNTIME_CLASS(MGLSpriteEdit::UndoObject, "MovenaGL::MGLSpriteEdit::UndoObject", BSLObject)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLSpriteEdit::UndoRecord, "MGLSpriteEdit::UndoRecord", MGLSpriteEdit::UndoObject)

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteEdit, "MovenaGL::MGLSpriteEdit", CreatePlainEditSprite, MGLSprite)

// Construction, copies and destruction.

MGLSpriteEdit::MGLSpriteEdit() {
  uiFlags_ |= uiFocusable;
  face_ = SSystem::SString(MGLSpriteTextStyle::kStandardFont);
  faceIME_ = SSystem::SString(MGLSpriteTextStyle::kStandardFont);
  prohibition_ = kDefaultLineStartProhibition;
  // Runs last, since it takes the addresses of the strings set above.
  PointStyleReferences();
}

// Copies text, style, line cache, selection and scroll position. The undo lists, markers, listener
// and menu are not taken over, so a copy starts with nothing to undo although it shows the same
// text.
MGLSpriteEdit::MGLSpriteEdit(const MGLSpriteEdit &source) : MGLSprite(source) {
  // The lock needs a sprite that is not const. It is held to the end so that text, line starts and
  // cache are copied from one and the same state.
  auto &from = const_cast<MGLSpriteEdit &>(source);
  EditDetail::LockScope hold(&from, __LINE__);
  face_ = from.face_;
  faceIME_ = from.faceIME_;
  style_ = from.style_;
  prohibition_ = from.prohibition_;
  hasProhibition_ = from.hasProhibition_;
  gradation_ = from.gradation_;
  gradationSel_ = from.gradationSel_;
  // Until here the pointers inside the copied style_ lead into the source's strings and colour
  // arrays. Left so, they would dangle as soon as the source changed a face or was destroyed.
  PointStyleReferences();
  text_ = from.text_;
  lineStarts_ = from.lineStarts_;
  for (const LineRecord *line : from.cache_) {
    auto *copy = new LineRecord(*line);
    // The record's copy constructor has copied the image pointer too. It is cleared before
    // anything else because ClearLineCache deletes the image of every record, and a shared one
    // would be deleted twice.
    copy->image = nullptr;
    if (line->image != nullptr) {
      copy->image = new MGLImage();
      if (MGLImage::DuplicateImage(copy->image, line->image, 0) != 0) {
        // A failed duplication leaves the record without an image rather than with a partly filled
        // one; the copy itself goes on.
        delete copy->image;
        copy->image = nullptr;
      }
    }
    cache_.push_back(copy);
  }
  topParagraph_ = from.topParagraph_;
  topOffset_ = from.topOffset_;
  scrollX_ = from.scrollX_;
  scrollY_ = from.scrollY_;
  selStart_ = from.selStart_;
  selEnd_ = from.selEnd_;
  caret_ = from.caret_;
  undoLimit = from.undoLimit;
  blinkPhase_ = from.blinkPhase_;
}

MGLSpriteEdit::~MGLSpriteEdit() {
  ReleaseMenu();
  ReleaseUndoList(redo_);
  ReleaseUndoList(undo_);
  ClearLineCache();
  for (Marker *marker : markers_) delete marker;
  markers_.clear();
}

MGLObject *MGLSpriteEdit::Duplicate() { return new MGLSpriteEdit(*this); }

const wchar_t *MGLSpriteEdit::GetSerialClassName() { return L"RuxalTez4.EditSprite"; }

void MGLSpriteEdit::ReleaseUndoList(std::vector<UndoObject *> &list) {
  for (UndoObject *entry : list) delete entry;
  list.clear();
}

// Each record owns its image, so both go together. The methods that change the style or set a
// whole new text call this before UpdateLayout, so that no image made for the old state remains.
void MGLSpriteEdit::ClearLineCache() {
  for (LineRecord *line : cache_) {
    delete line->image;
    delete line;
  }
  cache_.clear();
}

// style_ holds plain pointers into face_, faceIME_, prohibition_ and the two gradation arrays,
// which own the storage. Any method that assigns one of those members, or overwrites style_ as a
// whole, must call this afterwards: an assignment may move the storage and leave the old pointer
// dangling. Empty gradations are given as null with a count of 0.
void MGLSpriteEdit::PointStyleReferences() {
  style_.textStyle.font.strFace = face_.GetWideCharArray();
  style_.fontIME.strFace = faceIME_.GetWideCharArray();
  style_.textStyle.context.strProhibition = hasProhibition_ ? prohibition_.c_str() : nullptr;
  style_.textStyle.decoration.gradationColors = gradation_.empty() ? nullptr : gradation_.data();
  style_.textStyle.decoration.gradationCount = static_cast<uint32_t>(gradation_.size());
  style_.decoSel.gradationColors = gradationSel_.empty() ? nullptr : gradationSel_.data();
  style_.decoSel.gradationCount = static_cast<uint32_t>(gradationSel_.size());
}

// Listener.

void MGLSpriteEdit::AttachEditListener(MGLSpriteEditListener *listener) {
  EditDetail::LockScope hold(this, __LINE__);
  listener_ = listener;
}

void MGLSpriteEdit::NotifyTextChanged() {
  // The pointer is fetched anew for each notification and tested, so an edit without a listener
  // makes no call.
  if (MGLSpriteEditListener *listener = listener_.Get()) listener->OnTextChanged(this);
}

void MGLSpriteEdit::NotifySelectionChanged() {
  if (MGLSpriteEditListener *listener = listener_.Get()) listener->OnSelectionChanged(this);
}

void MGLSpriteEdit::NotifyScrolled() {
  if (MGLSpriteEditListener *listener = listener_.Get()) listener->OnScrolled(this);
}

// Style.

MGLSpriteEdit::EditStyle MGLSpriteEdit::BoundEditStyle(const EditStyle &style) {
  EditStyle bounded = style;
  // Signed metrics are limited on both sides, while the sizes below are unsigned and need only the
  // upper bound. SetEditStyle and LoadObject share this function, so a style from a save obeys the
  // same limits as one set by a caller. The strings and arrays the style points to are not copied
  // here.
  auto metric = [](int32_t &value) { value = std::clamp(value, -kMaxStyleMetric, kMaxStyleMetric); };
  auto size = [](uint32_t &value) { value = std::min(value, static_cast<uint32_t>(kMaxStyleMetric)); };
  size(bounded.textStyle.font.nSize);
  size(bounded.fontIME.nSize);
  MGLLetteringContext &context = bounded.textStyle.context;
  metric(context.pitchLine);
  metric(context.pitchChar);
  metric(context.offsetChar);
  metric(context.pitchTab);
  metric(bounded.nCaretWidth);
  return bounded;
}

void MGLSpriteEdit::SetEditStyle(const EditStyle &style) {
  EditDetail::LockScope hold(this, __LINE__);
  const EditStyle given = BoundEditStyle(style);
  // From this assignment until PointStyleReferences below, style_ points into the caller's strings
  // and arrays. The members in between take their own copies, after which the caller's storage is
  // no longer needed.
  style_ = given;
  face_ = given.textStyle.font.strFace != nullptr ? SSystem::SString(given.textStyle.font.strFace) : SSystem::SString();
  // The input-method face is taken only from a style that says it holds one; otherwise the
  // edit keeps its own.
  if ((given.nEditFlags & flagIMEFont) != 0) {
    // Without the flag the size and other fields of fontIME still come from the given style; only
    // the face name stays the edit's own, and PointStyleReferences puts its address back.
    faceIME_ = given.fontIME.strFace != nullptr ? SSystem::SString(given.fontIME.strFace) : SSystem::SString();
  }
  // A null list and an empty one are kept apart: hasProhibition_ makes PointStyleReferences hand
  // back null for the first and a pointer to an empty string for the second.
  hasProhibition_ = given.textStyle.context.strProhibition != nullptr;
  prohibition_ = hasProhibition_ ? std::wstring(given.textStyle.context.strProhibition) : std::wstring();
  const MGLLetteringDecoration &deco = given.textStyle.decoration;
  // Null colours form an empty range whatever gradationCount says, and PointStyleReferences then
  // sets the count to 0 to match.
  gradation_.assign(deco.gradationColors, deco.gradationColors != nullptr ? deco.gradationColors + deco.gradationCount
                                                                          : deco.gradationColors);
  const MGLLetteringDecoration &sel = given.decoSel;
  gradationSel_.assign(sel.gradationColors,
                       sel.gradationColors != nullptr ? sel.gradationColors + sel.gradationCount : sel.gradationColors);
  PointStyleReferences();
  // Cached lines carry images of the old style, so they go before the layout is made again.
  ClearLineCache();
  UpdateLayout();
  PostUpdate(nullptr);
}

int32_t MGLSpriteEdit::GetLineHeight() const {
  // A line pitch of 0 or less means the font size decides: pitch 20 with size 16 gives 20, pitch 0
  // with size 16 gives 16.
  const int32_t pitch = style_.textStyle.context.pitchLine;
  return pitch >= 1 ? pitch : static_cast<int32_t>(style_.textStyle.font.nSize);
}

void MGLSpriteEdit::SetTextFont(const wchar_t *fontName, int32_t size) {
  EditDetail::LockScope hold(this, __LINE__);
  face_ = fontName != nullptr ? SSystem::SString(fontName) : SSystem::SString();
  MGLSpriteTextStyle::ResolveFontFace(face_);
  // A size of 0 keeps the current one. Others are capped here because this path does not pass
  // through BoundEditStyle.
  if (size != 0) style_.textStyle.font.nSize = std::min(static_cast<uint32_t>(size), static_cast<uint32_t>(kMaxStyleMetric));
  PointStyleReferences();
  ClearLineCache();
  UpdateLayout();
  PostUpdate(nullptr);
}

// Text and line starts.

SSystem::SString MGLSpriteEdit::GetText() {
  EditDetail::LockScope hold(this, __LINE__);
  return EditDetail::ToSString(text_);
}

void MGLSpriteEdit::SetText(const SSystem::SString &text) {
  EditDetail::LockScope hold(this, __LINE__);
  // Undo records hold indices into the text they were made for, so none of them can be applied
  // once the whole text is replaced.
  ReleaseUndoList(undo_);
  ReleaseUndoList(redo_);
  text_ = EditDetail::FromSString(text);
  ClearLineCache();
  // Line starts have to match the new text before the layout and the selection are worked out. The
  // listener is told last, when all of it agrees.
  RebuildLineStarts();
  UpdateLayout();
  SetSel(0, 0);
  PostUpdate(nullptr);
  NotifyTextChanged();
}

void MGLSpriteEdit::RebuildLineStarts() {
  // The first line starts at 0 even in an empty text, so the list is never empty after this call.
  // The starts rise strictly, which the binary search in GetLineFromIndex depends on.
  lineStarts_.assign(1, 0);
  const size_t n = text_.size();
  for (size_t i = 0; i < n; ++i) {
    if (text_[i] == u'\r') {
      // A carriage return followed by a line feed is one break. In a text of "ab", CR, LF, "cd",
      // LF the starts are 0, 4 and 7; the last equals the text length and stands for the empty
      // line after the final break.
      if (i + 1 < n && text_[i + 1] == u'\n') ++i;
      lineStarts_.push_back(static_cast<uint32_t>(i + 1));
    } else if (text_[i] == u'\n') {
      lineStarts_.push_back(static_cast<uint32_t>(i + 1));
    }
  }
}

uint64_t MGLSpriteEdit::GetLineFromIndex(uint64_t index) {
  EditDetail::LockScope hold(this, __LINE__);
  if (lineStarts_.size() < 2) return 0;
  const auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), index);
  return it == lineStarts_.begin() ? 0 : static_cast<uint64_t>(it - lineStarts_.begin() - 1);
}

SSystem::SString MGLSpriteEdit::GetLineText(uint64_t paragraph, uint64_t offset) {
  EditDetail::LockScope hold(this, __LINE__);
  if (paragraph >= lineStarts_.size()) return SSystem::SString();
  const uint64_t lineStart = lineStarts_[paragraph];
  const uint64_t end = paragraph + 1 < lineStarts_.size() ? lineStarts_[paragraph + 1] : text_.size();
  // The offset counts without sign: a negative one lies past the line, never before its start.
  if (offset >= end - lineStart) return SSystem::SString();
  const uint64_t start = lineStart + offset;
  if (start >= text_.size()) return SSystem::SString();
  return EditDetail::ToSString(text_.substr(start, end - start));
}

// Selection.

uint64_t MGLSpriteEdit::GetCursorIndex() { return caret_; }

void MGLSpriteEdit::GetSel(uint64_t &start, uint64_t &end) {
  EditDetail::LockScope hold(this, __LINE__);
  start = selStart_;
  end = selEnd_;
}

void MGLSpriteEdit::SetSel(int64_t first, int64_t second) {
  EditDetail::LockScope hold(this, __LINE__);
  const uint64_t length = text_.size();
  // A negative position means the end of the text, so SetSel(0, -1) selects everything.
  const uint64_t a = first < 0 ? length : static_cast<uint64_t>(first);
  const uint64_t b = second < 0 ? length : static_cast<uint64_t>(second);
  // The range that loses its highlight is invalidated while the members still hold it; the new
  // range follows after the change.
  InvalidateRange(selStart_, selEnd_, 0, false);
  // The caret goes to the second argument, so the order of the two carries the direction. In a
  // text of 10 units SetSel(8, 3) selects 3 to 8 with the caret at 3, while SetSel(3, 8) puts it
  // at 8.
  caret_ = std::min(b, length);
  const uint64_t lo = std::min(a, b), hi = std::max(a, b);
  // Both ends past the text collapse to an empty selection at its end. After this block selStart_
  // <= selEnd_ <= length holds, which the erase and insert calls of the editing methods rely on.
  if (lo >= length) {
    selStart_ = selEnd_ = length;
  } else {
    selStart_ = lo;
    selEnd_ = std::min(hi, length);
  }
  blinkPhase_ = 0;
  InvalidateRange(selStart_, selEnd_, 0, false);
  // The layout is brought up to date before the caret is scrolled into view, and the scroll
  // notification is sent only when that call reports a change.
  UpdateLayout();
  if (ScrollCaretIntoView()) NotifyScrolled();
  NotifySelectionChanged();
}

SSystem::SString MGLSpriteEdit::GetSelText() {
  EditDetail::LockScope hold(this, __LINE__);
  return GetRangeText(selStart_, selEnd_);
}

SSystem::SString MGLSpriteEdit::GetRangeText(uint64_t first, uint64_t last) {
  EditDetail::LockScope hold(this, __LINE__);
  if (first >= last || first >= text_.size()) return SSystem::SString();
  const uint64_t end = std::min<uint64_t>(last, text_.size());
  return EditDetail::ToSString(text_.substr(first, end - first));
}

bool MGLSpriteEdit::CanCopyText() {
  EditDetail::LockScope hold(this, __LINE__);
  // An empty selection still allows copying while it lies before the end of the text, because
  // CopySelection then takes the whole line.
  return selStart_ != selEnd_ || selStart_ < text_.size();
}

bool MGLSpriteEdit::CanCutText() {
  EditDetail::LockScope hold(this, __LINE__);
  return selStart_ != selEnd_ && (style_.nEditFlags & flagReadOnly) == 0;
}

bool MGLSpriteEdit::CanPasteText() { return false; }

// Changes.

void MGLSpriteEdit::DoClear() {
  EditDetail::LockScope hold(this, __LINE__);
  if ((style_.nEditFlags & flagReadOnly) != 0) return;
  // DeleteSelection fills the record and PushUndo takes it over, either keeping it, merging it or
  // deleting it. It must not be touched after that. DoCut and DoReplace follow the same course.
  auto *record = new UndoRecord();
  DeleteSelection(record);
  PushUndo(record);
  NotifyTextChanged();
}

void MGLSpriteEdit::DeleteSelection(UndoRecord *record) {
  // Callers such as DoClear already hold the lock here, so it has to allow being taken again by
  // the same thread.
  EditDetail::LockScope hold(this, __LINE__);
  const uint64_t start = selStart_, end = selEnd_;
  if (record != nullptr) {
    // start and end mark where the new text will lie, not the old. A plain deletion puts nothing
    // in its place, so the two are equal; ReplaceSelection moves end on afterwards. The removed
    // text has to be fetched before the erase below.
    record->start = start;
    record->end = start;
    record->removed = GetSelText();
  }
  // The third argument is the change in length: deleting 3 to 8 passes -5.
  InvalidateRange(start, end, static_cast<int64_t>(start) - static_cast<int64_t>(end), true);
  text_.erase(start, end - start);
  RebuildLineStarts();
  // Needs the shortened text and its new line starts, since it clamps to the length and updates
  // the layout. It leaves an empty selection at the point where ReplaceSelection then inserts.
  SetSel(static_cast<int64_t>(start), static_cast<int64_t>(start));
}

void MGLSpriteEdit::DoCut() {
  EditDetail::LockScope hold(this, __LINE__);
  if ((style_.nEditFlags & flagReadOnly) != 0) return;
  auto *record = new UndoRecord();
  CutSelection(record);
  PushUndo(record);
  NotifyTextChanged();
}

void MGLSpriteEdit::CutSelection(UndoRecord *record) {
  EditDetail::LockScope hold(this, __LINE__);
  // The copy comes first because the deletion takes the selected text away. With an empty
  // selection the line is copied but nothing is deleted.
  CopySelection();
  DeleteSelection(record);
}

void MGLSpriteEdit::DoCopy() { CopySelection(); }

void MGLSpriteEdit::CopySelection() {
  EditDetail::LockScope hold(this, __LINE__);
  uint64_t start = selStart_, end = selEnd_;
  // Without a selection the whole line under the selection start is taken, its line break
  // included.
  if (start == end) {
    const uint64_t paragraph = GetLineFromIndex(start);
    start = paragraph < lineStarts_.size() ? lineStarts_[paragraph] : text_.size();
    end = paragraph + 1 < lineStarts_.size() ? lineStarts_[paragraph + 1] : text_.size();
  }
  clipboard_.clear();
  const std::wstring wide = EditDetail::ToUTF32(text_.data() + start, end - start);
  // Each element is one code point, so a character that takes two units in text_ takes one here.
  for (wchar_t c : wide) clipboard_.push_back(static_cast<uint32_t>(c));
  // This platform has no clipboard to take the prepared text.
}

void MGLSpriteEdit::DoPaste() {
  EditDetail::LockScope hold(this, __LINE__);
  if ((style_.nEditFlags & flagReadOnly) != 0) return;
  auto *record = new UndoRecord();
  PasteText(record);
  PushUndo(record);
  NotifyTextChanged();
}

void MGLSpriteEdit::PasteText(UndoRecord *) {}

void MGLSpriteEdit::DoReplace(const wchar_t *text) {
  EditDetail::LockScope hold(this, __LINE__);
  if ((style_.nEditFlags & flagReadOnly) != 0) return;
  auto *record = new UndoRecord();
  ReplaceSelection(text, record);
  PushUndo(record);
  NotifyTextChanged();
}

void MGLSpriteEdit::ReplaceSelection(const wchar_t *text, UndoRecord *record) {
  // Deleting first stores the old text in the record and leaves selStart_ at the insertion point.
  // For "hello" with 1 to 3 selected and "XYZ" given, the text becomes "hlo" and then "hXYZlo";
  // the record holds removed "el", start 1 and end 4.
  DeleteSelection(record);
  EditDetail::LockScope hold(this, __LINE__);
  const std::u16string units = EditDetail::FromUTF32(text);
  // Counted in UTF-16 units after the conversion, as all positions are. The number of wchar_t in
  // the argument can be smaller.
  const uint64_t n = units.size();
  const uint64_t p = selStart_;
  InvalidateRange(p, p, static_cast<int64_t>(n), true);
  text_.insert(p, units);
  RebuildLineStarts();
  UpdateLayout();
  SetSel(static_cast<int64_t>(p + n), static_cast<int64_t>(p + n));
  // Replaces the end that DeleteSelection set, so the record now spans the inserted text that an
  // undo has to take out.
  if (record != nullptr) record->end = p + n;
  rememberedX_ = -1;
}

// Undo and redo.

void MGLSpriteEdit::PushUndo(UndoRecord *record) {
  if (record == nullptr) return;
  EditDetail::LockScope hold(this, __LINE__);
  // A change that removed and inserted nothing is dropped before redo_ is emptied, so an empty
  // delete does not cost the user the steps that could be redone.
  if (record->removed.IsEmpty() && record->start == record->end) {
    delete record;
    return;
  }
  // The redo entries hold positions in a text that this new change has just altered.
  ReleaseUndoList(redo_);
  if (!undo_.empty()) {
    auto *newest = BSLCast<UndoRecord>(undo_.back());
    // Consecutive insertions become one undo step: a record over 5 to 6 followed by one over 6 to
    // 7 turns into a single one over 5 to 7. Both must be pure insertions that touch; as soon as
    // either removed text they stay apart, since one record can hold only one removed string.
    if (newest != nullptr && newest->end == record->start && record->start < record->end &&
        newest->start < newest->end && newest->removed.IsEmpty() && record->removed.IsEmpty()) {
      newest->end = record->end;
      delete record;
      return;
    }
  }
  if (undo_.size() > undoLimit) {
    // The newest entries are at the back, where Undo takes them, so the surplus is dropped from
    // the front.
    const size_t drop = undo_.size() - static_cast<size_t>(undoLimit);
    for (size_t i = 0; i < drop; ++i) delete undo_[i];
    undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(drop));
  }
  undo_.push_back(record);
}

bool MGLSpriteEdit::CanUndo() {
  EditDetail::LockScope hold(this, __LINE__);
  return !undo_.empty() && (style_.nEditFlags & flagReadOnly) == 0;
}

bool MGLSpriteEdit::CanRedo() {
  EditDetail::LockScope hold(this, __LINE__);
  return !redo_.empty() && (style_.nEditFlags & flagReadOnly) == 0;
}

void MGLSpriteEdit::Undo() {
  EditDetail::LockScope hold(this, __LINE__);
  if (undo_.empty() || undo_.back() == nullptr) return;
  UndoObject *entry = undo_.back();
  undo_.pop_back();
  // The reverse goes straight onto the other list. PushUndo would empty redo_, and with it the
  // steps undone earlier, and could merge separate steps into one.
  if (UndoObject *reverse = entry->Undo(this)) redo_.push_back(reverse);
  delete entry;
}

void MGLSpriteEdit::Redo() {
  EditDetail::LockScope hold(this, __LINE__);
  if (redo_.empty() || redo_.back() == nullptr) return;
  UndoObject *entry = redo_.back();
  redo_.pop_back();
  // Pushed directly for the same reason as in Undo: the remaining redo steps have to survive.
  if (UndoObject *reverse = entry->Redo(this)) undo_.push_back(reverse);
  delete entry;
}

// Selects what the change inserted and replaces it with what it removed, while ReplaceSelection
// fills a new record with the opposite change. With removed "el" over 1 to 4, "hXYZlo" becomes
// "hello" and the reverse holds "XYZ" over 1 to 3. The caller owns the returned record.
MGLSpriteEdit::UndoObject *MGLSpriteEdit::UndoRecord::Undo(MGLSpriteEdit *edit) {
  auto *reverse = new UndoRecord();
  edit->SetSel(static_cast<int64_t>(start), static_cast<int64_t>(end));
  // The local copy keeps the wide characters alive while the edit's text is being replaced.
  SSystem::SString text = removed;
  const wchar_t *wide = text.GetWideCharArray();
  edit->ReplaceSelection(wide != nullptr ? wide : L"", reverse);
  edit->NotifyTextChanged();
  return reverse;
}

// Each record already describes the step back from the present text, so redoing is the same
// operation as undoing.
MGLSpriteEdit::UndoObject *MGLSpriteEdit::UndoRecord::Redo(MGLSpriteEdit *edit) { return Undo(edit); }

// Find.

bool MGLSpriteEdit::DoFindText(const wchar_t *pattern, uint32_t flags) {
  EditDetail::LockScope hold(this, __LINE__);
  // A backward search begins at the selection's start and a forward one at its end, so a repeated
  // search moves away from the match it selected last.
  return DoFindTextFrom((flags & findBackward) != 0 ? selStart_ : selEnd_, pattern, flags);
}

bool MGLSpriteEdit::DoFindTextFrom(uint64_t position, const wchar_t *pattern, uint32_t flags) {
  if (pattern == nullptr || pattern[0] == 0) return false;
  EditDetail::LockScope hold(this, __LINE__);
  const uint64_t length = text_.size();
  const uint64_t patternLength = std::wcslen(pattern);
  const bool backward = (flags & findBackward) != 0;
  const bool wholeWord = (flags & findWholeWord) != 0;
  // Nothing past the end matches: a backward search from far beyond it starts at the end rather
  // than stepping down to it one unit at a time.
  if (backward && position > length) position = length;
  // Reads as 0 past the end. The pattern has no zero before its terminator, so a pattern that
  // would run over the end fails the comparison without a bounds check of its own.
  auto unitAt = [&](uint64_t i) -> uint32_t { return i < length ? text_[i] : 0; };
  // Every pass moves the position one unit or more toward an end, so the loop ends.
  // With whole words only run starts are candidates: backward the start of the run before
  // the position, forward the end of the run the position lies in (the next run's start).
  for (;;) {
    uint64_t s = 0, e = 0;
    if (backward) {
      if (position == 0) return false;
      --position;
      // In "foo bar" a backward search from 7 steps to 6 and then to 4, the start of "bar"; the
      // following passes try 3, the space, and then 0.
      if (wholeWord && position < length) {
        GetWordRange(position, &s, &e);
        position = s;
      }
    } else {
      if (position >= length) return false;
      if (wholeWord) {
        GetWordRange(position, &s, &e);
        position = e;
      } else {
        ++position;
      }
    }
    bool match = true;
    for (uint64_t k = 0; k < patternLength && match; ++k) {
      const uint32_t p = static_cast<uint32_t>(pattern[k]);
      const uint32_t t = unitAt(position + k);
      if (p == t) continue;
      // Adds 32 to one side for each lower-case letter on the other, so 'A' (65) against 'a' (97)
      // compares 97 with 97, while '[' (91) against '{' (123) stays unequal. Only the ASCII
      // letters are folded.
      match = (flags & findIgnoreCase) != 0 && p + 32 * EditIsLower(t) == t + 32 * EditIsLower(p);
    }
    if (!match) continue;
    if (wholeWord) {
      // The match must be exactly one run of one character class. A pattern that spans several,
      // such as two words with a space between, is therefore not found with whole words on.
      GetWordRange(position, &s, &e);
      if (s != position || e != position + patternLength) continue;
    }
    const int64_t from = static_cast<int64_t>(position), to = static_cast<int64_t>(position + patternLength);
    // The caret follows the second argument of SetSel, so it ends up on the side the search is
    // heading for.
    if (backward) {
      SetSel(to, from);
    } else {
      SetSel(from, to);
    }
    return true;
  }
}

void MGLSpriteEdit::GetWordRange(uint64_t index, uint64_t *start, uint64_t *end) {
  EditDetail::LockScope hold(this, __LINE__);
  const uint64_t length = text_.size();
  // At or past the end the range is empty. Everywhere else it holds at least the unit at index,
  // which is what makes the forward whole-word search advance on each pass.
  if (index >= length) {
    *start = *end = length;
    return;
  }
  // In "foo, bar" index 1 gives 0 to 3, index 3 gives the comma alone, 3 to 4, and index 4 the
  // space, 4 to 5.
  const int32_t c = GetCharClass(text_[index]);
  uint64_t s = index;
  while (s > 0 && GetCharClass(text_[s - 1]) == c) --s;
  uint64_t e = index + 1;
  while (e < length && GetCharClass(text_[e]) == c) ++e;
  *start = s;
  *end = e;
}

// Character classes and the input filter.

int32_t MGLSpriteEdit::GetCharClass(uint32_t c) {
  // GetWordRange only compares these numbers for equality, so their order has no meaning there.
  // What matters is which characters share a number, as they form one word.
  if (c < 33) return 0;
  if (c < 128) {
    if (EditIsAsciiLetter(c) || EditIsDigit(c) || c == '?' || c == '@' || c == '_') return 1;
    if (std::wcschr(L"\"'(),;<>[]{}", static_cast<wchar_t>(c)) != nullptr) return 3;
    return 2;
  }
  // The ideographic space has a class of its own, so a run of it does not join with ASCII spaces.
  if (c == 0x3000) return 4;
  if (c >= 0xFF11 && c <= 0xFF5A) return 5;
  if (c >= 0x3041 && c <= 0x3093) return 6;
  if (c >= 0x30A1 && c <= 0x30F6) return 7;
  // Reached only by what no range above took: a kana that is also in the prohibition list stays in
  // class 6 or 7. Changing the list can thus change the word limits of the other characters.
  return IsProhibitedChar(c) ? 8 : 9;
}

bool MGLSpriteEdit::IsProhibitedChar(uint32_t c) {
  const wchar_t *list = style_.textStyle.context.strProhibition;
  // Zero is turned away because wcschr finds the terminator when asked for it and would report a
  // match.
  if (list == nullptr || c == 0) return false;
  return std::wcschr(list, static_cast<wchar_t>(c)) != nullptr;
}

void MGLSpriteEdit::FilterInputText(SSystem::SString &text) {
  // The listener comes first and the flags have the last word: whatever it puts into the text is
  // filtered below like typed input.
  if (MGLSpriteEditListener *listener = listener_.Get()) listener->OnFilterInput(this, text);
  const uint32_t f = style_.nEditFlags;
  const std::u16string units = EditDetail::FromSString(text);
  std::u16string kept;
  for (char16_t unit : units) {
    const uint32_t c = unit;
    const bool isTab = c == '\t', isBreak = c == '\r' || c == '\n';
    bool pass = false;
    // This flag overrules the others: only the digits 0 to 9 remain, and tabs and line breaks go
    // even when their accept flags are set.
    if ((f & flagStyleNumber) != 0) {
      pass = EditIsDigit(c);
    } else if ((f & flagDeny8BitChar) == 0) {
      // With only flagDenyAlphabet set, the input "a1" followed by a tab keeps "1": the letter is
      // denied and the tab lacks flagAcceptTab.
      if (c < 128) {
        if (isTab) pass = (f & flagAcceptTab) != 0;
        else if (isBreak) pass = (f & flagAcceptReturn) != 0;
        else if (EditIsDigit(c)) pass = (f & flagDenyNumber) == 0;
        else pass = !((f & flagDenyAlphabet) != 0 && EditIsAsciiLetter(c));
      } else {
        // Both halves of a surrogate pair are above 127 and take this same path, so a pair is kept
        // or dropped as a whole.
        pass = (f & flagDenyMBChar) == 0;
      }
    } else if ((f & flagDenyMBChar) == 0) {
      // Here ASCII is denied and wider characters are not. Tabs and line breaks still follow their
      // own accept flags, while the number and alphabet flags no longer play a part.
      if (c >= 128) pass = true;
      else if (isTab) pass = (f & flagAcceptTab) != 0;
      else if (isBreak) pass = (f & flagAcceptReturn) != 0;
    } else {
      // With both character groups denied, accepted tabs and line breaks are all that can pass.
      if (isTab) pass = (f & flagAcceptTab) != 0;
      else if (isBreak) pass = (f & flagAcceptReturn) != 0;
    }
    if (pass) kept.push_back(unit);
  }
  text = EditDetail::ToSString(kept);
}

// XML.

int32_t MGLSpriteEdit::LoadXMLAttributes(const SSystem::SXMLDocument *element, SSystem::SXMLDocument *reply) {
  if (element != nullptr && element->tag.Compare(L"option") == 0) {
    EditDetail::LockScope hold(this, __LINE__);
    uint32_t &f = style_.nEditFlags;
    for (const std::u16string &token : EditAttrTokens(element, L"deny")) {
      if (EditTokenIs(token, "return")) f &= ~uint32_t{flagAcceptReturn};
      else if (EditTokenIs(token, "tab")) f &= ~uint32_t{flagAcceptTab};
      else if (EditTokenIs(token, "alphabet")) f |= flagDenyAlphabet;
      else if (EditTokenIs(token, "number")) f |= flagDenyNumber;
      else if (EditTokenIs(token, "8bit_char")) f |= flagDeny8BitChar;
      else if (EditTokenIs(token, "mbchar")) f |= flagDenyMBChar;
    }
    // Read after the deny list, so a token named in both attributes ends up accepted.
    for (const std::u16string &token : EditAttrTokens(element, L"accept")) {
      if (EditTokenIs(token, "return")) f |= flagAcceptReturn;
      else if (EditTokenIs(token, "tab")) f |= flagAcceptTab;
    }
    auto applyBit = [&](const wchar_t *name, uint32_t bit) {
      // An absent attribute leaves its flag alone; only one that is present can set or clear it.
      if (element->FindAttrText(name) == nullptr) return;
      if (element->GetAttrInteger(name, (f & bit) != 0 ? 1 : 0) != 0) f |= bit;
      else f &= ~bit;
    };
    applyBit(L"wordwrap", flagLineWrap);
    applyBit(L"auto_indent", flagAutoIndent);
    applyBit(L"line_tab_indent", flagMultiLineTab);
    // Writes into style_ without passing through BoundEditStyle, so the same limits are applied
    // here.
    style_.textStyle.context.pitchTab = std::clamp(
        EditClampInt(element->GetAttrIntegerLiteral(L"tab", style_.textStyle.context.pitchTab)), -kMaxStyleMetric,
        kMaxStyleMetric);
  }
  // Runs for every tag, including the option handled above, so the base class sees the element as
  // well.
  return MGLSprite::LoadXMLAttributes(element, reply);
}

void MGLSpriteEdit::ReadEditStyleXML(EditStyle &style, SSystem::SString &face, SSystem::SString &faceIME,
                                     const SSystem::SXMLDocument *element) {
  if (element == nullptr) return;
  MGLSpriteTextStyle::ReadTextStyle(style.textStyle, face, element);
  style.decoSel.nFlags = 0;
  style.decoSel.widthBorder = 0;
  if (const SSystem::SXMLDocument *sel = EditFirstChild(element, L"sel_text")) {
    const uint32_t current = style.decoSel.rgbaBody;
    const uint32_t rgb = static_cast<uint32_t>(sel->GetAttrIntegerLiteral(L"color", current & 0xFFFFFF)) & 0xFFFFFF;
    // Turns the current alpha of 0 to 255 into a transparency of 256 to 0, used when the attribute
    // is missing. Alpha 255 gives 0, alpha 0 gives 256, and 127 gives 128.
    const int64_t defaultTransparency = (255 - static_cast<int64_t>(current >> 24)) * 256 / 255;
    const int64_t transparency = sel->GetAttrIntegerLiteral(L"transparency", defaultTransparency);
    // Out-of-range values end at fully opaque or fully transparent: a transparency of -5 gives
    // opacity 256, one of 300 gives 0.
    const int64_t opacity = std::clamp<int64_t>(256 - transparency, 0, 256);
    const uint32_t word = 0xFF000000u | rgb;
    uint32_t scaled = 0;
    // Multiplies each channel by the opacity, where 256 leaves it unchanged. Colour 0x4080FF at
    // transparency 128 has opacity 128 and becomes 0x7F20407F.
    for (int shift = 0; shift < 32; shift += 8) {
      const uint64_t channel = (word >> shift) & 0xFF;
      scaled |= static_cast<uint32_t>(((channel * static_cast<uint64_t>(opacity)) >> 8) & 0xFF) << shift;
    }
    scaled = (scaled & 0xFFFFFF) | (static_cast<uint32_t>((opacity * 255) >> 8) << 24);
    style.decoSel.rgbaBody = scaled;
  }
  if (const SSystem::SXMLDocument *edit = EditFirstChild(element, L"edit")) {
    // An edit element states the flags in full: those it does not name are off, and without a
    // flags attribute none remain. Without the element the flags in style stay.
    style.nEditFlags = 0;
    static constexpr struct {
      const char *token;
      uint32_t bit;
    } kTokens[] = {
        {"multi_line", flagMultiLine},       {"line_wrap", flagLineWrap},       {"accept_return", flagAcceptReturn},
        {"accept_tab", flagAcceptTab},       {"auto_indent", flagAutoIndent},   {"multi_line_tab", flagMultiLineTab},
        {"read_only", flagReadOnly},         {"deny_alphabet", flagDenyAlphabet}, {"deny_number", flagDenyNumber},
        {"deny_8bit_char", flagDeny8BitChar}, {"deny_mb_char", flagDenyMBChar}, {"style_number", flagStyleNumber},
        {"style_password", flagStylePassword}, {"underbar_caret", flagUnderbarCaret},
    };
    for (const std::u16string &token : EditAttrTokens(edit, L"flags")) {
      for (const auto &entry : kTokens) {
        if (EditTokenIs(token, entry.token)) style.nEditFlags |= entry.bit;
      }
    }
    style.nCaretWidth = EditClampInt(edit->GetAttrInteger(L"caret_width", 1));
    style.nCaretBlinkInterval = static_cast<uint32_t>(edit->GetAttrInteger(L"caret_interval", 1000));
    style.rgbaCaretColor = static_cast<uint32_t>(edit->GetAttrIntegerLiteral(L"caret_color", style.rgbaCaretColor));
    style.rgbaSelBackColor =
        static_cast<uint32_t>(edit->GetAttrIntegerLiteral(L"sel_back_color", style.rgbaSelBackColor));
  }
  if (const SSystem::SXMLDocument *ime = EditFirstChild(element, L"ime_font")) {
    // Has to come after the edit element, whose reset of the flags would clear this one.
    // SetEditStyle takes over the input-method face only when it is set.
    style.nEditFlags |= flagIMEFont;
    MGLSpriteTextStyle::ReadFontStyle(style.fontIME, faceIME, ime);
  }
}

void MGLSpriteEdit::ReadLegacyEditStyleXML(EditStyle &style, SSystem::SString &face, SSystem::SString &faceIME,
                                           const SSystem::SXMLDocument *element) {
  if (element == nullptr) return;
  // From 0x31, the type "single" leaves 0x20, and "multiline" keeps 0x31 because bit 0x1 is
  // already in it. Without an arrange element 0x31 stays as well.
  style.nEditFlags = 0x31;
  if (const SSystem::SXMLDocument *arrange = EditFirstChild(element, L"arrange")) {
    const SSystem::SString *type = arrange->FindAttrText(L"type");
    if (type != nullptr && type->Compare(L"single") == 0) style.nEditFlags &= ~0x11u;
    if (type != nullptr && type->Compare(L"multiline") == 0) style.nEditFlags |= 0x1u;
  }
  if (const SSystem::SXMLDocument *font = EditFirstChild(element, L"font")) {
    // A size of 0 is replaced before the font element is read, while a size the style already has
    // is kept as the starting value.
    if (style.textStyle.font.nSize == 0) style.textStyle.font.nSize = 16;
    MGLSpriteTextStyle::ReadFontStyle(style.textStyle.font, face, font);
  }
  if (const SSystem::SXMLDocument *caret = EditFirstChild(element, L"caret")) {
    const int64_t width = caret->GetAttrIntegerLiteral(L"width", 0);
    // A width that is missing, 0 or negative keeps the one already in the style.
    if (width > 0) style.nCaretWidth = EditClampInt(width);
    style.nCaretBlinkInterval = static_cast<uint32_t>(caret->GetAttrIntegerLiteral(L"interval", 0));
    style.rgbaCaretColor =
        static_cast<uint32_t>(caret->GetAttrIntegerLiteral(L"color", style.rgbaCaretColor)) | 0xFF000000u;
  }
  style.textStyle.context.rectWritable = {0, 0, 0x7FFF, 0x7FFF};
  // Taken after the caret element has been read, so a caret colour given there also becomes the
  // selection background.
  style.rgbaSelBackColor = style.rgbaCaretColor;
  style.decoSel.nFlags = 0;
  style.decoSel.widthBorder = 0;
  if (const SSystem::SXMLDocument *edit = EditFirstChild(element, L"edit")) {
    // The line pitch is one more than the bottom attribute: the default of 15 gives 16, which
    // GetLineHeight then returns ahead of the font size.
    style.textStyle.context.pitchLine = EditClampInt(edit->GetAttrIntegerLiteral(L"bottom", 15) + 1);
    // The top byte is forced to 255, so these colours come out opaque whatever that byte held in
    // the attribute.
    style.textStyle.decoration.rgbaBody =
        static_cast<uint32_t>(edit->GetAttrIntegerLiteral(L"color", style.textStyle.decoration.rgbaBody)) |
        0xFF000000u;
    style.decoSel.rgbaBody =
        static_cast<uint32_t>(edit->GetAttrIntegerLiteral(L"sel_color", style.decoSel.rgbaBody)) | 0xFF000000u;
  }
  if (const SSystem::SXMLDocument *ime = EditFirstChild(element, L"ime_font")) {
    if (style.fontIME.nSize == 0) style.fontIME.nSize = 16;
    MGLSpriteTextStyle::ReadFontStyle(style.fontIME, faceIME, ime);
  }
}

// Saving.

int32_t MGLSpriteEdit::SaveObject(SSystem::SFileInterface *stream) {
  if (int32_t result = MGLSprite::SaveObject(stream)) return result;
  EditDetail::LockScope hold(this, __LINE__);
  // The record is the style's memory image, so its size and order are those of EditStyle itself.
  // The address fields are blanked in this copy, never in style_, which is still in use.
  uint8_t bytes[sizeof(EditStyle)];
  std::memcpy(bytes, &style_, sizeof(EditStyle));
  for (const auto &range : kEditStyleZeroRanges) std::memset(bytes + range.offset, 0, range.size);
  if (!SpriteStream::WriteBytes(stream, bytes, sizeof(bytes))) return 1;
  const std::u16string face = EditDetail::FromSString(face_);
  const std::u16string faceIME = EditDetail::FromSString(faceIME_);
  const std::u16string auxiliary = EditDetail::FromSString(auxiliary_);
  // LoadObject reads these four texts in the same order. The prohibition list, gradation colours,
  // selection and undo steps are not written.
  if (!WriteEditText(stream, face.data(), static_cast<uint32_t>(face.size())) ||
      !WriteEditText(stream, faceIME.data(), static_cast<uint32_t>(faceIME.size())) ||
      !WriteEditText(stream, auxiliary.data(), static_cast<uint32_t>(auxiliary.size())) ||
      !WriteEditText(stream, text_.data(), static_cast<uint32_t>(text_.size()))) {
    return 1;
  }
  return 0;
}

int32_t MGLSpriteEdit::LoadObject(SSystem::SFileInterface *stream) {
  if (int32_t result = MGLSprite::LoadObject(stream)) return result;
  uint8_t bytes[sizeof(EditStyle)];
  if (!SpriteStream::ReadBytes(stream, bytes, sizeof(bytes))) return 1;
  // Everything is read into locals before a member changes, so a stream that ends early leaves the
  // edit's style and text as they were; only the base class part has been loaded by then.
  std::u16string face, faceIME, auxiliary, text;
  if (ReadEditText(stream, &face) != 0 || ReadEditText(stream, &faceIME) != 0 ||
      ReadEditText(stream, &auxiliary) != 0 || ReadEditText(stream, &text) != 0) {
    return 1;
  }
  // The address fields carry no meaning: they are cleared before the record is used.
  for (const auto &range : kEditStyleZeroRanges) std::memset(bytes + range.offset, 0, range.size);
  EditDetail::LockScope hold(this, __LINE__);
  EditStyle loaded;
  std::memcpy(static_cast<void *>(&loaded), bytes, sizeof(EditStyle));
  loaded.textStyle.decoration.gradationCount = 0;
  loaded.decoSel.gradationCount = 0;
  // A damaged save gets what the style setter would keep of it.
  style_ = BoundEditStyle(loaded);
  face_ = EditDetail::ToSString(face);
  faceIME_ = EditDetail::ToSString(faceIME);
  auxiliary_ = EditDetail::ToSString(auxiliary);
  // The save does not hold the prohibition list or the gradation colours, so the edit falls back
  // to the default list and to no gradation.
  prohibition_ = kDefaultLineStartProhibition;
  hasProhibition_ = true;
  gradation_.clear();
  gradationSel_.clear();
  // Comes after all the strings and arrays have their new contents. The record's own pointers were
  // blanked, so this is what gives the style usable ones.
  PointStyleReferences();
  text_ = std::move(text);
  ClearLineCache();
  // The line starts are derived from the text and not saved; the layout below needs them.
  RebuildLineStarts();
  UpdateLayout();
  PostUpdate(nullptr);
  return 0;
}

void MGLSpriteEdit::ReleaseMenu() {
  // Clearing the pointer lets this run again, as it does from the destructor, without deleting the
  // menu twice.
  delete menu_;
  menu_ = nullptr;
  menuSet_ = 0;
}

}  // namespace MovenaGL
