// `RGBColor`: bytes blue, green, red, alpha, read together as the word 0xAARRGGBB. The fields
// are signed bytes; the methods see the channels as 0 to 255.
#include "bindings/calmeth/cm_structure_bytes.h"
#include "bindings/calmeth/imaging/cm_imaging_classes.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"

namespace Calmeth {

// Gives scripts a four-byte colour whose natives work on the object's bytes, singly or as one
// 32-bit word. After construction each native gets the bytes through This and returns null at once
// when there are none. setInt, copy and mul change the colour in place and return through
// ReturnThis; the getters and blendTo leave it alone and return an integer. The fields in
// DeclareMembers are listed in the byte order that the natives index.
BSL_IMPLEMENT_RUNTIME_CLASS(CMRGBColorClass, "Calmeth::CMRGBColorClass", CMStructuredPointerClass)

namespace rgb_color_members {

constexpr uint64_t kColorBytes = 4;

uint8_t *This(CMContext *ctx, CMObject *self) { return StructureThis(ctx, self, L"RGBColor", kColorBytes); }

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = ConstructStructure(ctx, self, L"RGBColor");
  if (at == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // Arguments come red first but the bytes lie blue first, hence offsets 2, 1, 0, 3. The cast
  // keeps the low 8 bits without clamping: 256 stores 0 and -1 stores 255.
  at[2] = static_cast<uint8_t>(args.GetInteger(0, 0));
  at[1] = static_cast<uint8_t>(args.GetInteger(1, 0));
  at[0] = static_cast<uint8_t>(args.GetInteger(2, 0));
  at[3] = static_cast<uint8_t>(args.GetInteger(3, 0));
  return nullptr;
}

CMObject *GetInt(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const uint8_t *at = This(ctx, self);
  return at != nullptr ? ctx->NewInteger(LoadUint32(at), 7) : nullptr;
}

template <int Byte>
CMObject *GetChannel(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const uint8_t *at = This(ctx, self);
  return at != nullptr ? ctx->NewInteger(at[Byte], 7) : nullptr;
}

CMObject *SetInt(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  StoreUint32(at, static_cast<uint32_t>(CMNativeArguments(arguments, count).GetInteger(0, 0)));
  return ReturnThis(self);
}

CMObject *Copy(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const uint8_t *from = StructureArgument(CMNativeArguments(arguments, count), 0, kColorBytes);
  if (from == nullptr) return RaiseOnce(ctx, L"RGBColor.copy 関数の引数が不正です");
  // The whole word is read before the store, so a source that overlaps this colour is still copied
  // intact.
  const uint32_t word = LoadUint32(from);
  StoreUint32(at, word);
  return ReturnThis(self);
}

CMObject *Mul(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const int32_t a = static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(0, 0));
  // Above 255 the factor is 256, which leaves the channels unchanged after the shift by 8. A
  // factor of 255 still scales: 255 * 255 >> 8 is 254.
  const uint32_t c = a < 0 ? 0u : (a > 255 ? 256u : static_cast<uint32_t>(a));
  const uint32_t word = LoadUint32(at);
  // Blue and red are scaled in one multiplication: 255 * 256 fits in 16 bits, so blue's product
  // cannot carry into red's. With c = 128, a channel of 200 becomes 25600 >> 8 = 100.
  const uint32_t low = (((word & 0x00FF00FFu) * c) >> 8) & 0x00FF00FFu;
  // Green and alpha move down first to keep the product within 32 bits. It then already lies in
  // their own byte positions, so no shift follows.
  const uint32_t high = (((word >> 8) & 0x00FF00FFu) * c) & 0xFF00FF00u;
  StoreUint32(at, low | high);
  return ReturnThis(self);
}

CMObject *BlendTo(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const uint8_t *at = This(ctx, self);
  if (at == nullptr) return nullptr;
  const uint32_t t = static_cast<uint32_t>(CMNativeArguments(arguments, count).GetInteger(0, 0));
  uint32_t result = 0;
  for (int i = 0; i < 4; ++i) {
    // The added 1 makes a channel of 255 pass the argument's byte through unchanged, while 0 gives
    // 0. For 127 and 200 the result is 128 * 200 >> 8 = 100, and the largest, 256 * 255 >> 8,
    // still fits its byte.
    const uint32_t channel = ((at[i] + 1u) * ((t >> (8 * i)) & 0xFFu)) >> 8;
    result |= channel << (8 * i);
  }
  return ctx->NewInteger(result, 7);
}

}  // namespace rgb_color_members

void CMRGBColorClass::DeclareMembers(CMContext *ctx) {
  CMStructuredPointerClass::DeclareMembers(ctx);
  CMClass *byte = ctx->GetCachedClass(kCachedByte);
  for (const wchar_t *name : {L"blue", L"green", L"red", L"alpha"}) {
    CMObject *zero = ctx->NewInteger(0, 7);
    DeclareField(ctx, name, byte, 0, 0, zero, nullptr);
    ctx->ReleaseObject(zero);
  }
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"int red, int green = 0, int blue = 0, int alpha = 0", &rgb_color_members::Construct);
  declare.Method(L"getInt", L"int", L"", &rgb_color_members::GetInt, kNativeConst);
  declare.Method(L"getRed", L"int", L"", &rgb_color_members::GetChannel<2>, kNativeConst);
  declare.Method(L"getGreen", L"int", L"", &rgb_color_members::GetChannel<1>, kNativeConst);
  declare.Method(L"getBlue", L"int", L"", &rgb_color_members::GetChannel<0>, kNativeConst);
  declare.Method(L"getAlpha", L"int", L"", &rgb_color_members::GetChannel<3>, kNativeConst);
  declare.Method(L"setInt", L"RGBColor", L"int argb", &rgb_color_members::SetInt);
  declare.Method(L"copy", L"RGBColor", L"RGBColor color", &rgb_color_members::Copy);
  declare.Method(L"mul", L"RGBColor", L"int alpha", &rgb_color_members::Mul);
  declare.Method(L"blendTo", L"int", L"int argb", &rgb_color_members::BlendTo, kNativeConst);
}

}  // namespace Calmeth
