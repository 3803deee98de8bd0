// The script's RuxalTez4.MessageSprite.MessageStyle and the message sprite's style record:
// the text style members, then "fontRuby", "decoLink" (three 108-byte decorations) and
// "viewAction" (32 bytes), members by name. What the record points at is kept in the
// caller's storage, never in script memory.
#pragma once

#include <array>
#include <string>

#include "bindings/sorvath/hosting/converters/style_converters.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"

namespace Sorvath {

class LObject;

inline constexpr uint64_t kLinkDecorationBytes = 3 * kDecorationBytes;
inline constexpr uint64_t kViewActionBytes = 32;

struct LMessageStyleStorage {
  LStyleStorage text;
  std::u32string rubyFace;
  std::array<std::array<uint32_t, kDecorationValueCapacity>, 3> linkValues{};
};

// Members the structure lacks keep out's values (a missing "decoLink" keeps the three link
// looks; integers and texts it lacks read as 0 and empty, as for the text style).
void ConvertMessageStyle(MovenaGL::MGLSpriteMessage::MessageStyle &out, LMessageStyleStorage &storage,
                         LObject *messageStyle);
void ConvertMessageStyleBack(LObject *messageStyle, const MovenaGL::MGLSpriteMessage::MessageStyle &style);

}  // namespace Sorvath
