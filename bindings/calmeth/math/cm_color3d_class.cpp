// `Color3D`: a colour transform of a packed multiply word (each channel a factor in 256ths
// after adding one) and a packed add word (added after, saturating; not on alpha).
#include <algorithm>

#include "bindings/calmeth/cm_structure_bytes.h"
#include "bindings/calmeth/math/cm_float_structure.h"
#include "bindings/calmeth/math/cm_math_classes.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_virtual_machine.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMColor3DClass, "Calmeth::CMColor3DClass", CMStructuredPointerClass)

namespace color3d_members {

// Two 32-bit words: the multiply word at byte 0 and the add word at byte 4.
constexpr uint64_t kColorBytes = 8;
constexpr uint32_t kChannels012 = 0x00FFFFFFu;

uint32_t Channel(uint32_t word, int c) { return (word >> (8 * c)) & 0xFFu; }

// Channels 0 to 2 of p multiplied and offset, saturating; channel 3 only multiplied.
uint32_t Apply(uint32_t mul, uint32_t add, uint32_t p) {
  uint32_t result = 0;
  for (int c = 0; c < 4; ++c) {
    // Adding one makes 255 the neutral factor: p * 256 >> 8 is p. A factor of 127 halves, so 200 *
    // 128 >> 8 is 100, and 0 gives 0 for every p.
    uint32_t v = (Channel(p, c) * (Channel(mul, c) + 1)) >> 8;
    // Without the cap a sum such as 100 + 200 = 300 would carry into the next channel; it becomes
    // 255.
    if (c < 3) v = std::min<uint32_t>(255, Channel(add, c) + v);
    result |= v << (8 * c);
  }
  return result;
}

uint8_t *This(CMContext *ctx, CMObject *self) { return StructureThis(ctx, self, L"Color3D", kColorBytes); }

// Both words lose channel 3. Its factor is then 1, and since p * 1 >> 8 is 0 for an 8-bit p, a
// transform set here gives 0 in channel 3. A missing argument counts as 0.
void SetWords(uint8_t *at, const CMNativeArguments &args) {
  StoreUint32(at, static_cast<uint32_t>(args.GetInteger(0, 0)) & kChannels012);
  StoreUint32(at + 4, static_cast<uint32_t>(args.GetInteger(1, 0)) & kChannels012);
}

// Writes into the structure attached to self, so null is returned on success too.
CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = ConstructStructure(ctx, self, L"Color3D");
  if (at != nullptr) SetWords(at, CMNativeArguments(arguments, count));
  return nullptr;
}

CMObject *Set(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  SetWords(at, CMNativeArguments(arguments, count));
  return ReturnThis(self);
}

CMObject *Copy(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const uint8_t *from = StructureArgument(CMNativeArguments(arguments, count), 0, kColorBytes);
  if (from == nullptr) return RaiseBadArgument(ctx, L"Color3D", L"copy");
  // Both words are read before either is written, so the source may be `this`. They are copied
  // whole, without the mask SetWords applies.
  const uint32_t mul = LoadUint32(from), add = LoadUint32(from + 4);
  StoreUint32(at, mul);
  StoreUint32(at + 4, add);
  return ReturnThis(self);
}

// Composes two transforms into a new one and leaves `this` alone: blending a colour with the
// result applies the argument first and then `this`, up to rounding.
CMObject *BlendColor(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const uint8_t *from = StructureArgument(CMNativeArguments(arguments, count), 0, kColorBytes);
  if (from == nullptr) return RaiseBadArgument(ctx, L"Color3D", L"blend");
  const uint32_t aMul = LoadUint32(at), aAdd = LoadUint32(at + 4);
  const uint32_t bMul = LoadUint32(from), bAdd = LoadUint32(from + 4);
  uint32_t mul = 0;
  // The product of two factors in the same form: 255 with 127 gives 255 * 128 >> 8 = 127, so a
  // neutral factor leaves the other unchanged.
  for (int c = 0; c < 4; ++c) mul |= ((Channel(bMul, c) * (Channel(aMul, c) + 1)) >> 8) << (8 * c);
  // The argument's offset passes through `this` like a colour, since it is added before `this`
  // multiplies.
  const uint32_t add = Apply(aMul, aAdd, bAdd);
  uint8_t *bytes = nullptr;
  CMObject *made = NewStructureResult(ctx, L"Color3D", bytes);
  if (made != nullptr) {
    StoreUint32(bytes, mul);
    StoreUint32(bytes + 4, add);
  }
  return made;
}

CMObject *BlendInteger(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const uint32_t p = static_cast<uint32_t>(CMNativeArguments(arguments, count).GetInteger(0, 0));
  return ctx->NewInteger(Apply(LoadUint32(at), LoadUint32(at + 4), p), 7);
}

}  // namespace color3d_members

void CMColor3DClass::DeclareMembers(CMContext *ctx) {
  // The base class declares its members first. The fields then follow in the order in which the
  // functions above lay out the two words.
  CMStructuredPointerClass::DeclareMembers(ctx);
  CMClass *integer = ctx->GetCachedClass(kCachedInt);
  // The defaults change nothing in channels 0 to 2: factor 255 in each, and 0 added. Each number
  // is released once its field is declared.
  CMObject *white = ctx->NewInteger(0x00FFFFFF, 7);
  DeclareField(ctx, L"rgbMul", integer, 0, 0, white, nullptr);
  ctx->ReleaseObject(white);
  CMObject *zero = ctx->NewInteger(0, 7);
  DeclareField(ctx, L"rgbAdd", integer, 0, 0, zero, nullptr);
  ctx->ReleaseObject(zero);
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"int rgbMul, int rgbAdd = 0", &color3d_members::Construct);
  declare.Method(L"set", L"Color3D", L"int rgbMul, int rgbAdd", &color3d_members::Set);
  declare.Method(L"copy", L"Color3D", L"Color3D color", &color3d_members::Copy);
  // The two overloads differ by argument type: a Color3D composes, an int is transformed. Neither
  // writes to `this`, hence the const flag.
  declare.Method(L"blend", L"Color3D", L"Color3D color", &color3d_members::BlendColor, kNativeConst);
  declare.Method(L"blend", L"int", L"int color", &color3d_members::BlendInteger, kNativeConst);
}

}  // namespace Calmeth
