// The message the pixel tests draw in the host's Konatu at 24 px: a Japanese line with border
// and shadow, a link and a gold glyph, with its clock where the last glyph is half faded in.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "platform/sdl/fonts/opentype_font.h"

namespace message_test {

// Registers the host's Konatu as "Konatu"; a missing font fails the test.
inline void RegisterKonatu() {
  auto bytes = kestrin::platform::sdl::ReadFontFile(L"/usr/share/fonts/truetype/konatu/Konatu.ttf",
                                                    kestrin::platform::sdl::OpenHostFontFile);
  ASSERT_NE(bytes, nullptr) << "fonts-konatu is missing (build.sh installs it)";
  MovenaGL::MGLFont::RegisterFontFace(L"Konatu", new kestrin::platform::sdl::OpenTypeFont(bytes, L"Konatu", false));
}

// The message writing within (0, 0)-(right, bottom); its glyphs packed into a character atlas
// or each in its own image.
inline MovenaGL::MGLSpriteMessage *MakeKonatuMessage(int32_t right, int32_t bottom, bool atlas) {
  auto *message = new MovenaGL::MGLSpriteMessage();
  MovenaGL::MGLSpriteTextStyle::TextStyle style;
  style.font = {0, 24, L"Konatu"};
  style.context.rectWritable = {0, 0, right, bottom};
  style.decoration.nFlags = MovenaGL::MGLLetteringDecoration::flagBorder | MovenaGL::MGLLetteringDecoration::flagShadow;
  style.decoration.widthBorder = 1;
  style.decoration.rgbaBorder = 0xFF202020;
  style.decoration.rgbaShadow = 0x80000000;
  style.decoration.ptShadowX = 2;
  style.decoration.ptShadowY = 2;
  message->SetTextStyle(style);
  MovenaGL::MGLSpriteMessage::ViewActionStyle action;
  action.msecPerChar = 50;
  action.msecFade = 200;
  action.vMove[1] = 8;
  message->SetViewActionStyle(action);
  if (atlas) message->SetCharacterAtlas(256, 256);
  message->AddMessageXML(L"\u3053\u3093\u306B\u3061\u306F\u3001\u4E16\u754C\u3002<br/>"
                         L"<a href=\"http://example.com/\">Link</a> <font body_argb=\"FFFFC040\">\u5B57</font>");
  message->SetMessageSpeedRatio(256);
  // Items start 50 ms apart; the eleventh (the last glyph) starts at 500: show 600.
  message->OnTimer(600);
  return message;
}

}  // namespace message_test
