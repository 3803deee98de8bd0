// Lays one plain run of message text (no escapes) out into a message as timed glyphs: the run
// is lettered with the message's font and paragraph parameters, each glyph is rendered with the
// message's decoration, one glyph record per visible letter is appended with the time it is to
// show, the text extent grows and the message is asked to redraw.
//
// The message is reached through MessageRunTarget, which names the native message sprite's
// fields by their names there (items, rectValid, rectText, timeNext, timeEnd, msecPerChar,
// msecFade, pendingSeparator, context, font, decoration): the script message sprite fills it
// from its native sprite.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/text/mgl_letterer.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace MovenaGL {
class MGLFontObject;
}

namespace BVSMessage {

// One visible letter of a message.
struct MessageGlyphRecord {
  std::unique_ptr<MovenaGL::MGLImageObject> image;  // private copy of the rendered glyph
  std::int32_t position[2] = {0, 0};                // the letter's pen position
  std::int32_t offset[2] = {0, 0};                  // the glyph's offset from it
  std::int32_t size[2] = {0, 0};                    // the letter's advance
  std::int32_t charCode = 0;                        // as laid out
  std::uint32_t timeStart = 0;                      // ms of the message clock it starts to show
  std::int32_t letterMetric = 0;                    // the letter's baseline shift
  std::int32_t displayCode = 0;                     // the code shown
  std::int32_t letterExtra = 0;                     // the letter's joined code
  std::uint8_t isRuby = 0;                          // runs never make ruby letters
  std::uint8_t separatorBefore = 0;                 // 0 none, 1 blank, 2 line break before it
};

struct MessageRunTarget {
  std::vector<std::unique_ptr<MessageGlyphRecord>> *items = nullptr;
  std::uint8_t *rectValid = nullptr;
  MovenaGL::MGLSpriteRect *rectText = nullptr;  // inclusive
  std::uint32_t *timeNext = nullptr;
  std::uint32_t *timeEnd = nullptr;
  std::int32_t msecPerChar = 0;
  std::int32_t msecFade = 0;
  std::uint8_t *pendingSeparator = nullptr;
  MovenaGL::MGLLetteringContext *context = nullptr;  // its pen advances past the run
  MovenaGL::MGLFontObject *font = nullptr;
  const MovenaGL::MGLLetteringDecoration *decoration = nullptr;
  // The redraw: when computeLegacyDrawRect answers true the whole sprite and its window view's
  // sprite are marked, otherwise the whole sprite only.
  std::function<bool()> computeLegacyDrawRect;
  std::function<void()> postUpdate;
  std::function<void()> postUpdateView;
};

// 0, or the error code of a failed glyph copy (records appended before it stay). `laidOut`
// receives how many characters of the run the letterer laid out; fewer than the run's length
// means the writable rectangle is full.
std::int32_t LayoutMessageRun(MessageRunTarget &message, const std::wstring &run,
                              std::uint32_t *laidOut);

}  // namespace BVSMessage
