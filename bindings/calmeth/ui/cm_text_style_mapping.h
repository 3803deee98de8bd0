// The one mapping between the script style records (FontStyle, LetteringContext,
// LetteringDecoration and TextSprite.TextStyle) and the engine's text style, both ways.
// Readers start from the record they are given and change only what the script object holds in
// a usable form; writers assign into existing script objects and skip what is missing. Neither
// ever reports an error.
#pragma once

#include "common/movenaglx/sprite/text/mglx_text_style.h"
#include "system/string/s_string.h"

namespace Calmeth {

class CMContext;
class CMObject;

// The texts a read record points at: the record is usable while these live.
struct CMTextStyleTexts {
  SSystem::SString face;
  SSystem::SString prohibition;
};

// FontStyle: nStyles, nSize and strFace (copied into face; the record points at it).
void ReadScriptFontStyle(CMContext *ctx, MovenaGL::MGLFontStyle &font, SSystem::SString &face, CMObject *script);
void ReadScriptLetteringContext(CMContext *ctx, MovenaGL::MGLLetteringContext &context,
                                SSystem::SString &prohibition, CMObject *script);
void ReadScriptLetteringDecoration(CMContext *ctx, MovenaGL::MGLLetteringDecoration &decoration, CMObject *script);
// TextSprite.TextStyle: boxAlign and the font, context and decoration sub-objects (an absent
// one keeps its whole part).
void ReadScriptTextStyle(CMContext *ctx, MovenaGL::MGLSpriteTextStyle::TextStyle &style, CMTextStyleTexts &texts,
                         CMObject *script);

void WriteScriptFontStyle(CMContext *ctx, CMObject *script, const MovenaGL::MGLFontStyle &font);
void WriteScriptLetteringContext(CMContext *ctx, CMObject *script, const MovenaGL::MGLLetteringContext &context);
void WriteScriptLetteringDecoration(CMContext *ctx, CMObject *script,
                                    const MovenaGL::MGLLetteringDecoration &decoration);
void WriteScriptTextStyle(CMContext *ctx, CMObject *script, const MovenaGL::MGLSpriteTextStyle::TextStyle &style);

}  // namespace Calmeth
