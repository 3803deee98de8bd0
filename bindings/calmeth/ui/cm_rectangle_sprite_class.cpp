/*
 * Gives scripts a rectangle sprite whose size and colour can be set separately or together as one
 * `RectStyle` record. The record travels as a 12-byte block with width at offset 0, height at 4
 * and colour at 8. GetRectStyle writes that layout, SetRectStyle reads it, and DeclareMembers
 * describes its fields, so the three must change together. Each method first resolves the engine
 * sprite and does nothing if that fails.
 */
#include "bindings/calmeth/ui/cm_rectangle_sprite_class.h"

#include "bindings/calmeth/cm_structure_bytes.h"
#include "bindings/calmeth/render/cm_nested_record.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_rectangle.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMRectangleSpriteClass, "Calmeth::CMRectangleSpriteClass", CMSpriteDerivedClass)

namespace rectangle_members {

using MovenaGL::MGLSpriteRectangle;

// Width, height and colour, one 32-bit word each.
constexpr uint64_t kStyleBytes = 12;

MGLSpriteRectangle *This(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<MGLSpriteRectangle>(ctx, self, CMThisForm::kPlain, L"RectangleSprite", nullptr);
}

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"RectangleSprite");
  // Created only when the wrapper resolved, and owned by it from then on.
  if (wrapper != nullptr) AttachOwnedObject(wrapper, new MGLSpriteRectangle());
  return nullptr;
}

CMObject *GetRectStyle(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLSpriteRectangle *sprite = This(ctx, self);
  if (sprite == nullptr) return nullptr;
  uint8_t *bytes = nullptr;
  CMObject *style = NewStructureResult(ctx, L"RectangleSprite.RectStyle", bytes);
  // The bytes are written only if the new record offers a view of kStyleBytes; otherwise it is
  // returned without being filled.
  if (style != nullptr && ViewBytes(style, kStyleBytes) != nullptr) {
    bytes = ViewBytes(style, kStyleBytes);
    StoreInt32(bytes, sprite->GetRectangleWidth());
    StoreInt32(bytes + 4, sprite->GetRectangleHeight());
    StoreUint32(bytes + 8, sprite->GetRectangleColor());
  }
  return style;
}

CMObject *SetRectStyle(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLSpriteRectangle *sprite = This(ctx, self);
  if (sprite == nullptr) return nullptr;
  const uint8_t *bytes = StructureArgument(CMNativeArguments(arguments, count), 0, kStyleBytes);
  // Without a usable record the sprite keeps both its size and its colour; there is no partial
  // update.
  if (bytes == nullptr) return nullptr;
  sprite->SetRectangleSize(LoadInt32(bytes), LoadInt32(bytes + 4));
  sprite->SetRectangleColor(LoadUint32(bytes + 8));
  return nullptr;
}

CMObject *SetRectangleSize(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLSpriteRectangle *sprite = This(ctx, self);
  const CMNativeArguments args(arguments, count);
  if (sprite != nullptr) {
    // Both values are narrowed to 32 bits with no range check, so negative sizes reach the sprite
    // as they are.
    sprite->SetRectangleSize(static_cast<int32_t>(args.GetInteger(0)), static_cast<int32_t>(args.GetInteger(1)));
  }
  return nullptr;
}

CMObject *SetRectangleColor(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLSpriteRectangle *sprite = This(ctx, self);
  if (sprite != nullptr) {
    // Keeps the low 32 bits as an unsigned word, so a script int of -1 becomes 0xFFFFFFFF.
    sprite->SetRectangleColor(static_cast<uint32_t>(CMNativeArguments(arguments, count).GetInteger(0)));
  }
  return nullptr;
}

}  // namespace rectangle_members

void CMRectangleSpriteClass::DeclareMembers(CMContext *ctx) {
  using namespace rectangle_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  // Field order follows the byte layout: `size` covers the width and height words, and `color` the
  // third word. Adding a field also means raising kStyleBytes.
  DeclareNestedRecord(ctx, declare, L"RectStyle", {{L"size", 0, L"Size"}, {L"color", kCachedInt, nullptr}});
  declare.Constructor(L"", &rectangle_members::Construct);
  declare.Method(L"getRectStyle", L"RectangleSprite.RectStyle", L"", &GetRectStyle);
  declare.Method(L"setRectStyle", nullptr, L"RectangleSprite.RectStyle style", &SetRectStyle);
  declare.Method(L"setRectangleSize", nullptr, L"int w, int h", &SetRectangleSize);
  declare.Method(L"setRectangleColor", nullptr, L"int color", &SetRectangleColor);
}

bool CMRectangleSpriteClass::CastNativeObject(BSLObject *object) {
  // The null test comes first, so BSLCast only sees a real object.
  return object != nullptr && BSLCast<MovenaGL::MGLSpriteRectangle>(object) != nullptr;
}

}  // namespace Calmeth
