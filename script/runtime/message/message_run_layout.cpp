/*
 * Turns a run into glyph records in two passes over the lettered text: the first gathers the box
 * of the letters for the message's extent, the second copies glyph images and stamps them with
 * start times. The clock and the pending separator live behind the target's pointers, so the next
 * run of a message continues where this one stopped. Blanks and line breaks make no record but are
 * remembered for the next glyph. The end time and the redraw come last, when the records are in
 * place.
 */
#include "script/runtime/message/message_run_layout.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"

namespace BVSMessage {

namespace {

// Message times are unsigned 32-bit milliseconds; a negative speed or an overflow saturates.
std::uint32_t RunLayoutAddTime(std::uint32_t time, std::int32_t add) {
  // The sum is formed in 64 bits so that it cannot wrap before the clamp: time 30 with add -50
  // gives -20, which becomes 0.
  const std::int64_t sum = static_cast<std::int64_t>(time) + add;
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(sum, 0, std::numeric_limits<std::uint32_t>::max()));
}

std::int32_t RunLayoutClamp32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void RunLayoutMergeExtent(MessageRunTarget &message, std::int64_t left, std::int64_t top,
                          std::int64_t right, std::int64_t bottom) {
  MovenaGL::MGLSpriteRect &rect = *message.rectText;
  // While the flag is 0 the rectangle's contents mean nothing, so the first box replaces them
  // instead of being merged with them.
  if (*message.rectValid == 0) {
    rect = {RunLayoutClamp32(left), RunLayoutClamp32(top), RunLayoutClamp32(right),
            RunLayoutClamp32(bottom)};
    *message.rectValid = 1;
    return;
  }
  rect.left = std::min(rect.left, RunLayoutClamp32(left));
  rect.top = std::min(rect.top, RunLayoutClamp32(top));
  rect.right = std::max(rect.right, RunLayoutClamp32(right));
  rect.bottom = std::max(rect.bottom, RunLayoutClamp32(bottom));
}

void RunLayoutRedraw(MessageRunTarget &message) {
  // The answer is taken before the sprite is marked. Without this callback the view is left alone,
  // and unset update callbacks are skipped.
  const bool viewToo = message.computeLegacyDrawRect && message.computeLegacyDrawRect();
  if (message.postUpdate) message.postUpdate();
  if (viewToo && message.postUpdateView) message.postUpdateView();
}

}  // namespace

std::int32_t LayoutMessageRun(MessageRunTarget &message, const std::wstring &run,
                              std::uint32_t *laidOut) {
  MovenaGL::MGLLetterer letterer;
  const std::uint32_t kept = letterer.LayoutText(message.font, message.context, run.c_str());
  if (laidOut != nullptr) *laidOut = kept;
  const std::uint32_t count = letterer.GetLetterCount();
  // A run that yields no letters still refreshes the end time and asks for a redraw below.
  if (count != 0) {
    letterer.DecorateLetters(message.decoration, 0, -1);
    bool any = false;
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      const MovenaGL::MGLLetter *letter = letterer.GetLetter(i);
      const std::int64_t x = std::int64_t{letter->x} + letter->originX;
      const std::int64_t y = std::int64_t{letter->y} + letter->originY;
      // A letter without an image still takes up room, measured by its advance.
      const std::int64_t w = letter->image != nullptr ? letter->image->info.width : letter->advanceX;
      const std::int64_t h =
          letter->image != nullptr ? letter->image->info.height : letter->advanceY;
      // The edges are inclusive: x 10 with width 8 ends at 17.
      const std::int64_t r = x + w - 1, b = y + h - 1;
      left = any ? std::min(left, x) : x;
      top = any ? std::min(top, y) : y;
      right = any ? std::max(right, r) : r;
      bottom = any ? std::max(bottom, b) : b;
      any = true;
    }
    RunLayoutMergeExtent(message, left, top, right, bottom);

    for (std::uint32_t i = 0; i < count; ++i) {
      const MovenaGL::MGLLetter *letter = letterer.GetLetter(i);
      const std::uint32_t c = letter->code != 0 ? letter->code : letter->sourceCode;
      if (c == 9 || c == 32 || c == 0x3000) {
        // A blank does not weaken a pending line break, while a break overwrites a pending blank,
        // so a break followed by spaces stays 2.
        if (*message.pendingSeparator == 0) *message.pendingSeparator = 1;
        continue;
      }
      if (c == 10 || c == 13) {
        *message.pendingSeparator = 2;
        continue;
      }
      // A letter skipped here leaves the pending separator and the clock unchanged for the next
      // glyph.
      if (letter->image == nullptr) continue;
      auto record = std::make_unique<MessageGlyphRecord>();
      auto image = std::make_unique<MovenaGL::MGLImage>();
      // A failed copy returns before the end time and the redraw, with the extent already grown by
      // the whole run.
      if (const std::int32_t error = MovenaGL::MGLImage::CreateCloneBuffer(image.get(), letter->image, 0)) {
        return error;
      }
      record->image = std::move(image);
      record->position[0] = letter->x;
      record->position[1] = letter->y;
      record->offset[0] = letter->originX;
      record->offset[1] = letter->originY;
      record->size[0] = letter->advanceX;
      record->size[1] = letter->advanceY;
      record->charCode =
          static_cast<std::int32_t>(letter->sourceCode != 0 ? letter->sourceCode : letter->code);
      record->letterMetric = letter->baselineShift;
      record->displayCode = static_cast<std::int32_t>(c);
      record->letterExtra = static_cast<std::int32_t>(letter->joinedCode);
      // Only recorded glyphs advance the clock. From 1000 with 50 ms per character, three glyphs
      // start at 1000, 1050 and 1100 and leave timeNext at 1150; a fade of 200 then puts timeEnd
      // at 1350.
      record->timeStart = *message.timeNext;
      record->separatorBefore = *message.pendingSeparator;
      *message.pendingSeparator = 0;
      message.items->push_back(std::move(record));
      *message.timeNext = RunLayoutAddTime(*message.timeNext, message.msecPerChar);
    }
  }
  *message.timeEnd = RunLayoutAddTime(*message.timeNext, message.msecFade);
  RunLayoutRedraw(message);
  return 0;
}

}  // namespace BVSMessage
