// RuxalTez4.Sprite: the control state every sprite answers (the widgets give it meaning): text
// and font, enabled state, scrolling, the button's check, scroll-bar links and XML commands.
#include <memory>

#include "bindings/sorvath/hosting/converters/record_converters.h"
#include "bindings/sorvath/sprite/callbacks/system_lock_scope.h"
#include "bindings/sorvath/sprite/held_sprite_this.h"
#include "bindings/sorvath/sprite/sprite_natives.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/stdlib/xml/l_xml_document.h"
#include "sorvath/vm/l_context.h"
#include "system/xml/s_xml_document.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLSprite;

MGLSprite *This(LNativeArgs &args) { return args.NeedEngineObject<MGLSprite>(); }
const wchar_t *Wide(const LString &text) { return reinterpret_cast<const wchar_t *>(text.c_str()); }

template <int32_t (MGLSprite::*Get)(int32_t)>
void GetScroll(LContext &context) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  if (MGLSprite *sprite = This(args)) context.SetResultInteger((sprite->*Get)(args.NextInt32()));
}

template <void (MGLSprite::*Set)(int32_t, int32_t)>
void SetScroll(LContext &context) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  const int32_t value = args.NextInt32();
  const int32_t direction = args.NextInt32();
  (sprite->*Set)(value, direction);
}

template <void (MGLSprite::*Link)(MGLSprite *)>
void ScrollBarLink(LContext &context) {
  LNativeArgs args(context);
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  MGLSprite *bar = args.NeedEngineObject<MGLSprite>();
  if (bar == nullptr) return;
  // Every sprite that links a scroll bar (lists, text views) links the default and the vertical
  // one; a link asked for another direction is none.
  const int32_t direction = args.NextInt32();
  if (direction != MGLSprite::scrollDefault && direction != MGLSprite::scrollVert) return;
  (sprite->*Link)(bar);
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_Sprite_getText) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  MGLSprite *sprite = This(args);
  if (sprite == nullptr) return;
  SSystem::SString text = sprite->GetText();
  ReturnString(context, text.GetWideCharArray());
}

SORVATH_NATIVE(RuxalTez4_Sprite_setText) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSprite> held(args);
  MGLSprite *sprite = held.Get();
  if (sprite == nullptr) return;
  const LString text = args.Reader().NextString();
  SSystem::SString converted;
  converted.AssignWide(Wide(text));
  sprite->SetText(converted);
}

SORVATH_NATIVE(RuxalTez4_Sprite_setTextFont) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSprite> held(args);
  MGLSprite *sprite = held.Get();
  if (sprite == nullptr) return;
  const LString face = args.Reader().NextString();
  sprite->SetTextFont(Wide(face), args.NextInt32());
}

SORVATH_NATIVE(RuxalTez4_Sprite_isEnabled) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  if (MGLSprite *sprite = This(args)) context.SetResultBoolean(sprite->IsEnabled());
}

SORVATH_NATIVE(RuxalTez4_Sprite_setEnable) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  if (MGLSprite *sprite = This(args)) sprite->SetEnable(args.NextBoolean());
}

SORVATH_NATIVE(RuxalTez4_Sprite_getScrollPos) { GetScroll<&MGLSprite::GetScrollPos>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_setScrollPos) { SetScroll<&MGLSprite::SetScrollPos>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_getScrollRange) { GetScroll<&MGLSprite::GetScrollRange>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_setScrollRange) { SetScroll<&MGLSprite::SetScrollRange>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_getScrollPageSize) { GetScroll<&MGLSprite::GetScrollPageSize>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_setScrollPageSize) { SetScroll<&MGLSprite::SetScrollPageSize>(context); }

SORVATH_NATIVE(RuxalTez4_Sprite_isButtonChecked) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  if (MGLSprite *sprite = This(args)) context.SetResultBoolean(sprite->IsButtonChecked());
}

SORVATH_NATIVE(RuxalTez4_Sprite_checkButton) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  if (MGLSprite *sprite = This(args)) sprite->CheckButton(args.NextBoolean());
}

SORVATH_NATIVE(RuxalTez4_Sprite_attachScrollBar) { ScrollBarLink<&MGLSprite::AttachScrollBar>(context); }
SORVATH_NATIVE(RuxalTez4_Sprite_detachScrollBar) { ScrollBarLink<&MGLSprite::DetachScrollBar>(context); }

// The reply object (any native object) receives a copy of the reply document on success only.
SORVATH_NATIVE(RuxalTez4_Sprite_invokeCommands) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSprite> held(args);
  MGLSprite *sprite = held.Get();
  if (sprite == nullptr) return;
  const LString text = args.Reader().NextString();
  LObjPtr replyObject = args.Reader().NextObject();
  auto *reply = dynamic_cast<LNativeObj *>(replyObject.Get());
  SSystem::SXMLDocument document;
  const bool done = sprite->InvokeCommands(Wide(text), &document) == 0;
  if (done && reply != nullptr) reply->SetNativeObject(ConvertXMLTree(document));
  context.SetResultBoolean(done);
}

}  // namespace Sorvath
