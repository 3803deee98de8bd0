// `Sprite`'s class object: the Parameter record, the constants and the member table.
#include "bindings/calmeth/sprite/cm_sprite_class.h"

#include "bindings/calmeth/cm_integer_constants.h"
#include "bindings/calmeth/sprite/cm_sprite_members.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace Calmeth {

// The two classes have different bases: the sprite class stands for values that wrap an engine
// object, while Parameter is a plain script record with no engine object behind it.
BSL_IMPLEMENT_RUNTIME_CLASS(CMSpriteClass, "Calmeth::CMSpriteClass", CMGenericNativeObjectClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMSpriteClass::ParameterClass, "Calmeth::CMSpriteClass::ParameterClass", CMClass)

namespace sprite_class {

// Separate sets of values share this table, so equal numbers do not clash across sets. The
// horizontal reg values use the low bits and the vertical ones start at 16, so one of each can be
// combined: regRight with regBottom is 2 + 32 = 34, and 0 means centre on both axes. Names such as
// scrollDefault also appear inside the signature texts below, so renaming one here means changing
// those texts too.
constexpr CMIntegerConstant kConstants[] = {
    {L"regCenter", 0},     {L"regLeft", 1},       {L"regRight", 2},      {L"regVCenter", 0},
    {L"regTop", 16},       {L"regBottom", 32},    {L"flagZScale", 1},    {L"scrollDefault", 0},
    {L"scrollHorz", 1},    {L"scrollVert", 2},    {L"commandLow", -5},   {L"commandBelow", -1},
    {L"commandNormal", 0}, {L"commandAbove", 1},  {L"commandHigh", 5},
};

// Adds one member to the record. The object that DefineMember hands back is not needed and is
// released at once. A pending exception is dropped, so a member that fails does not stop the ones
// after it or leave the exception set for the caller.
void Define(CMContext *ctx, CMObject *object, const wchar_t *name, CMObject *value) {
  ctx->ReleaseObject(object->DefineMember(ctx, name, value));
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
}

// A structure member of the record, set to (value, value).
CMObject *NewPair(CMContext *ctx, const wchar_t *type, double value) {
  // May yield null, which is passed on to the caller after any exception has been cleared.
  CMObject *made = ctx->NewObjectByTypeName(type);
  // For 0.0 nothing is written and the members stay as the type created them, so a zero pair
  // relies on the state of a new object.
  if (made != nullptr && value != 0.0) {
    for (const wchar_t *name : {L"x", L"y"}) {
      // Each member gets its own number object, so x and y do not share one. What SetMember
      // returns is released, as in Define.
      ctx->ReleaseObject(made->SetMember(ctx, name, ctx->NewNumber(value)));
    }
  }
  // Covers both the creation and the member writes. The call runs while Define's arguments are
  // being evaluated, so an exception left here would still be pending when DefineMember starts.
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  return made;
}

}  // namespace sprite_class

// Fills one record with the default value of each Parameter field and installs it as the template
// for instances. The vector types are looked up by name, so the context has to know Vector2D and
// Vector3D by the time this runs.
void CMSpriteClass::ParameterClass::DeclareMembers(CMContext *ctx) {
  using sprite_class::Define;
  auto *record = new CMGenericObject(this);
  Define(ctx, record, L"nFlags", ctx->NewInteger(16, 7));
  Define(ctx, record, L"nSpriteFlags", ctx->NewInteger(0, 7));
  // Made directly, because NewPair writes only x and y. Its members keep whatever the type sets on
  // creation.
  Define(ctx, record, L"vDst", ctx->NewObjectByTypeName(L"Vector3D"));
  Define(ctx, record, L"vCenter", sprite_class::NewPair(ctx, L"Vector2D", 0.0));
  // Zoom starts at (1, 1), which leaves the size unchanged; a zero pair like the one for vCenter
  // would scale everything down to nothing.
  Define(ctx, record, L"vZoom", sprite_class::NewPair(ctx, L"Vector2D", 1.0));
  Define(ctx, record, L"zAngle", ctx->NewNumber(0.0));
  Define(ctx, record, L"xyCross", ctx->NewNumber(90.0));
  Define(ctx, record, L"nTransparency", ctx->NewInteger(0, 7));
  Define(ctx, record, L"paramFilter", ctx->NewInteger(0, 7));
  Define(ctx, record, L"paramFilter2", ctx->NewInteger(0, 7));
  Define(ctx, record, L"rgbColorParam", ctx->NewInteger(0, 7));
  // Even a null pointer carries the class of what it points to, hence the lookup of Vector2D here.
  Define(ctx, record, L"pVertices", ctx->NewPointer(nullptr, ctx->FindClass(L"Vector2D")));
  // Comes last, when the record already holds its members.
  SetInstanceTemplate(ctx, record);
}

// Ties each script method to its native function. The signature text fixes names, types, order and
// defaults, while the native function reads its arguments by index alone, so reordering parameters
// in the text means changing the indexes in the function as well. A null return type marks a
// method that gives the script no value.
void CMSpriteClass::DeclareMembers(CMContext *ctx) {
  using namespace sprite_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  // Declared ahead of the methods, since getParameter and setParameter name Sprite.Parameter in
  // their signatures. The nested class is itself a class object, so it is built with the context's
  // cached class for such objects.
  declare.NestedClass(new ParameterClass(ctx->GetCachedClass(kCachedClass), L"Parameter"));
  // Also ahead of the methods, whose default arguments refer to constants such as
  // Sprite.scrollDefault.
  DeclareIntegerConstants(declare, sprite_class::kConstants);
  // Qualified on purpose: inside a member function an unqualified name is looked up in the class
  // and its bases first, and a member of the same name would hide the one brought in by the using
  // directive.
  declare.Constructor(L"", &sprite_members::Construct);
  // kNativeConst goes on the methods that query the sprite. Those that change it, such as
  // modifyUIFlag on the next line, are declared without it.
  declare.Method(L"getUIFlag", L"long", L"", &GetUIFlag, kNativeConst);
  // With the default of 0 for the second argument no flags are removed, so a single argument only
  // adds flags.
  declare.Method(L"modifyUIFlag", L"long", L"long nAddFlags, long nRemoveFlags = 0", &ModifyUIFlag);
  declare.Method(L"getClickableRect", L"Rect", L"", &GetClickableRect, kNativeConst);
  declare.Method(L"setClickableRect", nullptr, L"Rect rect", &SetClickableRect);
  declare.Method(L"getParameter", L"Sprite.Parameter", L"", &GetParameter, kNativeConst);
  declare.Method(L"getPosition", L"Vector2D", L"", &GetPosition, kNativeConst);
  declare.Method(L"getCenterPosition", L"Vector2D", L"", &GetCenterPosition, kNativeConst);
  declare.Method(L"getZoom", L"Vector2D", L"", &GetZoom, kNativeConst);
  declare.Method(L"getRotation", L"double", L"", &GetRotation, kNativeConst);
  declare.Method(L"getTransparency", L"int", L"", &GetTransparency, kNativeConst);
  declare.Method(L"getFilterParameter", L"int", L"", &GetFilterParameter, kNativeConst);
  declare.Method(L"getFilter2Parameter", L"int", L"", &GetFilter2Parameter, kNativeConst);
  declare.Method(L"isVisible", L"boolean", L"", &IsVisible, kNativeConst);
  declare.Method(L"getPriority", L"int", L"", &GetPriority, kNativeConst);
  declare.Method(L"getID", L"String", L"", &GetID, kNativeConst);
  declare.Method(L"getRectangle", L"Rect", L"", &GetRectangle, kNativeConst);
  declare.Method(L"setParameter", nullptr, L"Sprite.Parameter param", &SetParameter);
  declare.Method(L"setPosition", nullptr, L"double x, double y", &SetPosition);
  declare.Method(L"setCenterPosition", nullptr, L"double x, double y", &SetCenterPosition);
  declare.Method(L"setZoom", nullptr, L"double x, double y", &SetZoom);
  declare.Method(L"setRotation", nullptr, L"double zAngle", &SetRotation);
  declare.Method(L"setTransparency", nullptr, L"int nTransparency", &SetTransparency);
  declare.Method(L"setFilterParameter", nullptr, L"int paramFilter", &SetFilterParameter);
  declare.Method(L"setFilter2Parameter", nullptr, L"int paramFilter", &SetFilter2Parameter);
  // The default flags 0 equal regCenter combined with regVCenter, so a call without arguments asks
  // for the centre on both axes with no offset.
  declare.Method(L"regulateCenter", L"boolean", L"int nFlags = 0, double xOffset = 0.0, double yOffset = 0.0",
                 &RegulateCenter);
  declare.Method(L"setVisible", nullptr, L"boolean visible", &SetVisible);
  declare.Method(L"changePriority", nullptr, L"int nPriority", &ChangePriority);
  declare.Method(L"setID", nullptr, L"String id", &SetID);
  declare.Method(L"postUpdate", nullptr, L"", &PostUpdate);
  declare.Method(L"freezeFrameUpdate", nullptr, L"", &FreezeFrameUpdate);
  declare.Method(L"defrostFrameUpdate", nullptr, L"", &DefrostFrameUpdate);
  declare.Method(L"addChild", nullptr, L"Sprite sprite", &AddChild);
  declare.Method(L"detachChild", nullptr, L"Sprite sprite", &DetachChild);
  declare.Method(L"detachAllChildren", nullptr, L"", &DetachAllChildren);
  declare.Method(L"getParent", L"Sprite", L"", &GetParent, kNativeConst);
  declare.Method(L"getItemAs", L"Sprite", L"String id", &GetItemAs, kNativeConst);
  declare.Method(L"getHitSpriteAt", L"Sprite", L"double x, double y", &GetHitSpriteAt, kNativeConst);
  declare.Method(L"isHitSprite", L"boolean", L"double x, double y", &IsHitSprite, kNativeConst);
  declare.Method(L"getChildCount", L"int", L"", &GetChildCount, kNativeConst);
  declare.Method(L"getChildAt", L"Sprite", L"int i", &GetChildAt, kNativeConst);
  declare.Method(L"loadImage", L"boolean", L"String file", &LoadImage);
  declare.Method(L"attachAnimation", nullptr, L"Image image", &AttachAnimation);
  declare.Method(L"beginAnimation", nullptr,
                 L"int loop = -1, int iLoopStart = 0, int iLoopEnd = 0,int iAnimeStart = 0, int msecDuration = 0",
                 &BeginAnimation);
  declare.Method(L"setLoopAnimation", nullptr, L"int loop = -1, int iLoopStart = 0, int iLoopEnd = 0",
                 &SetLoopAnimation);
  declare.Method(L"getImageSize", L"Size", L"", &GetImageSize, kNativeConst);
  // The adjacent literals join into one signature, so the comma between two parameters has to stay
  // inside a literal. The defaults also name constants of the Image class, not of Sprite.
  declare.Method(L"createBuffer", L"boolean",
                 L"int width, int height, int format = Image.formatDefaultRGBA,int depth = 32, "
                 L"long nFlags = Image.bufferOnMemory,boolean flagZBuffer = false, boolean flagStereo3D = false",
                 &CreateBuffer);
  declare.Method(L"releaseBuffer", nullptr, L"", &ReleaseBuffer);
  declare.Method(L"isBuffered", L"boolean", L"", &IsBuffered, kNativeConst);
  declare.Method(L"setFillBackColor", nullptr, L"int argbFill, boolean flagFillBack = true", &SetFillBackColor);
  declare.Method(L"getText", L"String", L"", &GetText, kNativeConst);
  // Qualified for the same reason as the constructor function.
  declare.Method(L"setText", nullptr, L"String text", &sprite_members::SetText);
  declare.Method(L"setTextFont", nullptr, L"String font, int nSize = 0", &SetTextFont);
  declare.Method(L"isEnabled", L"boolean", L"", &IsEnabled, kNativeConst);
  declare.Method(L"setEnable", nullptr, L"boolean fEnable", &SetEnable);
  // The direction is the last parameter in the scroll methods, so scripts may leave it out and get
  // scrollDefault, which is 0.
  declare.Method(L"getScrollPos", L"int", L"int scrlDir = Sprite.scrollDefault", &GetScrollPos, kNativeConst);
  declare.Method(L"setScrollPos", nullptr, L"int nPos, int scrlDir = Sprite.scrollDefault", &SetScrollPos);
  declare.Method(L"getScrollRange", L"int", L"int scrlDir = Sprite.scrollDefault", &GetScrollRange, kNativeConst);
  declare.Method(L"setScrollRange", nullptr, L"int nRange, int scrlDir = Sprite.scrollDefault", &SetScrollRange);
  declare.Method(L"getScrollPageSize", L"int", L"int scrlDir = Sprite.scrollDefault", &GetScrollPageSize,
                 kNativeConst);
  declare.Method(L"setScrollPageSize", nullptr, L"int nPageSize, int scrlDir = Sprite.scrollDefault",
                 &SetScrollPageSize);
  declare.Method(L"isButtonChecked", L"boolean", L"", &IsButtonChecked, kNativeConst);
  declare.Method(L"checkButton", nullptr, L"boolean check", &CheckButton);
  declare.Method(L"invokeCommands", nullptr, L"String xmlCommands", &InvokeCommands);
  // The methods from here to checkSpriteButton act on a descendant. The id path comes first, which
  // moves the remaining arguments one place along: the flag is argument 0 in setVisible but
  // argument 1 in setSpriteVisible.
  declare.Method(L"isSpriteVisible", L"boolean", L"String id", &IsSpriteVisible, kNativeConst);
  declare.Method(L"setSpriteVisible", nullptr, L"String id, boolean visible", &SetSpriteVisible);
  declare.Method(L"getSpritePriority", L"int", L"String id", &GetSpritePriority, kNativeConst);
  declare.Method(L"changeSpritePriority", nullptr, L"String id, int priority", &ChangeSpritePriority);
  declare.Method(L"getSpriteTransparency", L"int", L"String id", &GetSpriteTransparency, kNativeConst);
  declare.Method(L"setSpriteTransparency", nullptr, L"String id, int transparency", &SetSpriteTransparency);
  // The script may receive null here instead of a Rect, namely when the engine cannot supply the
  // rectangle.
  declare.Method(L"getSpriteRectangle", L"Rect", L"String id", &GetSpriteRectangle, kNativeConst);
  declare.Method(L"getSpriteText", L"String", L"String id", &GetSpriteText, kNativeConst);
  declare.Method(L"setSpriteText", nullptr, L"String id, String text", &SetSpriteText);
  declare.Method(L"setSpriteTextFont", nullptr, L"String id, String font, int nSize = 0", &SetSpriteTextFont);
  declare.Method(L"setSpriteImage", nullptr, L"String id, String image", &SetSpriteImage);
  declare.Method(L"isSpriteEnabled", L"boolean", L"String id", &IsSpriteEnabled, kNativeConst);
  declare.Method(L"setSpriteEnable", nullptr, L"String id, boolean fEnable", &SetSpriteEnable);
  declare.Method(L"getSpriteScrollPos", L"int", L"String id, int scrlDir = Sprite.scrollDefault", &GetSpriteScrollPos,
                 kNativeConst);
  // The native function reads the position at index 1 and the direction at index 2, after the id
  // at index 0.
  declare.Method(L"setSpriteScrollPos", nullptr, L"String id, int nPos, int scrlDir = Sprite.scrollDefault",
                 &SetSpriteScrollPos);
  declare.Method(L"getSpriteScrollRange", L"int", L"String id, int scrlDir = Sprite.scrollDefault",
                 &GetSpriteScrollRange, kNativeConst);
  declare.Method(L"setSpriteScrollRange", nullptr, L"String id, int nRange, int scrlDir = Sprite.scrollDefault",
                 &SetSpriteScrollRange);
  declare.Method(L"getSpriteScrollPageSize", L"int", L"String id, int scrlDir = Sprite.scrollDefault",
                 &GetSpriteScrollPageSize, kNativeConst);
  declare.Method(L"setSpriteScrollPageSize", nullptr,
                 L"String id, int nPageSize, int scrlDir = Sprite.scrollDefault", &SetSpriteScrollPageSize);
  declare.Method(L"isSpriteButtonChecked", L"boolean", L"String id", &IsSpriteButtonChecked, kNativeConst);
  declare.Method(L"checkSpriteButton", nullptr, L"String id, boolean check", &CheckSpriteButton);
  // A vector left null is skipped, so setActionLinearTo(500, 0) animates the transparency alone
  // over a duration of 500. The transparency target has no default and is set on every call. a0
  // and a1 apply to both the move and the zoom when both vectors are given. The returned
  // SpriteAction only observes the action, which belongs to the sprite.
  declare.Method(L"setActionLinearTo", L"SpriteAction",
                 L"int msecDuration, int nTransparency,Vector2D vPos = null, Vector2D vZoom = null,double a0 = 0.0, "
                 L"double a1 = 0.0",
                 &SetActionLinearTo);
  // Hands ownership to the sprite. An action that the script value does not own, such as one
  // returned by setActionLinearTo, is ignored without an error.
  declare.Method(L"addAction", nullptr, L"SpriteAction act", &AddAction);
  declare.Method(L"flushAction", nullptr, L"", &FlushAction);
  declare.Method(L"isAction", L"boolean", L"", &IsAction, kNativeConst);
  // Marks the actions the sprite has at that moment; one added afterwards is not held by this
  // call. restartAllAction clears the mark on all actions present when it runs.
  declare.Method(L"pauseAllAction", nullptr, L"", &PauseAllAction);
  declare.Method(L"restartAllAction", nullptr, L"", &RestartAllAction);
  // Adding the same timer again changes nothing, so one removeTimer is enough to undo repeated
  // calls. Removing a timer that was not added has no effect.
  declare.Method(L"addTimer", nullptr, L"SpriteTimer timer", &AddTimer);
  declare.Method(L"removeTimer", nullptr, L"SpriteTimer timer", &RemoveTimer);
  declare.Method(L"attachMouseListener", nullptr, L"SpriteMouseListener listener", &AttachMouseListener);
  declare.Method(L"detachMouseListener", nullptr, L"SpriteMouseListener listener", &DetachMouseListener);
  declare.Method(L"attachKeyListener", nullptr, L"SpriteKeyListener listener", &AttachKeyListener);
  declare.Method(L"detachKeyListener", nullptr, L"SpriteKeyListener listener", &DetachKeyListener);
  declare.Method(L"setMouseCapture", nullptr, L"", &SetMouseCapture);
  declare.Method(L"releaseMouseCapture", nullptr, L"", &ReleaseMouseCapture);
  declare.Method(L"setKeyFocus", nullptr, L"", &SetKeyFocus);
  declare.Method(L"killKeyFocus", nullptr, L"", &KillKeyFocus);
  // Answered from a bit in the sprite's UI flags, so it reports the state at the time of the call.
  declare.Method(L"hasKeyFocus", L"boolean", L"", &HasKeyFocus, kNativeConst);
}

// Tells whether an engine object may stand behind a Sprite value: it must be an MGLSprite by
// runtime type. Null is refused before the cast is tried. The object is only tested, neither
// converted nor kept.
bool CMSpriteClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::MGLSprite>(object) != nullptr;
}

}  // namespace Calmeth
