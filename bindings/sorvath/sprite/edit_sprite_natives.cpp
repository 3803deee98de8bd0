// RuxalTez4.EditSprite: the edit style, the selection and clipboard operations, undo, search,
// and the line and scroll positions of the laid-out text (UTF-16 units throughout).
#include <algorithm>
#include <cstring>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/hosting/converters/style_converters.h"
#include "bindings/sorvath/sprite/callbacks/system_lock_scope.h"
#include "bindings/sorvath/sprite/held_sprite_this.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/edit/mglx_sprite_edit.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLSpriteEdit;
using SpriteLock = MovenaGL::SpriteLists::LockScope;

// The class path scripts have always named the edit style by.
constexpr char32_t kEditStyleClass[] = U"RuxalTez4.EditSprite.ExitStyle";
// The bit of nEditFlags that decides how getMaxLineWidth measures.
constexpr uint32_t kWordWrap = 0x2;

// For the natives that take SystemLockScope themselves and keep it to their end; the others reach
// the edit through HeldSpriteThis.
MGLSpriteEdit *This(LNativeArgs &args) { return args.NeedEngineObject<MGLSpriteEdit>(); }
// This is the string's own buffer under another type, not a copy. It lasts only as long as text
// does, so callers keep the LString in a local until the engine call is over.
const wchar_t *Wide(const LString &text) { return reinterpret_cast<const wchar_t *>(text.c_str()); }

void ReturnText(LContext &context, SSystem::SString text) { ReturnString(context, text.GetWideCharArray()); }

// The edit's method is a template argument, so one body serves every yes-or-no native without
// further arguments. When there is no edit, no result is set here.
template <bool (MGLSpriteEdit::*Query)()>
void EditQuery(LContext &context) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteEdit> held(args);
  if (MGLSpriteEdit *edit = held.Get()) context.SetResultBoolean((edit->*Query)());
}

// The same for operations without arguments or result: the script is not told whether the
// operation changed anything.
template <void (MGLSpriteEdit::*Operation)()>
void EditCall(LContext &context) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteEdit> held(args);
  if (MGLSpriteEdit *edit = held.Get()) (edit->*Operation)();
}

// The start of a line, or the length for one that does not exist (compared without sign).
uint64_t LineStart(const MGLSpriteEdit &edit, uint64_t line) {
  const auto &starts = edit.GetLineStarts();
  return line < starts.size() ? starts[line] : edit.GetTextLength();
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_EditSprite_init) {
  LNativeArgs args(context);
  args.Construct<MGLSpriteEdit>(new MGLSpriteEdit());
}

SORVATH_NATIVE(RuxalTez4_EditSprite_setEditStyle) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteEdit> held(args);
  MGLSpriteEdit *edit = held.Get();
  if (edit == nullptr) return;
  LObjPtr structure = args.Reader().NextObject();
  // A null style throws before the edit is touched, so the old style stays in force.
  if (!structure) {
    ThrowNullPointer(context);
    return;
  }
  MGLSpriteEdit::EditStyle style;
  // The storage is declared beside the style and outlives SetEditStyle, so whatever the conversion
  // keeps in it is still there while the edit takes the style over.
  LEditStyleStorage storage;
  ConvertEditStyle(style, storage, structure.Get());
  edit->SetEditStyle(style);
}

SORVATH_NATIVE(RuxalTez4_EditSprite_getEditStyle) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSpriteEdit *edit = This(args);
  if (edit == nullptr) return;
  LClass *cls = context.m_pVM->GetClassPathAs(kEditStyleClass);
  // When the class cannot be found, made stays empty, the conversion is skipped and the script
  // gets null.
  LObjPtr made = LObjPtr::Adopt(cls != nullptr ? cls->CreateInstance() : nullptr);
  if (made) {
    // The sprite lock is the system lock taken once more, which works because it is recursive. It
    // keeps other threads from changing the style while it is being copied into the script's
    // object.
    SpriteLock hold(edit, __LINE__);
    ConvertEditStyleBack(made.Get(), edit->GetEditStyle());
  }
  ReturnObject(context, made.Get());
}

SORVATH_NATIVE(RuxalTez4_EditSprite_getCursorIndex) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteEdit> held(args);
  if (MGLSpriteEdit *edit = held.Get()) context.SetResultInteger(static_cast<int64_t>(edit->GetCursorIndex()));
}

SORVATH_NATIVE(RuxalTez4_EditSprite_getSel) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteEdit> held(args);
  MGLSpriteEdit *edit = held.Get();
  if (edit == nullptr) return;
  // Both addresses are checked before anything is written, so a missing second one leaves the
  // first untouched as well.
  void *start = args.NeedPointer(uint64_t{8});
  if (start == nullptr) return;
  void *end = args.NeedPointer(uint64_t{8});
  if (end == nullptr) return;
  uint64_t first = 0;
  uint64_t last = 0;
  edit->GetSel(first, last);
  std::memcpy(start, &first, 8);
  std::memcpy(end, &last, 8);
}

SORVATH_NATIVE(RuxalTez4_EditSprite_setSel) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteEdit> held(args);
  MGLSpriteEdit *edit = held.Get();
  if (edit == nullptr) return;
  // Each argument is read in a statement of its own because C++ does not fix the order in which
  // call arguments are evaluated; read inside the call, start and end could change places. The
  // values stay signed, so a negative one reaches SetSel as it is.
  const int64_t start = args.NextInt64();
  const int64_t end = args.NextInt64();
  edit->SetSel(start, end);
}

SORVATH_NATIVE(RuxalTez4_EditSprite_getSelText) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteEdit> held(args);
  if (MGLSpriteEdit *edit = held.Get()) ReturnText(context, edit->GetSelText());
}

SORVATH_NATIVE(RuxalTez4_EditSprite_getRangeText) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteEdit> held(args);
  MGLSpriteEdit *edit = held.Get();
  if (edit == nullptr) return;
  // Unlike in setSel the positions are unsigned here: -1 arrives at the edit as
  // 18446744073709551615, the largest position.
  const auto start = static_cast<uint64_t>(args.NextInt64());
  const auto end = static_cast<uint64_t>(args.NextInt64());
  ReturnText(context, edit->GetRangeText(start, end));
}

SORVATH_NATIVE(RuxalTez4_EditSprite_canCopyText) { EditQuery<&MGLSpriteEdit::CanCopyText>(context); }
SORVATH_NATIVE(RuxalTez4_EditSprite_canCutText) { EditQuery<&MGLSpriteEdit::CanCutText>(context); }
SORVATH_NATIVE(RuxalTez4_EditSprite_canPasteText) { EditQuery<&MGLSpriteEdit::CanPasteText>(context); }
SORVATH_NATIVE(RuxalTez4_EditSprite_doClear) { EditCall<&MGLSpriteEdit::DoClear>(context); }
SORVATH_NATIVE(RuxalTez4_EditSprite_doCut) { EditCall<&MGLSpriteEdit::DoCut>(context); }
SORVATH_NATIVE(RuxalTez4_EditSprite_doCopy) { EditCall<&MGLSpriteEdit::DoCopy>(context); }
SORVATH_NATIVE(RuxalTez4_EditSprite_doPaste) { EditCall<&MGLSpriteEdit::DoPaste>(context); }

SORVATH_NATIVE(RuxalTez4_EditSprite_doReplace) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteEdit> held(args);
  MGLSpriteEdit *edit = held.Get();
  if (edit == nullptr) return;
  // The named local keeps the buffer alive while DoReplace reads it through Wide.
  const LString text = args.Reader().NextString();
  edit->DoReplace(Wide(text));
}

SORVATH_NATIVE(RuxalTez4_EditSprite_canUndo) { EditQuery<&MGLSpriteEdit::CanUndo>(context); }
SORVATH_NATIVE(RuxalTez4_EditSprite_undo) { EditCall<&MGLSpriteEdit::Undo>(context); }
SORVATH_NATIVE(RuxalTez4_EditSprite_canRedo) { EditQuery<&MGLSpriteEdit::CanRedo>(context); }
SORVATH_NATIVE(RuxalTez4_EditSprite_redo) { EditCall<&MGLSpriteEdit::Redo>(context); }

SORVATH_NATIVE(RuxalTez4_EditSprite_doFindText) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteEdit> held(args);
  MGLSpriteEdit *edit = held.Get();
  if (edit == nullptr) return;
  const LString text = args.Reader().NextString();
  // The text has already been read by the statement above, so the one read left inside the call
  // cannot overtake it. The cast leaves the bits of the options unchanged.
  context.SetResultBoolean(edit->DoFindText(Wide(text), static_cast<uint32_t>(args.NextInt32())));
}

SORVATH_NATIVE(RuxalTez4_EditSprite_doFindTextFrom) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteEdit> held(args);
  MGLSpriteEdit *edit = held.Get();
  if (edit == nullptr) return;
  // The script passes the position first, then the text, then the options, and the reads must
  // follow that order.
  const auto from = static_cast<uint64_t>(args.NextInt64());
  const LString text = args.Reader().NextString();
  context.SetResultBoolean(edit->DoFindTextFrom(from, Wide(text), static_cast<uint32_t>(args.NextInt32())));
}

SORVATH_NATIVE(RuxalTez4_EditSprite_getCharPosFromIndex) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteEdit> held(args);
  MGLSpriteEdit *edit = held.Get();
  if (edit == nullptr) return;
  // Starting from zeros gives the script a defined point even if the edit leaves the outputs
  // unset. It receives the two 32-bit values as one block of 8 bytes.
  int32_t position[2] = {0, 0};
  edit->GetCharPosFromIndex(static_cast<uint64_t>(args.NextInt64()), &position[0], &position[1]);
  ReturnCopy(context, position, sizeof(position));
}

// The line positions are read under the sprite lock: edits on other threads rebuild them.
SORVATH_NATIVE(RuxalTez4_EditSprite_getLineFromIndex) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSpriteEdit *edit = This(args);
  if (edit == nullptr) return;
  const auto index = static_cast<uint64_t>(args.NextInt64());
  SpriteLock hold(edit, __LINE__);
  const auto &starts = edit->GetLineStarts();
  const auto after = std::upper_bound(starts.begin(), starts.end(), index);
  // The first case covers an empty list, where stepping back one would give -1.
  context.SetResultInteger(after == starts.begin() ? 0 : static_cast<int64_t>(after - starts.begin() - 1));
}

SORVATH_NATIVE(RuxalTez4_EditSprite_getLineIndex) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSpriteEdit *edit = This(args);
  if (edit == nullptr) return;
  const auto line = static_cast<uint64_t>(args.NextInt64());
  SpriteLock hold(edit, __LINE__);
  // A line that does not exist gives the length of the text and not an error.
  context.SetResultInteger(static_cast<int64_t>(LineStart(*edit, line)));
}

SORVATH_NATIVE(RuxalTez4_EditSprite_getLineLength) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSpriteEdit *edit = This(args);
  if (edit == nullptr) return;
  const auto line = static_cast<uint64_t>(args.NextInt64());
  SpriteLock hold(edit, __LINE__);
  const uint64_t next = line < UINT64_MAX ? LineStart(*edit, line + 1) : edit->GetTextLength();
  context.SetResultInteger(static_cast<int64_t>(next - LineStart(*edit, line)));
}

SORVATH_NATIVE(RuxalTez4_EditSprite_getLineCount) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSpriteEdit *edit = This(args);
  if (edit == nullptr) return;
  SpriteLock hold(edit, __LINE__);
  // The lines counted are paragraphs, as the edit reports them. The step through uint32 keeps the
  // result between 0 and 4294967295, as in getLength and getLineHeight.
  context.SetResultInteger(static_cast<int64_t>(static_cast<uint32_t>(edit->GetParagraphCount())));
}

SORVATH_NATIVE(RuxalTez4_EditSprite_getLength) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSpriteEdit *edit = This(args);
  if (edit == nullptr) return;
  SpriteLock hold(edit, __LINE__);
  context.SetResultInteger(static_cast<int64_t>(static_cast<uint32_t>(edit->GetTextLength())));
}

SORVATH_NATIVE(RuxalTez4_EditSprite_getLineText) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteEdit> held(args);
  MGLSpriteEdit *edit = held.Get();
  if (edit == nullptr) return;
  // Both values go on as unsigned, so what a line or an offset out of range yields is up to
  // GetLineText.
  const auto line = static_cast<uint64_t>(args.NextInt64());
  const auto offset = static_cast<uint64_t>(args.NextInt64());
  ReturnText(context, edit->GetLineText(line, offset));
}

SORVATH_NATIVE(RuxalTez4_EditSprite_getScrollPos_1) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteEdit> held(args);
  MGLSpriteEdit *edit = held.Get();
  if (edit == nullptr) return;
  // NextPointer is used here and not NeedPointer because this output is optional: with null the
  // script still gets the scroll position.
  void *offsetAt = args.NextPointer(uint64_t{8});
  int32_t topOffset = 0;
  int32_t scroll[2] = {0, 0};
  edit->GetScrollPos(&topOffset, &scroll[0], &scroll[1]);
  if (offsetAt != nullptr) {
    // The script's slot is 8 bytes wide while the edit gives 4. Widening first fills the whole
    // slot and keeps the sign.
    const int64_t subRow = topOffset;
    std::memcpy(offsetAt, &subRow, sizeof(subRow));
  }
  ReturnCopy(context, scroll, sizeof(scroll));
}

SORVATH_NATIVE(RuxalTez4_EditSprite_setScrollPos_1) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteEdit> held(args);
  MGLSpriteEdit *edit = held.Get();
  if (edit == nullptr) return;
  // The four reads follow the script's argument order, which is also the order SetScrollPos takes
  // them in.
  const int32_t x = args.NextInt32();
  const int32_t line = args.NextInt32();
  const int32_t row = args.NextInt32();
  const int32_t y = args.NextInt32();
  edit->SetScrollPos(x, line, row, y);
}

SORVATH_NATIVE(RuxalTez4_EditSprite_getMaxLineWidth) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSpriteEdit *edit = This(args);
  if (edit == nullptr) return;
  SpriteLock hold(edit, __LINE__);
  int64_t width = 0;
  // Wrapped text has the width of the image it is laid out in, so no line needs measuring.
  if ((edit->GetEditStyle().nEditFlags & kWordWrap) != 0) {
    MovenaGL::MGLImageBufferInfo info{};
    MovenaGL::MGLImageObject *image = edit->GetImage();
    // Without an image, or when its information cannot be had, the width stays 0.
    if (image != nullptr && image->GetImageInfo(&info) == 0) width = info.width;
  } else {
    // Only lines present in the cache count; a null record or one without boxes adds nothing.
    for (const MGLSpriteEdit::LineRecord *line : edit->GetLineCache()) {
      if (line != nullptr && !line->boxes.empty()) {
        // The right edge of the last box stands for the width of the line: x 40 and w 12 give 52.
        // The sum is made in 64 bits so that it cannot overflow 32.
        width = std::max<int64_t>(width, int64_t{line->boxes.back().x} + line->boxes.back().w);
      }
    }
  }
  context.SetResultInteger(width);
}

SORVATH_NATIVE(RuxalTez4_EditSprite_getLineHeight) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSpriteEdit *edit = This(args);
  if (edit == nullptr) return;
  SpriteLock hold(edit, __LINE__);
  context.SetResultInteger(static_cast<int64_t>(static_cast<uint32_t>(edit->GetLineHeight())));
}

SORVATH_NATIVE(RuxalTez4_EditSprite_scrollDeltaVertical) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteEdit> held(args);
  // The delta is signed, so one native scrolls both ways.
  if (MGLSpriteEdit *edit = held.Get()) edit->ScrollDeltaVertical(args.NextInt32());
}

namespace {

// The name is turned into text for the script side and pasted into the function's identifier, so
// the two cannot drift apart: getSel gives "RuxalTez4_EditSprite_getSel" and
// sorvath_func_RuxalTez4_EditSprite_getSel. The constructor's row is written out because "<init>"
// is not an identifier.
#define RUXAL_EDIT_NATIVE(name) {U"RuxalTez4_EditSprite_" #name, &sorvath_func_RuxalTez4_EditSprite_##name, nullptr}

// A suffix such as _1 belongs to the name under which the native is registered, so it must stay
// the same here and in the definition.
LNativeFuncEntry editNatives[] = {
    {U"RuxalTez4_EditSprite_<init>", &sorvath_func_RuxalTez4_EditSprite_init, nullptr},
    RUXAL_EDIT_NATIVE(setEditStyle), RUXAL_EDIT_NATIVE(getEditStyle), RUXAL_EDIT_NATIVE(getCursorIndex),
    RUXAL_EDIT_NATIVE(getSel), RUXAL_EDIT_NATIVE(setSel), RUXAL_EDIT_NATIVE(getSelText),
    RUXAL_EDIT_NATIVE(getRangeText), RUXAL_EDIT_NATIVE(canCopyText), RUXAL_EDIT_NATIVE(canCutText),
    RUXAL_EDIT_NATIVE(canPasteText), RUXAL_EDIT_NATIVE(doClear), RUXAL_EDIT_NATIVE(doCut),
    RUXAL_EDIT_NATIVE(doCopy), RUXAL_EDIT_NATIVE(doPaste), RUXAL_EDIT_NATIVE(doReplace),
    RUXAL_EDIT_NATIVE(canUndo), RUXAL_EDIT_NATIVE(undo), RUXAL_EDIT_NATIVE(canRedo),
    RUXAL_EDIT_NATIVE(redo), RUXAL_EDIT_NATIVE(doFindText), RUXAL_EDIT_NATIVE(doFindTextFrom),
    RUXAL_EDIT_NATIVE(getCharPosFromIndex), RUXAL_EDIT_NATIVE(getLineFromIndex), RUXAL_EDIT_NATIVE(getLineIndex),
    RUXAL_EDIT_NATIVE(getLineLength), RUXAL_EDIT_NATIVE(getLineCount), RUXAL_EDIT_NATIVE(getLength),
    RUXAL_EDIT_NATIVE(getLineText), RUXAL_EDIT_NATIVE(getScrollPos_1), RUXAL_EDIT_NATIVE(setScrollPos_1),
    RUXAL_EDIT_NATIVE(getMaxLineWidth), RUXAL_EDIT_NATIVE(getLineHeight), RUXAL_EDIT_NATIVE(scrollDeltaVertical),
};

#undef RUXAL_EDIT_NATIVE

// Runs once during static initialisation; it has to come after the table it walks.
const bool editRegistered = [] {
  for (LNativeFuncEntry &entry : editNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
