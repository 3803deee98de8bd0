// RuxalTez4.WindowSprite, RectangleSprite and TextSprite: what each adds to the Sprite class
// (a window sprite is a Window as well, so the Window natives serve it too).
#include <cstring>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/hosting/converters/style_converters.h"
#include "bindings/sorvath/sprite/callbacks/system_lock_scope.h"
#include "bindings/sorvath/sprite/held_sprite_this.h"
#include "bindings/sorvath/sprite/sprite_record.h"
#include "bindings/sorvath/sprite/sprite_wrapper.h"
#include "common/movenaglx/sprite/text/mglx_sprite_text.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_rectangle.h"
#include "common/movenaglx/sprite/window/mglx_window_sprite.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLSpriteRectangle;
using MovenaGL::MGLSpriteText;
using MovenaGL::MGLWindowSprite;

constexpr char32_t kTextStyleClass[] = U"RuxalTez4.TextSprite.TextStyle";

}  // namespace

SORVATH_NATIVE(RuxalTez4_WindowSprite_init) {
  LNativeArgs args(context);
  // The sprite part is the primary one: the holder deletes the whole window sprite through it.
  args.Construct<MGLWindowSprite>(static_cast<MovenaGL::MGLSprite *>(new MGLWindowSprite()));
}

// Always true; without a whole rectangle the whole window sprite.
SORVATH_NATIVE(RuxalTez4_WindowSprite_postUpdate_1) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLWindowSprite> held(args);
  MGLWindowSprite *window = held.Get();
  if (window == nullptr) return;
  const void *at = args.NextPointer(sizeof(ScriptRect));
  if (at == nullptr) {
    window->MovenaGL::MGLSprite::PostUpdate(nullptr);
  } else {
    ScriptRect rect;
    std::memcpy(&rect, at, sizeof(rect));
    const MovenaGL::MGLSpriteRect inclusive = InclusiveRect(rect);
    window->MovenaGL::MGLSprite::PostUpdate(&inclusive);
  }
  context.SetResultBoolean(true);
}

// The direct sprite belongs to its window sprite: the wrapper refers to it and owns nothing.
SORVATH_NATIVE(RuxalTez4_WindowSprite_getDirectRoot) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLWindowSprite> held(args);
  MGLWindowSprite *window = held.Get();
  if (window == nullptr) return;
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, U"RuxalTez4.Sprite", MakeReference(window->GetDirectRoot()));
  ReturnObject(context, wrapper.Get());
}

// The tick reads the timer interface this sets, under the lock.
SORVATH_NATIVE(RuxalTez4_WindowSprite_enableSpriteTimer) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  if (auto *window = args.NeedEngineObject<MGLWindowSprite>()) window->EnableSpriteTimer(args.NextBoolean());
}

// The engine keeps 32 bits: times past them are taken as the longest it can hold, and every
// other negative value but -1 hides at the next tick, as the script asked.
SORVATH_NATIVE(RuxalTez4_WindowSprite_setAutoHideCursor) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLWindowSprite> held(args);
  MGLWindowSprite *window = held.Get();
  if (window == nullptr) return;
  const int64_t ms = args.NextInt64();
  int32_t kept = ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
  if (ms < INT32_MIN) kept = INT32_MIN;
  window->SetAutoHideCursor(kept);
}

SORVATH_NATIVE(RuxalTez4_RectangleSprite_init) {
  LNativeArgs args(context);
  args.Construct<MGLSpriteRectangle>(new MGLSpriteRectangle());
}

SORVATH_NATIVE(RuxalTez4_RectangleSprite_setRectangleSize) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteRectangle> held(args);
  MGLSpriteRectangle *rectangle = held.Get();
  if (rectangle == nullptr) return;
  const int32_t width = args.NextInt32();
  const int32_t height = args.NextInt32();
  rectangle->SetRectangleSize(width, height);
}

SORVATH_NATIVE(RuxalTez4_RectangleSprite_getRectangleSize) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  auto *rectangle = args.NeedEngineObject<MGLSpriteRectangle>();
  if (rectangle == nullptr) return;
  int32_t size[2];
  rectangle->Lock(-1);
  size[0] = rectangle->GetRectangleWidth();
  size[1] = rectangle->GetRectangleHeight();
  rectangle->Unlock();
  ReturnCopy(context, size, sizeof(size));
}

SORVATH_NATIVE(RuxalTez4_RectangleSprite_setRectangleColor) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteRectangle> held(args);
  MGLSpriteRectangle *rectangle = held.Get();
  if (rectangle == nullptr) return;
  rectangle->SetRectangleColor(static_cast<uint32_t>(args.NextInt32()));
}

SORVATH_NATIVE(RuxalTez4_RectangleSprite_getRectangleColor) {
  LNativeArgs args(context);
  SystemLockScope lookup;  // before `this` (see SystemLockScope)
  auto *rectangle = args.NeedEngineObject<MGLSpriteRectangle>();
  if (rectangle == nullptr) return;
  rectangle->Lock(-1);
  const uint32_t colour = rectangle->GetRectangleColor();
  rectangle->Unlock();
  context.SetResultInteger(colour);
}

SORVATH_NATIVE(RuxalTez4_TextSprite_init) {
  LNativeArgs args(context);
  args.Construct<MGLSpriteText>(new MGLSpriteText());
}

// From the defaults, not the sprite's style; the sprite keeps copies of what the record
// points at.
SORVATH_NATIVE(RuxalTez4_TextSprite_setTextStyle) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteText> held(args);
  MGLSpriteText *text = held.Get();
  if (text == nullptr) return;
  LObjPtr structure = args.Reader().NextObject();
  if (!structure) {
    ThrowNullPointer(context);
    return;
  }
  MovenaGL::MGLSpriteTextStyle::TextStyle style;
  LStyleStorage storage;
  ConvertTextStyle(style, storage, structure.Get());
  text->SetTextStyle(style);
}

SORVATH_NATIVE(RuxalTez4_TextSprite_getTextStyle) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteText> held(args);
  MGLSpriteText *text = held.Get();
  if (text == nullptr) return;
  LClass *cls = context.m_pVM->GetClassPathAs(kTextStyleClass);
  LObjPtr made = LObjPtr::Adopt(cls != nullptr ? cls->CreateInstance() : nullptr);
  if (made) ConvertTextStyleBack(made.Get(), text->GetTextStyle());
  ReturnObject(context, made.Get());
}

namespace {

LNativeFuncEntry widgetNatives[] = {
    {U"RuxalTez4_WindowSprite_<init>", &sorvath_func_RuxalTez4_WindowSprite_init, nullptr},
    {U"RuxalTez4_WindowSprite_postUpdate_1", &sorvath_func_RuxalTez4_WindowSprite_postUpdate_1, nullptr},
    {U"RuxalTez4_WindowSprite_getDirectRoot", &sorvath_func_RuxalTez4_WindowSprite_getDirectRoot, nullptr},
    {U"RuxalTez4_WindowSprite_enableSpriteTimer", &sorvath_func_RuxalTez4_WindowSprite_enableSpriteTimer, nullptr},
    {U"RuxalTez4_WindowSprite_setAutoHideCursor", &sorvath_func_RuxalTez4_WindowSprite_setAutoHideCursor, nullptr},
    {U"RuxalTez4_RectangleSprite_<init>", &sorvath_func_RuxalTez4_RectangleSprite_init, nullptr},
    {U"RuxalTez4_RectangleSprite_setRectangleSize", &sorvath_func_RuxalTez4_RectangleSprite_setRectangleSize, nullptr},
    {U"RuxalTez4_RectangleSprite_getRectangleSize", &sorvath_func_RuxalTez4_RectangleSprite_getRectangleSize, nullptr},
    {U"RuxalTez4_RectangleSprite_setRectangleColor", &sorvath_func_RuxalTez4_RectangleSprite_setRectangleColor, nullptr},
    {U"RuxalTez4_RectangleSprite_getRectangleColor", &sorvath_func_RuxalTez4_RectangleSprite_getRectangleColor, nullptr},
    {U"RuxalTez4_TextSprite_<init>", &sorvath_func_RuxalTez4_TextSprite_init, nullptr},
    {U"RuxalTez4_TextSprite_setTextStyle", &sorvath_func_RuxalTez4_TextSprite_setTextStyle, nullptr},
    {U"RuxalTez4_TextSprite_getTextStyle", &sorvath_func_RuxalTez4_TextSprite_getTextStyle, nullptr},
};

const bool widgetsRegistered = [] {
  for (LNativeFuncEntry &entry : widgetNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
