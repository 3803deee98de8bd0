// The text style every text-drawing widget shares: how a string is placed inside a writable
// rectangle (box alignment), which font draws it, how the letterer lays it out and how each
// glyph is painted. Also the style's XML form (children `arrange`, `font`, `text`, `shadow`,
// `border`), the reduction of a ';'-separated face list to one face and the routine that turns
// a string into one image.
//
// The text sprite derives from MGLSpriteTextStyle, so these are reachable as
// MGLSpriteText::TextStyle, MGLSpriteText::ReadTextStyle and so on.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/text/mgl_letterer.h"
#include "system/font/mgl_font_object.h"

namespace SSystem {
class SString;
class SXMLDocument;
}  // namespace SSystem

namespace MovenaGL {

class MGLImage;

class MGLSpriteTextStyle {
 public:
  enum BoxAlign : int32_t {
    alignBoxLeft = 0,
    alignBoxRight = 1,
    alignBoxCenter = 2,
    alignBoxHorzMask = 0x0F,
    alignBoxTop = 0,
    alignBoxBottom = 0x10,
    alignBoxVCenter = 0x20,
    alignBoxVertMask = 0xF0,
  };

  using FontStyle = MGLFontStyle;
  using LetteringContext = MGLLetteringContext;
  using LetteringDecoration = MGLLetteringDecoration;

  // The face of a style nobody chose (the scripts' StandardFont).
  static const wchar_t kStandardFont[];

  // A plain record, copied whole; it owns nothing (the face and prohibition texts point at
  // constants or at strings the holder keeps).
  struct TextStyle {
    int32_t boxAlign = 0;
    FontStyle font{0, 16, kStandardFont};
    LetteringContext context = DefaultLetteringContext();
    LetteringDecoration decoration{};
  };

  static LetteringContext DefaultLetteringContext();

  // Reads the style element's children into the record, each attribute defaulting to what the
  // record holds. With a `font` child, font.strFace ends up pointing into `face`.
  static void ReadTextStyle(TextStyle &style, SSystem::SString &face, const SSystem::SXMLDocument *element);
  // The `font` step: face (resolved, kept in `face`), size, bold and italic.
  static void ReadFontStyle(FontStyle &font, SSystem::SString &face, const SSystem::SXMLDocument *fontElement);
  // The `text`, `shadow` and `border` children of the style element.
  static void ReadTextDecoration(LetteringDecoration &decoration, const SSystem::SXMLDocument *element);
  // Reduces a ';'-separated face list to one face, in place.
  static void ResolveFontFace(SSystem::SString &face);
  // Lays the text out and renders it into a new image (owned by the caller), or null when
  // nothing visible came out. offset receives the image's top-left in layout coordinates;
  // boxes (optional) are emptied and refilled with one box per visible letter.
  static MGLImage *CreateTextImage(int32_t offset[2], const TextStyle &style, const wchar_t *text,
                                   std::vector<MGLLetterBox> *boxes = nullptr);

  // What a decoration may ask of the letterer: each border pass costs a pass over the whole
  // glyph, so borders wider than this and shadows further away than kMaxShadowOffset are held
  // there before drawing (scripts and saved games set them freely).
  static constexpr uint32_t kMaxBorderWidth = 32;
  static constexpr int32_t kMaxShadowOffset = 256;
  static LetteringDecoration BoundDecoration(const LetteringDecoration &decoration);

  // The colour step of the XML form: `color` and `transparency` of the element over the
  // current colour, stored premultiplied by the opacity.
  static uint32_t ReadStyleColor(const SSystem::SXMLDocument *element, uint32_t current);
};

}  // namespace MovenaGL
