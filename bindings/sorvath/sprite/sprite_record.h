// The script's forms of the sprite's records: the first 96 bytes of the parameter record and
// the rectangle as x, y, width, height. Script memory need not be aligned for the engine's
// types, so natives copy through these instead of handing script addresses on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace Sorvath {

inline constexpr uint64_t kSpriteParameterBytes = 96;

using SpriteParameter = MovenaGL::MGLSprite::Parameter;
static_assert(offsetof(SpriteParameter, nFlags) == 0);
static_assert(offsetof(SpriteParameter, nSpriteFlags) == 4);
static_assert(offsetof(SpriteParameter, vDst) == 8);
static_assert(offsetof(SpriteParameter, vCenter) == 32);
static_assert(offsetof(SpriteParameter, vZoom) == 48);
static_assert(offsetof(SpriteParameter, zAngle) == 64);
static_assert(offsetof(SpriteParameter, xyCross) == 72);
static_assert(offsetof(SpriteParameter, nTransparency) == 80);
static_assert(offsetof(SpriteParameter, paramFilter) == 84);
static_assert(offsetof(SpriteParameter, paramFilter2) == 88);
static_assert(offsetof(SpriteParameter, rgbColorParam) == 92);
static_assert(offsetof(SpriteParameter, countVertex) == kSpriteParameterBytes);

struct ScriptRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};
static_assert(sizeof(ScriptRect) == 16);

// Sums in the script's 32-bit arithmetic, wrapping.
inline int32_t Add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t Sub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline MovenaGL::MGLSpriteRect InclusiveRect(const ScriptRect &rect) {
  return {rect.x, rect.y, Add32(Add32(rect.x, rect.width), -1), Add32(Add32(rect.y, rect.height), -1)};
}

inline ScriptRect ScriptRectOf(const MovenaGL::MGLSpriteRect &rect) {
  return {rect.left, rect.top, Add32(Sub32(rect.right, rect.left), 1), Add32(Sub32(rect.bottom, rect.top), 1)};
}

}  // namespace Sorvath
