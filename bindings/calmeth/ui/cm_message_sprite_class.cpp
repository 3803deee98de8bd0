// `MessageSprite`'s class object and methods. The style getters hand out independent copies;
// the setters change the records later layout uses, never text already laid out.
#include "bindings/calmeth/ui/cm_message_sprite_class.h"

#include "bindings/calmeth/cm_member_value.h"
#include "bindings/calmeth/cm_structure_bytes.h"
#include "bindings/calmeth/sprite/cm_sprite_access.h"
#include "bindings/calmeth/ui/cm_text_style_mapping.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"

namespace Calmeth {

// Lets scripts drive the engine's message text: its styles, queued text, speed, skin and
// measurements. A method resolves the script object to an MGLSpriteMessage, through CMHeldThis or,
// for the speed, under the sprite lock, and leaves the sprite alone when that fails. Style getters
// create a script record and fill it from an engine struct; setters start from an engine struct,
// overwrite it from the record's members and pass it on whole. Members are found by name, so the
// names used here must agree with those the class template defines.
BSL_IMPLEMENT_RUNTIME_CLASS(CMMessageSpriteClass, "Calmeth::CMMessageSpriteClass", CMSpriteDerivedClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMMessageSpriteClass::ViewActionStyleClass,
                            "Calmeth::CMMessageSpriteClass::ViewActionStyleClass", CMClass)

namespace message_sprite_members {

using MovenaGL::MGLSpriteMessage;

// Callers test the result for null before they use the sprite.
MGLSpriteMessage *This(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<MGLSpriteMessage>(ctx, self, CMThisForm::kPlain, L"MessageSprite", nullptr);
}

// A member of a fresh record; a failed definition is dropped with what it raised.
void Define(CMContext *ctx, CMObject *object, const wchar_t *name, CMObject *value, bool dropPending) {
  ctx->ReleaseObject(object->DefineMember(ctx, name, value));
  // With dropPending false the exception stays pending for the caller, which is how the two
  // Vector2D members are defined.
  if (dropPending && ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
}

// The x and y of a vector member, each fallback when absent.
void ReadPair(CMContext *ctx, CMObject *owner, const wchar_t *name, float out[2], double fallback) {
  // Both values are set before any lookup, so the early return for a missing vector still leaves a
  // usable pair.
  out[0] = out[1] = static_cast<float>(fallback);
  CMMemberValue vector(ctx, owner, name);
  CMObject *at = vector.Designated();
  if (at == nullptr) return;
  const wchar_t *const names[2] = {L"x", L"y"};
  for (int i = 0; i < 2; ++i) {
    CMMemberValue component(ctx, at, names[i]);
    double number = fallback;
    // A missing component and one that is not a number both take the fallback, separately for x
    // and y: with a fallback of 1, a vector that has only x = 2 gives (2, 1).
    if (CMObject *value = component.Designated()) {
      if (!value->GetNumber(number)) number = fallback;
    }
    out[i] = static_cast<float>(number);
  }
}

// Writes into the vector the record already holds instead of replacing it. When the record has no
// such vector, the pair is silently left out.
void WritePair(CMContext *ctx, CMObject *owner, const wchar_t *name, const float in[2]) {
  CMMemberValue vector(ctx, owner, name);
  if (CMObject *at = vector.Designated()) {
    AssignMember(ctx, at, L"x", ctx->NewNumber(in[0]));
    AssignMember(ctx, at, L"y", ctx->NewNumber(in[1]));
  }
}

// A member that is missing or cannot be read gives 0, and a larger integer is cut to its low 32
// bits.
int32_t ReadInt32(CMContext *ctx, CMObject *owner, const wchar_t *name) {
  int64_t value = 0;
  CMMemberValue(ctx, owner, name).ReadInteger(value);
  return static_cast<int32_t>(value);
}

float ReadFloat(CMContext *ctx, CMObject *owner, const wchar_t *name) {
  CMMemberValue member(ctx, owner, name);
  double value = 0.0;
  if (CMObject *at = member.Designated()) {
    // A failed conversion may have changed value, so the zero is put back.
    if (!at->GetNumber(value)) value = 0.0;
  }
  return static_cast<float>(value);
}

// Widens without the sign: -1 is handed to NewInteger as 4294967295. The counts and times read
// from the engine go through here.
CMObject *Unsigned(CMContext *ctx, int32_t value) { return ctx->NewInteger(static_cast<uint32_t>(value), 7); }

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"MessageSprite");
  // The wrapper owns the new sprite. Without a wrapper none is created, so nothing can leak.
  if (wrapper != nullptr) AttachOwnedObject(wrapper, new MGLSpriteMessage());
  return nullptr;
}

CMObject *GetTextStyle(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMessage> held(&This, ctx, self);
  MGLSpriteMessage *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  CMObject *style = ctx->NewObjectByTypeName(L"TextSprite.TextStyle");
  // Unlike a failed resolve, which returns null at once, a failure to create the record raises an
  // exception with its own message.
  if (style == nullptr) return RaiseOnce(ctx, L"TextSprite.TextStyle インスタンスの生成に失敗しました");
  MGLSpriteMessage::TextStyle record;
  sprite->GetTextStyle(&record);
  // The record is turned into script values while held is still in scope, since its text pointers
  // may refer to the sprite's own strings.
  WriteScriptTextStyle(ctx, style, record);
  return style;
}

CMObject *SetTextStyle(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteMessage> held(&This, ctx, self);
  MGLSpriteMessage *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  CMObject *source = CMNativeArguments(arguments, count).GetObject(0);
  // A null style changes nothing and raises nothing; the other style setters here do the same.
  if (source == nullptr) return nullptr;
  MGLSpriteMessage::TextStyle style;  // the default text style
  // Keeps the strings that style points at alive until SetTextStyle has copied them.
  CMTextStyleTexts texts;
  ReadScriptTextStyle(ctx, style, texts, source);
  sprite->SetTextStyle(style);  // copies both texts
  return nullptr;
}

CMObject *GetRubyFontStyle(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMessage> held(&This, ctx, self);
  MGLSpriteMessage *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  CMObject *font = ctx->NewObjectByTypeName(L"FontStyle");
  if (font == nullptr) return RaiseOnce(ctx, L"FontStyle インスタンスの生成に失敗しました");
  MGLSpriteMessage::FontStyle record;
  sprite->GetRubyFontStyle(&record);
  // The face is copied before anything can change the sprite's own.
  const SSystem::SString face(record.strFace != nullptr ? record.strFace : L"");
  // Only nStyles, nSize and strFace cross over to the script, the same three fields that
  // SetRubyFontStyle initialises.
  AssignMember(ctx, font, L"nStyles", Unsigned(ctx, static_cast<int32_t>(record.nStyles)));
  AssignMember(ctx, font, L"nSize", Unsigned(ctx, static_cast<int32_t>(record.nSize)));
  AssignMember(ctx, font, L"strFace", NewStringResult(ctx, face));
  return font;
}

CMObject *SetRubyFontStyle(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteMessage> held(&This, ctx, self);
  MGLSpriteMessage *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  CMObject *source = CMNativeArguments(arguments, count).GetObject(0);
  if (source == nullptr) return nullptr;
  // The fields start at zero and a null face, so what the script record does not supply reaches
  // the engine as such and not as the sprite's present ruby font.
  MGLSpriteMessage::FontStyle font{};
  font.nStyles = 0;
  font.nSize = 0;
  font.strFace = nullptr;
  // Owns the characters of the face name that font may point at, so it has to outlive the
  // SetRubyFontStyle call.
  SSystem::SString face;
  ReadScriptFontStyle(ctx, font, face, source);
  sprite->SetRubyFontStyle(font);  // keeps its own copy of the face
  return nullptr;
}

CMObject *GetViewActionStyle(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMessage> held(&This, ctx, self);
  MGLSpriteMessage *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  CMObject *style = ctx->NewObjectByTypeName(L"MessageSprite.ViewActionStyle");
  if (style == nullptr) return RaiseOnce(ctx, L"MessageSprite.ViewActionStyle インスタンスの生成に失敗しました");
  MGLSpriteMessage::ViewActionStyle action;
  sprite->GetViewActionStyle(&action);
  AssignMember(ctx, style, L"msecPerChar", Unsigned(ctx, action.msecPerChar));
  AssignMember(ctx, style, L"msecFade", Unsigned(ctx, action.msecFade));
  // The two vectors were created with the record from the class template; WritePair only sets
  // their x and y.
  WritePair(ctx, style, L"vMove", action.vMove);
  WritePair(ctx, style, L"vZoom", action.vZoom);
  AssignMember(ctx, style, L"zRotation", ctx->NewNumber(action.zRotation));
  return style;
}

CMObject *SetViewActionStyle(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteMessage> held(&This, ctx, self);
  MGLSpriteMessage *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  CMObject *source = CMNativeArguments(arguments, count).GetObject(0);
  if (source == nullptr) return nullptr;
  MGLSpriteMessage::ViewActionStyle action;
  // The whole struct is replaced, not merged with the present one: a member missing from the
  // script record becomes 0, or 1 for the zoom, whatever the sprite used before.
  action.msecPerChar = ReadInt32(ctx, source, L"msecPerChar");
  action.msecFade = ReadInt32(ctx, source, L"msecFade");
  ReadPair(ctx, source, L"vMove", action.vMove, 0.0);
  // A missing vZoom becomes (1, 1) where vMove becomes (0, 0), because 1 is the factor that leaves
  // a size unchanged.
  ReadPair(ctx, source, L"vZoom", action.vZoom, 1.0);
  action.zRotation = ReadFloat(ctx, source, L"zRotation");
  sprite->SetViewActionStyle(action);
  return nullptr;
}

// A SkinManager value that refers to the attached skin without owning it.
CMObject *GetAttachedSkin(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMessage> held(&This, ctx, self);
  MGLSpriteMessage *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  MovenaGL::MGLSkinManager *skin = sprite->GetAttachedSkin();
  // Returns null when no skin is attached. As the wrapper does not own the skin, dropping the
  // script value leaves the sprite's skin in place.
  return skin != nullptr ? NewWrappedResult(ctx, L"SkinManager", static_cast<MovenaGL::MGLObject *>(skin), false) : nullptr;
}

// Anything that is no SkinManager detaches the skin.
CMObject *AttachSkin(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteMessage> held(&This, ctx, self);
  MGLSpriteMessage *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  SSystem::SObject *engine = ResolveEngineObject(CMNativeArguments(arguments, count).GetObject(0));
  // The cast checks the type, so an engine object of another class arrives as null, the same as no
  // object at all.
  sprite->AttachSkin(engine != nullptr ? BSLCast<MovenaGL::MGLSkinManager>(engine) : nullptr);
  return nullptr;
}

CMObject *ClearMessage(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMessage> held(&This, ctx, self);
  if (MGLSpriteMessage *sprite = held.Get()) sprite->ClearMessage();
  return nullptr;
}

// Shows every pending character and posts the redraw, under the sprite lock.
CMObject *FlushMessage(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMessage> held(&This, ctx, self);
  if (MGLSpriteMessage *sprite = held.Get()) sprite->FlushMessage();
  return nullptr;
}

CMObject *IsMessagePending(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMessage> held(&This, ctx, self);
  MGLSpriteMessage *sprite = held.Get();
  return sprite != nullptr ? ctx->NewBoolean(sprite->IsMessagePending()) : nullptr;
}

CMObject *SetMessageSpeedRatio(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  // The speed is changed under the sprite lock, taken before the sprite is resolved and held until
  // the method returns.
  CMSpriteLockScope lock;
  MGLSpriteMessage *sprite = This(ctx, self);
  if (sprite == nullptr) return nullptr;
  const auto ratio = static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(0));
  sprite->SetMessageSpeedRatio(ratio);
  return nullptr;
}

// As written: markup characters are shown, not interpreted.
CMObject *AddMessageText(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteMessage> held(&This, ctx, self);
  MGLSpriteMessage *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  // A named local, because the pointer passed on the next line refers to its characters and has to
  // stay valid during the call.
  SSystem::SString text = CMNativeArguments(arguments, count).GetTextOrEmpty(0);
  sprite->AddMessageText(text.GetWideCharArray());
  return nullptr;
}

// Takes the same path as AddMessageText, but hands the string to the engine's XML entry point,
// where markup counts as markup.
CMObject *AddMessageXML(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteMessage> held(&This, ctx, self);
  MGLSpriteMessage *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  SSystem::SString text = CMNativeArguments(arguments, count).GetTextOrEmpty(0);
  sprite->AddMessageXML(text.GetWideCharArray());
  return nullptr;
}

CMObject *GetNextMessagePoint(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMessage> held(&This, ctx, self);
  MGLSpriteMessage *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  CMObject *point = ctx->NewObjectByTypeName(L"Point");
  // Here a failed creation returns null without raising a message of its own, unlike in the style
  // getters.
  if (point == nullptr) return nullptr;
  // Starts at the origin, so the script reads defined numbers even if the engine writes nothing.
  int32_t at[2] = {0, 0};
  sprite->GetNextMessagePoint(at);
  WriteMemberInteger(ctx, point, L"x", at[0]);
  WriteMemberInteger(ctx, point, L"y", at[1]);
  return point;
}

// The Rect argument in place (16 bytes at least); it keeps its values when the engine has none.
CMObject *GetCircumscribedRect(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteMessage> held(&This, ctx, self);
  MGLSpriteMessage *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  // The pointer leads into the script's own Rect, so the stores below change the caller's object
  // directly. The 16 is room for four 32-bit ints.
  uint8_t *bytes = StructureArgument(CMNativeArguments(arguments, count), 0, 16);
  if (bytes == nullptr) return ctx->NewBoolean(false);
  // The right and bottom edges are inclusive, so this start value is an empty box: -1 - 0 + 1
  // gives a width of 0.
  MovenaGL::MGLSpriteRect box = {0, 0, -1, -1};
  const bool found = sprite->GetCircumscribedRect(&box);
  if (found) {
    // Turns inclusive edges into left, top, width and height: left 10 and right 19 give a width of
    // 10. The subtraction is done in 64 bits because the distance between two 32-bit edges, plus
    // one, may not fit in 32; the cast then keeps the low 32 bits.
    const int32_t values[4] = {box.left, box.top, static_cast<int32_t>(int64_t{box.right} - box.left + 1),
                               static_cast<int32_t>(int64_t{box.bottom} - box.top + 1)};
    // The four ints go to offsets 0, 4, 8 and 12, in the order left, top, width, height.
    for (int i = 0; i < 4; ++i) StoreInt32(bytes + 4 * i, values[i]);
  }
  return ctx->NewBoolean(found);
}

CMObject *GetMessageCharacterCount(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMessage> held(&This, ctx, self);
  MGLSpriteMessage *sprite = held.Get();
  return sprite != nullptr ? Unsigned(ctx, sprite->GetMessageCharacterCount()) : nullptr;
}

}  // namespace message_sprite_members

void CMMessageSpriteClass::ViewActionStyleClass::DeclareMembers(CMContext *ctx) {
  using message_sprite_members::Define;
  // The template that new ViewActionStyle objects start from; GetViewActionStyle and
  // SetViewActionStyle use the same member names.
  auto *record = new CMGenericObject(this);
  Define(ctx, record, L"msecPerChar", ctx->NewInteger(0, 7), true);
  Define(ctx, record, L"msecFade", ctx->NewInteger(0, 7), true);
  // The vectors have to exist in the template, because WritePair fills a vector that is there and
  // skips one that is not. A failure to create or define them stays pending, unlike for the plain
  // numbers.
  Define(ctx, record, L"vMove", ctx->NewObjectByClassName(L"Vector2D"), false);
  Define(ctx, record, L"vZoom", ctx->NewObjectByClassName(L"Vector2D"), false);
  Define(ctx, record, L"zRotation", ctx->NewNumber(0.0), true);
  // Installed once the record has all its members.
  SetInstanceTemplate(ctx, record);
}

void CMMessageSpriteClass::DeclareMembers(CMContext *ctx) {
  using namespace message_sprite_members;
  CMNativeDeclarer declare(ctx, this);
  // Declared before the methods, since two of their signatures name MessageSprite.ViewActionStyle.
  declare.NestedClass(new ViewActionStyleClass(ctx->GetCachedClass(kCachedClass), L"ViewActionStyle"));
  MakeNativeTemplate(ctx);
  declare.Constructor(L"", &Construct);
  // kNativeConst goes with the methods that leave the sprite unchanged.
  declare.Method(L"getTextStyle", L"TextSprite.TextStyle", L"", &GetTextStyle, kNativeConst);
  declare.Method(L"setTextStyle", nullptr, L"TextSprite.TextStyle style", &SetTextStyle);
  declare.Method(L"getRubyFontStyle", L"FontStyle", L"", &GetRubyFontStyle, kNativeConst);
  declare.Method(L"setRubyFontStyle", nullptr, L"FontStyle style", &SetRubyFontStyle);
  declare.Method(L"getViewActionStyle", L"MessageSprite.ViewActionStyle", L"", &GetViewActionStyle, kNativeConst);
  declare.Method(L"setViewActionStyle", nullptr, L"MessageSprite.ViewActionStyle style", &SetViewActionStyle);
  declare.Method(L"getAttachedSkin", L"SkinManager", L"", &GetAttachedSkin, kNativeConst);
  declare.Method(L"attachSkin", nullptr, L"SkinManager skin", &AttachSkin);
  declare.Method(L"clearMessage", nullptr, L"", &ClearMessage);
  declare.Method(L"flushMessage", nullptr, L"", &FlushMessage);
  declare.Method(L"isMessagePending", L"boolean", L"", &IsMessagePending, kNativeConst);
  declare.Method(L"setMessageSpeedRatio", nullptr, L"int fxSpeedRatio", &SetMessageSpeedRatio);
  declare.Method(L"addMessageText", nullptr, L"String strText", &AddMessageText);
  declare.Method(L"addMessageXML", nullptr, L"String strXML", &AddMessageXML);
  declare.Method(L"getNextMessagePoint", L"Point", L"", &GetNextMessagePoint, kNativeConst);
  // Marked const although it writes to its argument: the Rect changes, the sprite does not.
  declare.Method(L"getCircumscribedRect", L"boolean", L"Rect rectMsg", &GetCircumscribedRect, kNativeConst);
  declare.Method(L"getMessageCharacterCount", L"int", L"", &GetMessageCharacterCount, kNativeConst);
}

// Accepts only engine objects that really are message sprites; null and other types are refused.
bool CMMessageSpriteClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::MGLSpriteMessage>(object) != nullptr;
}

}  // namespace Calmeth
