/*
 * Connects script TextSprite values to the engine's MGLSpriteText. The constructor attaches a new
 * engine sprite to the script wrapper, and This finds it again for the two style methods.
 * getTextStyle copies the engine's style into a new TextSprite.TextStyle object; setTextStyle goes
 * the other way through a local record and applies it under the sprite lock. The work on single
 * members is left to WriteScriptTextStyle and ReadScriptTextStyle, which need the nested objects
 * that TextStyleClass puts in its template.
 */
#include "bindings/calmeth/ui/cm_text_sprite_class.h"

#include "bindings/calmeth/cm_integer_constants.h"
#include "bindings/calmeth/ui/cm_text_style_mapping.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/native/cm_native_object.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "common/movenaglx/sprite/text/mglx_sprite_text.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMTextSpriteClass, "Calmeth::CMTextSpriteClass", CMSpriteDerivedClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMTextSpriteClass::TextStyleClass, "Calmeth::CMTextSpriteClass::TextStyleClass", CMClass)

namespace text_sprite_members {

using MovenaGL::MGLSpriteText;

// The masks split one value: the low four bits hold the horizontal choice, the next four the
// vertical one. Right with vertical centre is 1 | 32 = 33; 33 & 15 gives back 1 and 33 & 240 gives
// 32. Left and top are 0, so test them by comparing the masked value, not as bits.
constexpr CMIntegerConstant kConstants[] = {
    {L"alignBoxLeft", 0},    {L"alignBoxRight", 1},     {L"alignBoxCenter", 2},    {L"alignBoxTop", 0},
    {L"alignBoxBottom", 16}, {L"alignBoxVCenter", 32},  {L"alignBoxHorzMask", 15}, {L"alignBoxVertMask", 240},
};

MGLSpriteText *This(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<MGLSpriteText>(ctx, self, CMThisForm::kPlain, L"TextSprite", nullptr);
}

void Define(CMContext *ctx, CMObject *object, const wchar_t *name, CMObject *value) {
  ctx->ReleaseObject(object->DefineMember(ctx, name, value));
  // One member that fails must not leave an exception pending for the members defined after it.
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
}

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"TextSprite");
  if (wrapper != nullptr) AttachOwnedObject(wrapper, new MGLSpriteText());
  return nullptr;
}

CMObject *GetTextStyle(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLSpriteText *sprite = This(ctx, self);
  if (sprite == nullptr) return nullptr;
  CMObject *style = ctx->NewObjectByTypeName(L"TextSprite.TextStyle");
  if (style == nullptr) return RaiseOnce(ctx, L"TextSprite.TextStyle インスタンスの生成に失敗しました");
  // A copy whose face points into the sprite: it is written out before anything can change it.
  const MovenaGL::MGLSpriteTextStyle::TextStyle record = sprite->GetTextStyle();
  WriteScriptTextStyle(ctx, style, record);
  return style;
}

CMObject *SetTextStyle(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLSpriteText *sprite = This(ctx, self);
  if (sprite == nullptr) return nullptr;
  CMObject *source = CMNativeArguments(arguments, count).GetObject(0);
  if (source == nullptr) return nullptr;
  // Starts from a fresh record, not from the sprite's current style: a member the script object
  // lacks doesn't keep what the sprite had.
  MovenaGL::MGLSpriteTextStyle::TextStyle style;
  CMTextStyleTexts texts;
  // Script members are read before the lock is taken, so the sprite is locked just for the copy.
  ReadScriptTextStyle(ctx, style, texts, source);
  // The sprite copies both texts, so the record may point into the holders here.
  sprite->Lock(-1);
  sprite->SetTextStyle(style);
  sprite->Unlock();
  return nullptr;
}

}  // namespace text_sprite_members

void CMTextSpriteClass::TextStyleClass::DeclareMembers(CMContext *ctx) {
  using text_sprite_members::Define;
  auto *record = new CMGenericObject(this);
  Define(ctx, record, L"boxAlign", ctx->NewInteger(0, 7));
  // The mapping code writes into nested objects that exist and skips absent ones, so without these
  // three getTextStyle would return a style lacking its font, layout and decoration.
  Define(ctx, record, L"font", ctx->NewObjectByClassName(L"FontStyle"));
  Define(ctx, record, L"context", ctx->NewObjectByClassName(L"LetteringContext"));
  Define(ctx, record, L"decoration", ctx->NewObjectByClassName(L"LetteringDecoration"));
  SetInstanceTemplate(ctx, record);
}

void CMTextSpriteClass::DeclareMembers(CMContext *ctx) {
  using namespace text_sprite_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  declare.NestedClass(new TextStyleClass(ctx->GetCachedClass(kCachedClass), L"TextStyle"));
  DeclareIntegerConstants(declare, kConstants);
  declare.Constructor(L"", &text_sprite_members::Construct);
  declare.Method(L"getTextStyle", L"TextSprite.TextStyle", L"", &GetTextStyle, kNativeConst);
  declare.Method(L"setTextStyle", nullptr, L"TextSprite.TextStyle style", &SetTextStyle);
}

bool CMTextSpriteClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::MGLSpriteText>(object) != nullptr;
}

}  // namespace Calmeth
