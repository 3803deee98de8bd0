// RuxalTez4.Window: display and window layout, caption and cursor, update requests, work for
// the window's rendering thread, its render device and the system lock held for the script.
// Every method works on any engine object that is a window (a window sprite's, for one).
#include <cstdint>
#include <memory>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/image/borrowed_image_lock.h"
#include "bindings/sorvath/render/l_procedure.h"
#include "bindings/sorvath/window/script_lock_holds.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/window/mgl_abstract_window.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLAbstractWindow;
using MovenaGL::WindowPoint;
using MovenaGL::WindowRect;
using MovenaGL::WindowSize;

constexpr char32_t kRenderDeviceClass[] = U"RuxalTez4.RenderDevice";

MGLAbstractWindow *This(LNativeArgs &args) { return args.NeedEngineObject<MGLAbstractWindow>(); }
void ResultStatus(LContext &context, int32_t status) { context.SetResultBoolean(status == 0); }
// Script texts are UTF-32, the engine's wide texts too.
const wchar_t *Wide(const LString &text) { return reinterpret_cast<const wchar_t *>(text.c_str()); }

// The methods that take nothing and answer the engine's status as a boolean.
template <int32_t (MGLAbstractWindow::*Operation)()>
void StatusCall(LContext &context) {
  LNativeArgs args(context);
  if (MGLAbstractWindow *window = This(args)) ResultStatus(context, (window->*Operation)());
}

template <int32_t (MGLAbstractWindow::*Operation)(bool)>
void SwitchCall(LContext &context) {
  LNativeArgs args(context);
  if (MGLAbstractWindow *window = This(args)) ResultStatus(context, (window->*Operation)(args.NextBoolean()));
}

template <bool (MGLAbstractWindow::*Query)()>
void QueryCall(LContext &context) {
  LNativeArgs args(context);
  if (MGLAbstractWindow *window = This(args)) context.SetResultBoolean((window->*Query)());
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_Window_createDisplay) {
  LNativeArgs args(context);
  MGLAbstractWindow *window = This(args);
  if (window == nullptr) return;
  const LString caption = args.Reader().NextString();
  const int32_t level = args.NextInt32();
  const auto width = static_cast<uint32_t>(args.NextInt32());
  const auto height = static_cast<uint32_t>(args.NextInt32());
  const int32_t fourth = args.NextInt32();
  const int32_t fifth = args.NextInt32();
  ResultStatus(context, window->CreateDisplay(Wide(caption), level, width, height, fourth, fifth));
}

SORVATH_NATIVE(RuxalTez4_Window_closeDisplay) { StatusCall<&MGLAbstractWindow::CloseDisplay>(context); }

SORVATH_NATIVE(RuxalTez4_Window_getOptionalFlags) {
  LNativeArgs args(context);
  if (MGLAbstractWindow *window = This(args)) context.SetResultInteger(static_cast<int64_t>(window->GetOptionalFlags()));
}

SORVATH_NATIVE(RuxalTez4_Window_setOptionalFlags) {
  LNativeArgs args(context);
  if (MGLAbstractWindow *window = This(args)) window->SetOptionalFlags(static_cast<uint64_t>(args.NextInt64()));
}

SORVATH_NATIVE(RuxalTez4_Window_changeCooperationLevel) {
  LNativeArgs args(context);
  if (MGLAbstractWindow *window = This(args)) ResultStatus(context, window->ChangeCooperationLevel(args.NextInt32()));
}

SORVATH_NATIVE(RuxalTez4_Window_getCooperationLevel) {
  LNativeArgs args(context);
  if (MGLAbstractWindow *window = This(args)) {
    context.SetResultInteger(static_cast<int64_t>(static_cast<uint32_t>(window->GetCooperationLevel())));
  }
}

SORVATH_NATIVE(RuxalTez4_Window_changeDisplaySize) {
  LNativeArgs args(context);
  MGLAbstractWindow *window = This(args);
  if (window == nullptr) return;
  const int32_t width = args.NextInt32();
  const int32_t height = args.NextInt32();
  const int32_t bits = args.NextInt32();
  const int32_t frequency = args.NextInt32();
  ResultStatus(context, window->ChangeDisplaySize(width, height, bits, frequency));
}

SORVATH_NATIVE(RuxalTez4_Window_getDisplaySize) {
  LNativeArgs args(context);
  MGLAbstractWindow *window = This(args);
  if (window == nullptr) return;
  if (auto *size = static_cast<WindowSize *>(args.NeedPointer(sizeof(WindowSize)))) {
    ResultStatus(context, window->GetDisplaySize(size));
  }
}

SORVATH_NATIVE(RuxalTez4_Window_enableChangePhysicalMode) {
  SwitchCall<&MGLAbstractWindow::EnableChangePhysicalMode>(context);
}
SORVATH_NATIVE(RuxalTez4_Window_enableZBuffer) { SwitchCall<&MGLAbstractWindow::EnableZBuffer>(context); }

SORVATH_NATIVE(RuxalTez4_Window_setStereoDisplayMode) {
  LNativeArgs args(context);
  MGLAbstractWindow *window = This(args);
  if (window == nullptr) return;
  const LString mode = args.Reader().NextString();
  // The engine keeps the value's low word; the script's long is read whole.
  const auto value = static_cast<uint32_t>(args.NextInt64());
  ResultStatus(context, window->SetStereoDisplayMode(Wide(mode), value));
}

SORVATH_NATIVE(RuxalTez4_Window_isSupportedStereoDisplayMode) {
  LNativeArgs args(context);
  MGLAbstractWindow *window = This(args);
  if (window == nullptr) return;
  const LString mode = args.Reader().NextString();
  context.SetResultBoolean(window->IsSupportedStereoDisplayMode(Wide(mode)));
}

SORVATH_NATIVE(RuxalTez4_Window_initWindowPosition) {
  LNativeArgs args(context);
  MGLAbstractWindow *window = This(args);
  if (window == nullptr) return;
  const int32_t x = args.NextInt32();
  const int32_t y = args.NextInt32();
  if (auto *size = static_cast<const WindowSize *>(args.NeedPointer(sizeof(WindowSize)))) {
    ResultStatus(context, window->InitWindowPosition(x, y, size));
  }
}

SORVATH_NATIVE(RuxalTez4_Window_getNormalWindowPosition) {
  LNativeArgs args(context);
  MGLAbstractWindow *window = This(args);
  if (window == nullptr) return;
  auto *point = static_cast<WindowPoint *>(args.NeedPointer(sizeof(WindowPoint)));
  if (point == nullptr) return;
  if (auto *size = static_cast<WindowSize *>(args.NeedPointer(sizeof(WindowSize)))) {
    ResultStatus(context, window->GetNormalWindowPosition(point, size));
  }
}

SORVATH_NATIVE(RuxalTez4_Window_getInternalDisplayPosition) {
  LNativeArgs args(context);
  MGLAbstractWindow *window = This(args);
  if (window == nullptr) return;
  auto *render = static_cast<WindowRect *>(args.NeedPointer(sizeof(WindowRect)));
  if (render == nullptr) return;
  if (auto *display = static_cast<WindowRect *>(args.NeedPointer(sizeof(WindowRect)))) {
    ResultStatus(context, window->GetInternalDisplayPosition(render, display));
  }
}

// A borrowed image (a sprite's shown one) is handed over under the lock its sprite frees it
// under.
SORVATH_NATIVE(RuxalTez4_Window_setExteriorBackgroundFrame) {
  const BorrowedImageLock borrowed(context, {3, 4, 5, 6, 7});
  LNativeArgs args(context);
  MGLAbstractWindow *window = This(args);
  if (window == nullptr) return;
  const auto flags = static_cast<uint32_t>(args.NextInt32());
  const auto colour = static_cast<uint32_t>(args.NextInt32());
  // Tile, left, right, upper and under; a missing or unusable one is passed as none.
  SSystem::SObject *images[5] = {};
  for (SSystem::SObject *&image : images) image = args.NextEngineObject<MovenaGL::MGLImageObject>();
  ResultStatus(context, window->SetExteriorBackgroundFrame(flags, colour, images));
}

SORVATH_NATIVE(RuxalTez4_Window_postUpdate) {
  LNativeArgs args(context);
  MGLAbstractWindow *window = This(args);
  if (window == nullptr) return;
  // No rectangle asks for the whole window.
  ResultStatus(context, window->PostUpdate(static_cast<const WindowRect *>(args.NextPointer(sizeof(WindowRect)))));
}

SORVATH_NATIVE(RuxalTez4_Window_postUIThread) {
  LNativeArgs args(context);
  MGLAbstractWindow *window = This(args);
  if (window == nullptr) return;
  LObjPtr function = args.Reader().NextObject();
  if (dynamic_cast<LFunctionObj *>(function.Get()) == nullptr) {
    ThrowNullPointer(context);
    return;
  }
  LObjPtr task = LObjPtr::Adopt(new LTaskObj(context.m_pVM->m_pTaskClass));
  auto *procedure = new LProcedure(std::move(task), std::move(function));
  // Run before the window returns (mode 0); one it did not take never ran and is ours.
  const int32_t status = window->PostRenderingThread(procedure, 0);
  if (status != 0) delete procedure;
  ResultStatus(context, status);
}

SORVATH_NATIVE(RuxalTez4_Window_isWindowActive) { QueryCall<&MGLAbstractWindow::IsWindowActive>(context); }

SORVATH_NATIVE(RuxalTez4_Window_setWindowCaption) {
  LNativeArgs args(context);
  MGLAbstractWindow *window = This(args);
  if (window == nullptr) return;
  const LString caption = args.Reader().NextString();
  ResultStatus(context, window->SetWindowCaption(Wide(caption)));
}

SORVATH_NATIVE(RuxalTez4_Window_showCursor) { SwitchCall<&MGLAbstractWindow::ShowCursor>(context); }
SORVATH_NATIVE(RuxalTez4_Window_isShowCursor) { QueryCall<&MGLAbstractWindow::IsShowCursor>(context); }

SORVATH_NATIVE(RuxalTez4_Window_setCursor) {
  LNativeArgs args(context);
  MGLAbstractWindow *window = This(args);
  if (window == nullptr) return;
  LString name = args.Reader().NextString();
  // The engine takes the cursor's name as its wide text.
  ResultStatus(context, window->SetCursor(const_cast<wchar_t *>(Wide(name))));
}

SORVATH_NATIVE(RuxalTez4_Window_moveCursorPosition) {
  LNativeArgs args(context);
  MGLAbstractWindow *window = This(args);
  if (window == nullptr) return;
  const int32_t x = args.NextInt32();
  const int32_t y = args.NextInt32();
  const auto flags = static_cast<uint32_t>(args.NextInt32());
  ResultStatus(context, window->MoveCursorPosition(x, y, flags));
}

SORVATH_NATIVE(RuxalTez4_Window_getCursorPosition) {
  LNativeArgs args(context);
  MGLAbstractWindow *window = This(args);
  if (window == nullptr) return;
  auto *point = static_cast<WindowPoint *>(args.NeedPointer(sizeof(WindowPoint)));
  if (point != nullptr) ResultStatus(context, window->GetCursorPosition(point, args.NextInt32()));
}

SORVATH_NATIVE(RuxalTez4_Window_getMonitorFrequency) {
  LNativeArgs args(context);
  if (MGLAbstractWindow *window = This(args)) {
    context.SetResultInteger(static_cast<int64_t>(static_cast<int32_t>(window->GetMonitorFrequency())));
  }
}

SORVATH_NATIVE(RuxalTez4_Window_getRenderDevice) {
  LNativeArgs args(context);
  MGLAbstractWindow *window = This(args);
  if (window == nullptr) return;
  MovenaGL::S3DRenderDevice *device = window->GetRenderDevice();
  if (device == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, kRenderDeviceClass, MakeReference(device));
  ReturnObject(context, wrapper.Get());
}

SORVATH_NATIVE(RuxalTez4_Window_lock) {
  LNativeArgs args(context);
  if (This(args) == nullptr) return;
  std::shared_ptr<Object> window = args.LastHeld();
  BeginScriptLockWait<MGLAbstractWindow>(context, std::move(window), args.NextInt64());
}

// Only the context that locked may unlock.
SORVATH_NATIVE(RuxalTez4_Window_unlock) {
  LNativeArgs args(context);
  MGLAbstractWindow *window = This(args);
  if (window == nullptr) return;
  if (!ReleaseScriptLock(context)) {
    context.SetResultBoolean(false);
    return;
  }
  ResultStatus(context, window->Unlock());
}

namespace {

LNativeFuncEntry windowNatives[] = {
    {U"RuxalTez4_Window_createDisplay", &sorvath_func_RuxalTez4_Window_createDisplay, nullptr},
    {U"RuxalTez4_Window_closeDisplay", &sorvath_func_RuxalTez4_Window_closeDisplay, nullptr},
    {U"RuxalTez4_Window_getOptionalFlags", &sorvath_func_RuxalTez4_Window_getOptionalFlags, nullptr},
    {U"RuxalTez4_Window_setOptionalFlags", &sorvath_func_RuxalTez4_Window_setOptionalFlags, nullptr},
    {U"RuxalTez4_Window_changeCooperationLevel", &sorvath_func_RuxalTez4_Window_changeCooperationLevel, nullptr},
    {U"RuxalTez4_Window_getCooperationLevel", &sorvath_func_RuxalTez4_Window_getCooperationLevel, nullptr},
    {U"RuxalTez4_Window_changeDisplaySize", &sorvath_func_RuxalTez4_Window_changeDisplaySize, nullptr},
    {U"RuxalTez4_Window_getDisplaySize", &sorvath_func_RuxalTez4_Window_getDisplaySize, nullptr},
    {U"RuxalTez4_Window_enableChangePhysicalMode", &sorvath_func_RuxalTez4_Window_enableChangePhysicalMode, nullptr},
    {U"RuxalTez4_Window_enableZBuffer", &sorvath_func_RuxalTez4_Window_enableZBuffer, nullptr},
    {U"RuxalTez4_Window_setStereoDisplayMode", &sorvath_func_RuxalTez4_Window_setStereoDisplayMode, nullptr},
    {U"RuxalTez4_Window_isSupportedStereoDisplayMode", &sorvath_func_RuxalTez4_Window_isSupportedStereoDisplayMode, nullptr},
    {U"RuxalTez4_Window_initWindowPosition", &sorvath_func_RuxalTez4_Window_initWindowPosition, nullptr},
    {U"RuxalTez4_Window_getNormalWindowPosition", &sorvath_func_RuxalTez4_Window_getNormalWindowPosition, nullptr},
    {U"RuxalTez4_Window_getInternalDisplayPosition", &sorvath_func_RuxalTez4_Window_getInternalDisplayPosition, nullptr},
    {U"RuxalTez4_Window_setExteriorBackgroundFrame", &sorvath_func_RuxalTez4_Window_setExteriorBackgroundFrame, nullptr},
    {U"RuxalTez4_Window_postUpdate", &sorvath_func_RuxalTez4_Window_postUpdate, nullptr},
    {U"RuxalTez4_Window_postUIThread", &sorvath_func_RuxalTez4_Window_postUIThread, nullptr},
    {U"RuxalTez4_Window_isWindowActive", &sorvath_func_RuxalTez4_Window_isWindowActive, nullptr},
    {U"RuxalTez4_Window_setWindowCaption", &sorvath_func_RuxalTez4_Window_setWindowCaption, nullptr},
    {U"RuxalTez4_Window_showCursor", &sorvath_func_RuxalTez4_Window_showCursor, nullptr},
    {U"RuxalTez4_Window_isShowCursor", &sorvath_func_RuxalTez4_Window_isShowCursor, nullptr},
    {U"RuxalTez4_Window_setCursor", &sorvath_func_RuxalTez4_Window_setCursor, nullptr},
    {U"RuxalTez4_Window_moveCursorPosition", &sorvath_func_RuxalTez4_Window_moveCursorPosition, nullptr},
    {U"RuxalTez4_Window_getCursorPosition", &sorvath_func_RuxalTez4_Window_getCursorPosition, nullptr},
    {U"RuxalTez4_Window_getMonitorFrequency", &sorvath_func_RuxalTez4_Window_getMonitorFrequency, nullptr},
    {U"RuxalTez4_Window_getRenderDevice", &sorvath_func_RuxalTez4_Window_getRenderDevice, nullptr},
    {U"RuxalTez4_Window_lock", &sorvath_func_RuxalTez4_Window_lock, nullptr},
    {U"RuxalTez4_Window_unlock", &sorvath_func_RuxalTez4_Window_unlock, nullptr},
};

const bool windowRegistered = [] {
  for (LNativeFuncEntry &entry : windowNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
