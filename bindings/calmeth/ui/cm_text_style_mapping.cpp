/*
 * Copies text style records between script objects and engine structures, member by member, by
 * name. The ReadScript functions take the engine structure's present values as defaults, so a
 * partly filled script object changes just the members it has. The WriteScript functions assign
 * into nested objects the script record already holds and create none. The two TextStyle functions
 * handle boxAlign and pass font, context and decoration on to the functions for those parts. After
 * a read, the text pointers in the engine record point into strings the caller owns, which must
 * outlive the record's use.
 */
#include "bindings/calmeth/ui/cm_text_style_mapping.h"

#include "bindings/calmeth/cm_member_value.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

using MovenaGL::MGLFontStyle;
using MovenaGL::MGLLetteringContext;
using MovenaGL::MGLLetteringDecoration;

namespace {

// An integer member over a field of any width: the field's value is the preset, so an absent
// or unusable member keeps it; the result is cut to the field's width.
template <class Field>
void ReadField(CMContext *ctx, CMObject *script, const wchar_t *name, Field &field) {
  // Goes through 64 bits so that one reader serves signed, unsigned and narrower fields. The cast
  // back keeps the low bits without a range check: 0x100000001 read into a 32-bit unsigned field
  // becomes 1.
  int64_t value = static_cast<int64_t>(field);
  CMMemberValue(ctx, script, name).ReadInteger(value);
  field = static_cast<Field>(value);
}

// A text member: the field's text is the default; the record then points into holder.
void ReadText(CMContext *ctx, CMObject *script, const wchar_t *name, const wchar_t *&field,
              SSystem::SString &holder) {
  // The old field text is passed as the default before the field is pointed at the holder. A null
  // field falls back to an empty text, so after this call the field no longer depends on its
  // earlier pointer. Changing or destroying the holder later would leave the field dangling.
  holder = CMObject::GetMemberText(script, ctx, name, field != nullptr ? field : L"", nullptr);
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  field = holder.GetWideCharArray();
}

// The parameter type decides how the script sees the top bit: 0xFFFFFFFF arrives as 4294967295
// here, but as -1 through WriteSigned. Colours and flags go this way so that they don't turn
// negative.
void WriteUnsigned(CMContext *ctx, CMObject *script, const wchar_t *name, uint32_t value) {
  AssignMember(ctx, script, name, ctx->NewInteger(value, 7));
}
void WriteSigned(CMContext *ctx, CMObject *script, const wchar_t *name, int32_t value) {
  AssignMember(ctx, script, name, ctx->NewInteger(value, 7));
}
void WriteText(CMContext *ctx, CMObject *script, const wchar_t *name, const wchar_t *text) {
  AssignMember(ctx, script, name, ctx->NewString(text != nullptr ? text : L""));
}

}  // namespace

void ReadScriptFontStyle(CMContext *ctx, MGLFontStyle &font, SSystem::SString &face, CMObject *script) {
  // With no script object the face holder stays untouched and font.strFace keeps pointing where it
  // did.
  if (script == nullptr) return;
  ReadField(ctx, script, L"nStyles", font.nStyles);
  ReadField(ctx, script, L"nSize", font.nSize);
  ReadText(ctx, script, L"strFace", font.strFace, face);
}

void ReadScriptLetteringContext(CMContext *ctx, MGLLetteringContext &context, SSystem::SString &prohibition,
                                CMObject *script) {
  if (script == nullptr) return;
  {
    CMMemberValue rect(ctx, script, L"rectWritable");
    // Without a rectangle object all four edges stay as they are, and the other members are still
    // read.
    if (CMObject *at = rect.Designated()) {
      MovenaGL::MGLLetteringRect &r = context.rectWritable;
      // Each edge's preset is its current value in the member's form, so a missing one stays:
      // the width and height presets are measured from the new corner.
      int64_t x = r.left, y = r.top;
      CMMemberValue(ctx, at, L"x").ReadInteger(x);
      CMMemberValue(ctx, at, L"y").ReadInteger(y);
      r.left = static_cast<int32_t>(x);
      r.top = static_cast<int32_t>(y);
      // The engine's right and bottom edges are inclusive, hence the + 1 here and the - 1 below.
      // With left 10 and right 109, a script that gives just x = 30 gets a preset w of 109 - 30 +
      // 1 = 80, and right becomes 30 + 80 - 1 = 109: the edge stays and the width shrinks. This
      // needs the new left and top to be stored first.
      int64_t w = static_cast<int64_t>(r.right) - r.left + 1, h = static_cast<int64_t>(r.bottom) - r.top + 1;
      CMMemberValue(ctx, at, L"w").ReadInteger(w);
      CMMemberValue(ctx, at, L"h").ReadInteger(h);
      // The sum is formed in 64 bits so that a large corner plus a large size can't overflow a
      // signed int before the final cut to 32 bits. A width of 0 gives right = left - 1, the empty
      // form of an inclusive range.
      r.right = static_cast<int32_t>(static_cast<int64_t>(r.left) + static_cast<int32_t>(w) - 1);
      r.bottom = static_cast<int32_t>(static_cast<int64_t>(r.top) + static_cast<int32_t>(h) - 1);
    }
  }
  ReadField(ctx, script, L"typeAlignment", context.typeAlignment);
  ReadField(ctx, script, L"flagVertical", context.flagVertical);
  ReadField(ctx, script, L"pitchChar", context.pitchChar);
  ReadField(ctx, script, L"offsetChar", context.offsetChar);
  ReadField(ctx, script, L"scalePitch", context.scalePitch);
  ReadField(ctx, script, L"pitchTab", context.pitchTab);
  ReadField(ctx, script, L"pitchLine", context.pitchLine);
  ReadField(ctx, script, L"widthIndent", context.widthIndent);
  ReadField(ctx, script, L"minHyphening", context.minHyphening);
  ReadField(ctx, script, L"maxProhibition", context.maxProhibition);
  ReadText(ctx, script, L"strProhibition", context.strProhibition, prohibition);
}

void ReadScriptLetteringDecoration(CMContext *ctx, MGLLetteringDecoration &decoration, CMObject *script) {
  if (script == nullptr) return;
  ReadField(ctx, script, L"nFlags", decoration.nFlags);
  ReadField(ctx, script, L"rgbaBody", decoration.rgbaBody);
  ReadField(ctx, script, L"widthBorder", decoration.widthBorder);
  ReadField(ctx, script, L"rgbaBorder", decoration.rgbaBorder);
  ReadField(ctx, script, L"widthBorder2", decoration.widthBorder2);
  ReadField(ctx, script, L"rgbaBorder2", decoration.rgbaBorder2);
  ReadField(ctx, script, L"rgbaShadow", decoration.rgbaShadow);
  CMMemberValue point(ctx, script, L"ptShadow");
  // The script's Point is spread over two separate engine fields; with no Point object both
  // offsets keep their values.
  if (CMObject *at = point.Designated()) {
    ReadField(ctx, at, L"x", decoration.ptShadowX);
    ReadField(ctx, at, L"y", decoration.ptShadowY);
  }
}

void ReadScriptTextStyle(CMContext *ctx, MovenaGL::MGLSpriteTextStyle::TextStyle &style, CMTextStyleTexts &texts,
                         CMObject *script) {
  if (script == nullptr) return;
  ReadField(ctx, script, L"boxAlign", style.boxAlign);
  // The temporary CMMemberValue lives until the end of the whole statement, so it still exists
  // while the called function uses the object it designates. Storing the pointer and using it in a
  // later statement would lose that.
  ReadScriptFontStyle(ctx, style.font, texts.face, CMMemberValue(ctx, script, L"font").Designated());
  ReadScriptLetteringContext(ctx, style.context, texts.prohibition,
                             CMMemberValue(ctx, script, L"context").Designated());
  ReadScriptLetteringDecoration(ctx, style.decoration, CMMemberValue(ctx, script, L"decoration").Designated());
}

void WriteScriptFontStyle(CMContext *ctx, CMObject *script, const MGLFontStyle &font) {
  if (script == nullptr) return;
  WriteUnsigned(ctx, script, L"nStyles", font.nStyles);
  WriteUnsigned(ctx, script, L"nSize", font.nSize);
  WriteText(ctx, script, L"strFace", font.strFace);
}

void WriteScriptLetteringContext(CMContext *ctx, CMObject *script, const MGLLetteringContext &context) {
  if (script == nullptr) return;
  {
    CMMemberValue rect(ctx, script, L"rectWritable");
    // The values go into the Rect the script record already holds, so other references to that
    // same object see the change as well.
    if (CMObject *at = rect.Designated()) {
      const MovenaGL::MGLLetteringRect &r = context.rectWritable;
      WriteSigned(ctx, at, L"x", r.left);
      WriteSigned(ctx, at, L"y", r.top);
      // Turns inclusive edges back into a size, the reverse of the read: left 10 and right 109
      // give w = 100. The subtraction is done in 64 bits because the distance between two 32-bit
      // edges may not fit in 32.
      WriteSigned(ctx, at, L"w", static_cast<int32_t>(static_cast<int64_t>(r.right) - r.left + 1));
      WriteSigned(ctx, at, L"h", static_cast<int32_t>(static_cast<int64_t>(r.bottom) - r.top + 1));
    }
  }
  WriteUnsigned(ctx, script, L"typeAlignment", context.typeAlignment);
  WriteUnsigned(ctx, script, L"flagVertical", context.flagVertical);
  WriteSigned(ctx, script, L"pitchChar", context.pitchChar);
  WriteSigned(ctx, script, L"offsetChar", context.offsetChar);
  WriteSigned(ctx, script, L"scalePitch", context.scalePitch);
  WriteSigned(ctx, script, L"pitchTab", context.pitchTab);
  WriteSigned(ctx, script, L"pitchLine", context.pitchLine);
  WriteSigned(ctx, script, L"widthIndent", context.widthIndent);
  WriteUnsigned(ctx, script, L"minHyphening", static_cast<uint32_t>(context.minHyphening));
  WriteUnsigned(ctx, script, L"maxProhibition", context.maxProhibition);
  WriteText(ctx, script, L"strProhibition", context.strProhibition);
}

void WriteScriptLetteringDecoration(CMContext *ctx, CMObject *script, const MGLLetteringDecoration &decoration) {
  if (script == nullptr) return;
  WriteUnsigned(ctx, script, L"nFlags", decoration.nFlags);
  WriteUnsigned(ctx, script, L"rgbaBody", decoration.rgbaBody);
  WriteUnsigned(ctx, script, L"widthBorder", decoration.widthBorder);
  WriteUnsigned(ctx, script, L"rgbaBorder", decoration.rgbaBorder);
  WriteUnsigned(ctx, script, L"widthBorder2", decoration.widthBorder2);
  WriteUnsigned(ctx, script, L"rgbaBorder2", decoration.rgbaBorder2);
  WriteUnsigned(ctx, script, L"rgbaShadow", decoration.rgbaShadow);
  CMMemberValue point(ctx, script, L"ptShadow");
  if (CMObject *at = point.Designated()) {
    WriteSigned(ctx, at, L"x", decoration.ptShadowX);
    WriteSigned(ctx, at, L"y", decoration.ptShadowY);
  }
}

void WriteScriptTextStyle(CMContext *ctx, CMObject *script, const MovenaGL::MGLSpriteTextStyle::TextStyle &style) {
  if (script == nullptr) return;
  WriteUnsigned(ctx, script, L"boxAlign", static_cast<uint32_t>(style.boxAlign));
  // A nested member that designates no object arrives as null and is skipped, while the remaining
  // parts are still written.
  WriteScriptFontStyle(ctx, CMMemberValue(ctx, script, L"font").Designated(), style.font);
  WriteScriptLetteringContext(ctx, CMMemberValue(ctx, script, L"context").Designated(), style.context);
  WriteScriptLetteringDecoration(ctx, CMMemberValue(ctx, script, L"decoration").Designated(), style.decoration);
}

}  // namespace Calmeth
