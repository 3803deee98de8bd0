/*
 * Publishes the engine's window sprite to scripts as a class with nested types, integer constants,
 * a constructor and methods. Initialize first settles where the class stands, with Sprite as its
 * base and Window as an interface, and then passes control to the parent class. DeclareMembers
 * fills the member table, pairing each script signature with a handler from window_sprite_members,
 * so the window work itself happens in those handlers. CastNativeObject decides which engine
 * objects count as a window sprite.
 */
#include "bindings/calmeth/ui/cm_window_sprite_class.h"

#include "bindings/calmeth/cm_integer_constants.h"
#include "bindings/calmeth/render/cm_nested_record.h"
#include "bindings/calmeth/ui/cm_window_sprite_members.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "common/movenaglx/sprite/window/mglx_window_sprite.h"

namespace Calmeth {

// Stereo3DClass sits directly on CMClass because it only carries named constants and has no engine
// object behind it.
BSL_IMPLEMENT_RUNTIME_CLASS(CMWindowSpriteClass, "Calmeth::CMWindowSpriteClass", CMSpriteDerivedClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMWindowSpriteClass::Stereo3DClass, "Calmeth::CMWindowSpriteClass::Stereo3DClass",
                            CMClass)

namespace window_sprite_class {

// The four display modes build on one another bit by bit: 0, 1, 3, 7. A layout value packs three
// fields, the docking kind in the low four bits, the alignment in 0x30 and the client or window
// choice in 0x40. For example 0x63 is 3 (layoutDockingRight), 0x20 (layoutAlignRight or
// layoutAlignBottom) and 0x40 (layoutTypeWindow). Left and top share one number, as do right and
// bottom, so the axis has to come from the context.
constexpr CMIntegerConstant kConstants[] = {
    {L"modeWindow", 0},
    {L"modeNormal", 1},
    {L"modeFullScreen", 3},
    {L"modeExclusive", 7},
    {L"flagUseDblClick", 0x1},
    {L"flagAllowClose", 0x2},
    {L"flagBlackBack", 0x4},
    {L"flagEnableIME", 0x8},
    {L"flagAllowMinimize", 0x10},
    {L"flagGrantScreenSave", 0x20},
    {L"flagGrantMonitorSave", 0x40},
    {L"flagGrantPowerSuspend", 0x80},
    {L"flagVariableWindowSize", 0x100},
    {L"flagAllowMaximize", 0x200},
    {L"flagChildWindow", 0x1000},
    {L"flagPopupWindow", 0x2000},
    {L"flagInvisibleWindow", 0x4000},
    {L"flagOpenIME", 0x10000},
    {L"flagDoMinimize", 0x20000},
    {L"flagDoMaximize", 0x40000},
    {L"flagDoNormalize", 0x80000},
    {L"flagLayeredWindow", 0x1},
    {L"layoutNothing", 0},
    {L"layoutOffsetClient", 1},
    {L"layoutDockingLeft", 2},
    {L"layoutDockingRight", 3},
    {L"layoutDockingUpper", 4},
    {L"layoutDockingUnder", 5},
    {L"layoutDockingMask", 0xF},
    {L"layoutAlignLeft", 0},
    {L"layoutAlignTop", 0},
    {L"layoutAlignCenter", 0x10},
    {L"layoutAlignRight", 0x20},
    {L"layoutAlignBottom", 0x20},
    {L"layoutAlignAccording", 0x30},
    {L"layoutAlignMask", 0x30},
    {L"layoutTypeClient", 0},
    {L"layoutTypeWindow", 0x40},
    {L"exteriorFillColor", 1},
    {L"exteriorStretch", 2},
    {L"updateVSync", 1},
    {L"updateWaitFrames", 2},
    {L"postNormal", 0},
    {L"postDelay", 1},
    {L"postAsyncNoRender", 2},
};

}  // namespace window_sprite_class

void CMWindowSpriteClass::Stereo3DClass::DeclareMembers(CMContext *ctx) {
  CMNativeDeclarer declare(ctx, this);
  // Each row holds the constant's name and then the text it stands for. The two columns are
  // separate so that a name can differ from its text.
  const wchar_t *const names[][2] = {{L"AnaglyphView", L"AnaglyphView"},
                                     {L"DDStereoscopic", L"DDStereoscopic"},
                                     {L"OpenGLQuadBuffer", L"OpenGLQuadBuffer"},
                                     {L"NVStereoBLT", L"NVStereoBLT"},
                                     {L"InterleavedView", L"InterleavedView"},
                                     {L"MonoView", L""}};
  for (const auto &name : names) {
    // The text is wrapped in a pointer object typed with the cached String class, unlike the
    // command constants of VirtualInput, which are declared as bare strings.
    declare.Constant(name[0], ctx->NewPointer(ctx->NewString(name[1]), ctx->GetCachedClass(kCachedString)));
  }
}

void CMWindowSpriteClass::Initialize(CMContext *ctx) {
  if (ctx != nullptr) {
    // Sprite is only a fallback: a base class that is already set is kept. The lookup goes by
    // name, so Sprite has to be known to the context by now; if it is not found, the base is left
    // unset here without an error.
    if (GetBaseClass() == nullptr) {
      if (CMClass *sprite = ctx->FindClass(L"Sprite")) SetBaseClass(ctx, sprite);
    }
    // The Window interface is also optional, and a failed lookup just skips it.
    if (CMClass *window = ctx->FindClass(L"Window")) AddInterface(ctx, window, false);
  }
  // Runs last so that the parent's initialization already sees the base class and interface. It is
  // outside the context test and so is called with a null context too.
  CMSpriteDerivedClass::Initialize(ctx);
}

void CMWindowSpriteClass::DeclareMembers(CMContext *ctx) {
  namespace m = window_sprite_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  // Declares the record type that updateWindow names in its signature. The flags and the last
  // update time are long, the other four members int.
  DeclareNestedRecord(ctx, declare, L"UpdateParameter",
                      {{L"flagsUpdate", kCachedLong, nullptr},
                       {L"framesPerSec", kCachedInt, nullptr},
                       {L"framesPast", kCachedInt, nullptr},
                       {L"msecLastUpdate", kCachedLong, nullptr},
                       {L"msecRendering", kCachedInt, nullptr},
                       {L"msecFrameError", kCachedInt, nullptr}});
  declare.NestedClass(new Stereo3DClass(ctx->GetCachedClass(kCachedClass), L"Stereo3D"));
  DeclareIntegerConstants(declare, window_sprite_class::kConstants);
  declare.Constructor(L"", &m::Construct);
  // Defaults are part of the signature text, so createDisplay("main", 0, 640, 480) is completed
  // with bpp 0 and frequency 0. Parameters with defaults must stay at the end of the list.
  declare.Method(L"createDisplay", L"boolean",
                 L"String name, int mode, int width, int height, int bpp = 0, int frequency = 0", &m::CreateDisplay);
  declare.Method(L"closeDisplay", L"boolean", L"", &m::CloseDisplay);
  declare.Method(L"getOptionalFlags", L"long", L"", &m::GetOptionalFlags, kNativeConst);
  // A null return type marks a method that gives the script no result; the others name their type
  // as text.
  declare.Method(L"setOptionalFlags", nullptr, L"long nFlags", &m::SetOptionalFlags);
  declare.Method(L"changeCooperationLevel", L"boolean", L"int mode", &m::ChangeCooperationLevel);
  declare.Method(L"changeDisplaySize", L"boolean", L"int width, int height, int bpp = 0, int frequency = 0",
                 &m::ChangeDisplaySize);
  declare.Method(L"getDisplaySize", L"boolean", L"Size sizeDisplay", &m::GetDisplaySize);
  declare.Method(L"enableChangePhysicalMode", L"boolean", L"boolean flagEnable", &m::EnableChangePhysicalMode);
  declare.Method(L"enableZBuffer", L"boolean", L"boolean flagZBuffer", &m::EnableZBuffer);
  declare.Method(L"setStereoDisplayMode", L"boolean", L"String sMethodID, long nParam = 0", &m::SetStereoDisplayMode);
  declare.Method(L"isSupportedStereoDisplayMode", L"boolean", L"String sMethodID", &m::IsSupportedStereoDisplayMode);
  declare.Method(L"initWindowPosition", L"boolean", L"int xPos, int yPos, Size pInitExSize = null",
                 &m::InitWindowPosition);
  declare.Method(L"getNormalWindowPosition", L"boolean", L"Point ptWindow, Size sizeWindow = null",
                 &m::GetNormalWindowPosition);
  declare.Method(L"getInternalDisplayPosition", L"boolean", L"Rect rectRender, Rect rectDisplay",
                 &m::GetInternalDisplayPosition);
  // The adjacent literals join into one signature, so the comma that ends the first piece is
  // needed to separate pRight from pUpper.
  declare.Method(L"setExteriorBackgroundFrame", L"boolean",
                 L"int nFlags, int rgbColor, Image pTile, Image pLeft = null, Image pRight = null,"
                 L"Image pUpper = null, Image pUnder = null",
                 &m::SetExteriorBackgroundFrame);
  declare.Method(L"createWindow", L"boolean", L"String name, int width, int height, int flags, WindowSprite parent = null",
                 &m::CreateWindow);
  declare.Method(L"closeWindow", L"boolean", L"", &m::CloseWindow);
  declare.Method(L"setWindowLayout", L"boolean", L"int nFlags, int xPos = 0, int yPos = 0", &m::SetWindowLayout);
  declare.Method(L"changeWindowSize", L"boolean", L"int width, int height", &m::ChangeWindowSize);
  declare.Method(L"getWindowClientRect", L"boolean", L"Rect rectClient", &m::GetWindowClientRect);
  declare.Method(L"screenPositionFromClient", L"Vector2D", L"Vector2D vClient", &m::ScreenPositionFromClient);
  declare.Method(L"clientPositionFromScreen", L"Vector2D", L"Vector2D vScreen", &m::ClientPositionFromScreen);
  declare.Method(L"postUpdate", nullptr, L"Rect pUpdate = null", &m::PostUpdate);
  declare.Method(L"updateWindow", L"boolean", L"WindowSprite.UpdateParameter pUpdate = null", &m::UpdateWindow);
  declare.Method(L"processUserInput", L"boolean", L"long msecTimeout = 1", &m::ProcessUserInput);
  // The default of 0 for postType is the value of postNormal; keep the two in step if the
  // constants change.
  declare.Method(L"postRenderingThread", L"boolean", L"Runnable proc, int postType = 0", &m::PostRenderingThread);
  declare.Method(L"postUIThread", L"boolean", L"Runnable proc", &m::PostUIThread);
  declare.Method(L"isWindowActive", L"boolean", L"", &m::IsWindowActive);
  declare.Method(L"setWindowCaption", L"boolean", L"String name", &m::SetWindowCaption);
  declare.Method(L"showCursor", L"boolean", L"boolean fShow", &m::ShowCursor);
  declare.Method(L"isShowCursor", L"boolean", L"", &m::IsShowCursor);
  declare.Method(L"setCursor", L"boolean", L"String sCursorID", &m::SetCursor);
  declare.Method(L"moveCursorPosition", L"boolean", L"int xPos, int yPos, int idMouse = 0", &m::MoveCursorPosition);
  declare.Method(L"getCursorPosition", L"boolean", L"Point ptCursor, int idMouse = 0", &m::GetCursorPosition);
  declare.Method(L"getMonitorFrequency", L"int", L"", &m::GetMonitorFrequency);
  declare.Method(L"lock", nullptr, L"", &m::Lock);
  declare.Method(L"unlock", nullptr, L"", &m::Unlock);
  declare.Method(L"testLocked", L"long", L"", &m::TestLocked);
}

// Null is refused before the cast, and any engine object that is not a window sprite gives false.
bool CMWindowSpriteClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::MGLWindowSprite>(object) != nullptr;
}

}  // namespace Calmeth
