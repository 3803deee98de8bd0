// The Window class natives: a machine program makes a display or a window, sizes, places and
// converts, posts work to the window's rendering thread, hands out render contexts and installs
// the machine-side objects the window's callbacks reach. Most natives take any window object;
// the ones that touch what only the machine's window object holds take that class alone.
#include <cstring>
#include <string>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/window/frame_pacer.h"
#include "common/movenagl/window/mgl_window_menu.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/window/window_object.h"
#include "vm/machine/heap_access_scope.h"
#include "vm/natives/family_support.h"
#include "vm/natives/native_tables.h"

namespace BVSMovena2 {
namespace {

using MovenaGL::MGLAbstractWindow;

static_assert(sizeof(MovenaGL::WindowPoint) == 8);
static_assert(sizeof(MovenaGL::WindowSize) == 8);
static_assert(sizeof(MovenaGL::WindowRect) == 16);
static_assert(sizeof(MovenaGL::WindowVector) == 16);
static_assert(sizeof(MovenaGL::FramePacer) == 32);

#define RUXAL_WINDOW_THIS(Method)                                                   \
  NativeArguments args(c, a);                                                       \
  auto *window = LookUpObject<MGLAbstractWindow>(c, args[0]);                       \
  if (window == nullptr) return L"invalid this pointer at Window::" #Method

#define RUXAL_WINDOW_OWN_THIS(Method)                                               \
  NativeArguments args(c, a);                                                       \
  auto *object = LookUpObject<WindowObject>(c, args[0]);                            \
  if (object == nullptr) return L"invalid this pointer at Window::" #Method

void SetWindowStatus(ProcessorContext *c, int32_t status) {
  ResultRegister(c) = static_cast<uint64_t>(static_cast<int64_t>(status));
}
void SetWindowBool(ProcessorContext *c, bool value) { ResultRegister(c) = value ? ~uint64_t{0} : 0; }

// A text argument as the window takes it: every unit widened; an address that does not
// translate is no text.
struct WindowText {
  WindowText(ProcessorContext *c, uint64_t address) {
    std::u16string units;
    present = address != 0 && ReadTextArgument(c, address, units);
    if (present) wide = WideOfUnits(units);
  }
  const wchar_t *Get() const { return present ? wide.c_str() : nullptr; }
  std::wstring wide;
  bool present = false;
};

// A record in machine memory copied in and, when the window wrote it, out again. A null
// address is absent; `failed` marks a non-null one that does not hold the whole record.
template <class T>
struct WindowRecord {
  WindowRecord(ProcessorContext *c, uint64_t address) {
    if (address == 0) return;
    bytes = CheckPointer(c, address, sizeof(T));
    failed = bytes == nullptr;
    if (bytes != nullptr) std::memcpy(&value, bytes, sizeof(T));
  }
  T *Get() { return bytes != nullptr ? &value : nullptr; }
  void WriteBack() {
    if (bytes != nullptr) std::memcpy(bytes, &value, sizeof(T));
  }
  T value{};
  uint8_t *bytes = nullptr;
  bool failed = false;
};

// The object of a handle slot cast to T; null for a missing object or a failed cast.
template <class T>
T *WindowArgumentObject(ProcessorContext *c, uint64_t slot) {
  return LookUpObject<T>(c, slot & 0xFFFFFFFF00000000ull);
}

Object *NewWindowObject(ProcessorContext *c, uint32_t) {
  auto *object = new WindowObject(MachineOf(c));
  object->RegisterOwnRenderContext(c);
  return object;
}

MovenaGL::MGLWindow *WindowOfObject(Object *object) {
  auto *window = BSLCast<WindowObject>(object);
  return window != nullptr ? static_cast<MovenaGL::MGLWindow *>(window) : nullptr;
}

const wchar_t *WindowNative_CreateDisplay(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(CreateDisplay);
  const WindowText title(c, args[1]);
  SetWindowStatus(c, window->CreateDisplay(title.Get(), static_cast<int32_t>(args[2]), static_cast<uint32_t>(args[3]),
                                           static_cast<uint32_t>(args[4]), static_cast<int32_t>(args[5]),
                                           static_cast<int32_t>(args[6])));
  return nullptr;
}

const wchar_t *WindowNative_CloseDisplay(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(CloseDisplay);
  SetWindowStatus(c, window->CloseDisplay());
  return nullptr;
}

const wchar_t *WindowNative_GetOptionalFlags(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(GetOptionalFlags);
  ResultRegister(c) = window->GetOptionalFlags();
  return nullptr;
}

const wchar_t *WindowNative_SetOptionalFlags(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(SetOptionalFlags);
  window->SetOptionalFlags(args[1]);
  return nullptr;
}

const wchar_t *WindowNative_ChangeCooperationLevel(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(ChangeCooperationLevel);
  SetWindowStatus(c, window->ChangeCooperationLevel(static_cast<int32_t>(args[1])));
  return nullptr;
}

const wchar_t *WindowNative_GetCooperationLevel(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(GetCooperationLevel);
  ResultRegister(c) = static_cast<uint32_t>(window->GetCooperationLevel());
  return nullptr;
}

const wchar_t *WindowNative_ChangeDisplaySize(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(ChangeDisplaySize);
  SetWindowStatus(c, window->ChangeDisplaySize(static_cast<int32_t>(args[1]), static_cast<int32_t>(args[2]),
                                               static_cast<int32_t>(args[3]), static_cast<int32_t>(args[4])));
  return nullptr;
}

const wchar_t *WindowNative_GetDisplaySize(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(GetDisplaySize);
  WindowRecord<MovenaGL::WindowSize> size(c, args[1]);
  if (size.failed) return L"invalid pointer for sizeDisplay at Window::GetDisplaySize";
  SetWindowStatus(c, window->GetDisplaySize(size.Get()));
  size.WriteBack();
  return nullptr;
}

const wchar_t *WindowNative_EnableChangePhysicalMode(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(EnableChangePhysicalMode);
  SetWindowStatus(c, window->EnableChangePhysicalMode(args[1] != 0));
  return nullptr;
}

const wchar_t *WindowNative_EnableZBuffer(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(EnableZBuffer);
  SetWindowStatus(c, window->EnableZBuffer(args[1] != 0));
  return nullptr;
}

const wchar_t *WindowNative_SetStereoDisplayMode(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(SetStereoDisplayMode);
  const WindowText mode(c, args[1]);
  SetWindowStatus(c, window->SetStereoDisplayMode(mode.Get(), args[2]));
  return nullptr;
}

const wchar_t *WindowNative_IsSupportedStereoDisplayMode(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(IsSupportedStereoDisplayMode);
  const WindowText mode(c, args[1]);
  SetWindowBool(c, window->IsSupportedStereoDisplayMode(mode.Get()));
  return nullptr;
}

const wchar_t *WindowNative_InitWindowPosition(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(InitWindowPosition);
  WindowRecord<MovenaGL::WindowSize> size(c, args[3]);
  SetWindowStatus(c, window->InitWindowPosition(static_cast<int32_t>(args[1]), static_cast<int32_t>(args[2]),
                                                size.Get()));
  return nullptr;
}

const wchar_t *WindowNative_GetNormalWindowPosition(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(GetNormalWindowPosition);
  WindowRecord<MovenaGL::WindowPoint> point(c, args[1]);
  if (point.failed) return L"invalid pointer for ptWindow at Window::GetNormalWindowPosition";
  WindowRecord<MovenaGL::WindowSize> size(c, args[2]);
  SetWindowStatus(c, window->GetNormalWindowPosition(point.Get(), size.Get()));
  point.WriteBack();
  size.WriteBack();
  return nullptr;
}

const wchar_t *WindowNative_GetInternalDisplayPosition(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(GetInternalDisplayPosition);
  WindowRecord<MovenaGL::WindowRect> render(c, args[1]);
  if (render.failed) return L"invalid pointer for rctRender at Window::GetInternalDisplayPosition";
  WindowRecord<MovenaGL::WindowRect> display(c, args[2]);
  if (display.failed) return L"invalid pointer for rctDisplay at Window::GetInternalDisplayPosition";
  SetWindowStatus(c, window->GetInternalDisplayPosition(render.Get(), display.Get()));
  render.WriteBack();
  display.WriteBack();
  return nullptr;
}

const wchar_t *WindowNative_SetExteriorBackgroundFrame(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(SetExteriorBackgroundFrame);
  SSystem::SObject *images[5] = {};
  for (uint32_t i = 0; i < 5; ++i) images[i] = WindowArgumentObject<MovenaGL::MGLImageObject>(c, args[3 + i]);
  SetWindowStatus(c, window->SetExteriorBackgroundFrame(static_cast<uint32_t>(args[1]),
                                                        static_cast<uint32_t>(args[2]), images));
  return nullptr;
}

const wchar_t *WindowNative_CreateWindow(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(CreateWindow);
  const WindowText caption(c, args[1]);
  MGLAbstractWindow *parent = WindowArgumentObject<MGLAbstractWindow>(c, args[5]);
  SetWindowStatus(c, window->CreateWindow(caption.Get(), static_cast<uint32_t>(args[2]),
                                          static_cast<uint32_t>(args[3]), static_cast<uint32_t>(args[4]),
                                          parent != window ? parent : nullptr));
  return nullptr;
}

const wchar_t *WindowNative_CloseWindow(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(CloseWindow);
  SetWindowStatus(c, window->CloseWindow());
  return nullptr;
}

const wchar_t *WindowNative_SetWindowLayout(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(SetWindowLayout);
  SetWindowStatus(c, window->SetWindowLayout(static_cast<int32_t>(args[1]), static_cast<int32_t>(args[2]),
                                             static_cast<int32_t>(args[3])));
  return nullptr;
}

const wchar_t *WindowNative_ScreenPositionFromClient(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(ScreenPositionFromClient);
  WindowRecord<MovenaGL::WindowVector> vector(c, args[1]);
  if (vector.failed) return L"invalid pointer for vClient at Window::ScreenPositionFromClient";
  if (vector.Get() != nullptr) window->ScreenPositionFromClient(vector.Get());
  vector.WriteBack();
  ResultRegister(c) = args[1];
  return nullptr;
}

const wchar_t *WindowNative_ClientPositionFromScreen(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(ClientPositionFromScreen);
  WindowRecord<MovenaGL::WindowVector> vector(c, args[1]);
  if (vector.failed) return L"invalid pointer for vScreen at Window::ClientPositionFromScreen";
  if (vector.Get() != nullptr) window->ClientPositionFromScreen(vector.Get());
  vector.WriteBack();
  ResultRegister(c) = args[1];
  return nullptr;
}

const wchar_t *WindowNative_PostUpdate(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(PostUpdate);
  WindowRecord<MovenaGL::WindowRect> region(c, args[1]);
  SetWindowStatus(c, window->PostUpdate(region.Get()));
  return nullptr;
}

const wchar_t *WindowNative_UpdateWindow(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(UpdateWindow);
  WindowRecord<MovenaGL::FramePacer> pacer(c, args[1]);
  SetWindowStatus(c, window->UpdateWindow(pacer.Get()));
  pacer.WriteBack();
  return nullptr;
}

const wchar_t *WindowNative_ProcessUserInput(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(ProcessUserInput);
  SetWindowStatus(c, window->ProcessUserInput(args[1]));
  return nullptr;
}

// Posts a procedure caller; a refused one is deleted without running.
void PostProcedure(ProcessorContext *c, WindowObject *object, uint64_t procedure, int32_t mode) {
  auto *caller = new WindowObject::MGLProcedureCaller(object, procedure);
  const MovenaGL::MGLError result = object->PostRenderingThread(caller, mode);
  if (result != 0) delete caller;
  SetWindowStatus(c, result);
}

const wchar_t *WindowNative_PostRenderingThread(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_OWN_THIS(PostRenderingThread);
  PostProcedure(c, object, args[1], static_cast<int32_t>(args[2]));
  return nullptr;
}

const wchar_t *WindowNative_PostUIThread(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_OWN_THIS(PostUIThread);
  PostProcedure(c, object, args[1], 0);
  return nullptr;
}

const wchar_t *WindowNative_IsWindowActive(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(IsWindowActive);
  SetWindowBool(c, window->IsWindowActive());
  return nullptr;
}

const wchar_t *WindowNative_SetWindowCaption(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(SetWindowCaption);
  const WindowText caption(c, args[1]);
  SetWindowStatus(c, window->SetWindowCaption(caption.Get()));
  return nullptr;
}

const wchar_t *WindowNative_ShowCursor(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(ShowCursor);
  SetWindowStatus(c, window->ShowCursor(args[1] != 0));
  return nullptr;
}

const wchar_t *WindowNative_IsShowCursor(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(IsShowCursor);
  SetWindowBool(c, window->IsShowCursor());
  return nullptr;
}

const wchar_t *WindowNative_SetCursor(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(SetCursor);
  const WindowText name(c, args[1]);
  SetWindowStatus(c, window->SetCursor(const_cast<wchar_t *>(name.Get())));
  return nullptr;
}

const wchar_t *WindowNative_MoveCursorPosition(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(MoveCursorPosition);
  SetWindowStatus(c, window->MoveCursorPosition(static_cast<int32_t>(args[1]), static_cast<int32_t>(args[2]),
                                                static_cast<uint32_t>(args[3])));
  return nullptr;
}

const wchar_t *WindowNative_GetCursorPosition(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(GetCursorPosition);
  WindowRecord<MovenaGL::WindowPoint> point(c, args[1]);
  if (point.failed) return L"invalid pointer for ptCursor at Window::GetCursorPosition";
  SetWindowStatus(c, window->GetCursorPosition(point.Get(), static_cast<int32_t>(args[2])));
  point.WriteBack();
  return nullptr;
}

const wchar_t *WindowNative_GetMonitorFrequency(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(GetMonitorFrequency);
  SetWindowStatus(c, static_cast<int32_t>(window->GetMonitorFrequency()));
  return nullptr;
}

const wchar_t *WindowNative_AttachMenu(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(AttachMenu);
  SetWindowStatus(c, window->AttachMenu(WindowArgumentObject<MovenaGL::MGLWindowMenu>(c, args[1])));
  return nullptr;
}

#define RUXAL_WINDOW_INTERFACE_NATIVE(Method, Slot)                              \
  const wchar_t *WindowNative_##Method(ProcessorContext *c, uint64_t *a) {       \
    RUXAL_WINDOW_OWN_THIS(Method);                                               \
    ResultRegister(c) = object->SetInterface(WindowObject::Slot, args[1]);       \
    return nullptr;                                                              \
  }

RUXAL_WINDOW_INTERFACE_NATIVE(SetPaintInterface, slotPaint)
RUXAL_WINDOW_INTERFACE_NATIVE(SetDirectPaintInterface, slotDirectPaint)
RUXAL_WINDOW_INTERFACE_NATIVE(SetTimerInterface, slotTimer)
RUXAL_WINDOW_INTERFACE_NATIVE(SetMouseInterface, slotMouse)
RUXAL_WINDOW_INTERFACE_NATIVE(SetDirectMouseInterface, slotDirectMouse)
RUXAL_WINDOW_INTERFACE_NATIVE(SetKeyInterface, slotKey)
RUXAL_WINDOW_INTERFACE_NATIVE(SetCharInputInterface, slotCharInput)
RUXAL_WINDOW_INTERFACE_NATIVE(SetCommandInterface, slotCommand)

const wchar_t *WindowNative_CaptureMouse(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(CaptureMouse);
  SetWindowStatus(c, window->CaptureMouse(static_cast<int32_t>(args[1])));
  return nullptr;
}

const wchar_t *WindowNative_ReleaseMouse(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(ReleaseMouse);
  SetWindowStatus(c, window->ReleaseMouse(static_cast<int32_t>(args[1])));
  return nullptr;
}

const wchar_t *WindowNative_GetRenderContext(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(GetRenderContext);
  ResultRegister(c) = 0;
  void *context = window->GetRenderContext(static_cast<int32_t>(args[1]));
  if (context == nullptr) return nullptr;
  const uint64_t address = RegisterNewObject(c, new WindowRenderContextObject(window, context, true), 0);
  if (auto *object = BSLCast<WindowObject>(static_cast<BSLObject *>(window)); object != nullptr && address != 0) {
    object->NoteHandedOut(address);
  }
  ResultRegister(c) = address;
  return nullptr;
}

// Only a render context this window handed out goes back to it; one whose window closed is
// just freed. Any other object, the window's own render context included, stays.
const wchar_t *WindowNative_ReleaseRenderContext(ProcessorContext *c, uint64_t *a) {
  RUXAL_WINDOW_THIS(ReleaseRenderContext);
  auto *object = LookUpObject<WindowRenderContextObject>(c, args[1]);
  if (object == nullptr || !object->IsHandedOut()) return nullptr;
  if (object->GetWindow() != nullptr && object->GetWindow() != window) return nullptr;
  if (object->GetWindow() == window && object->GetWindowContext() != nullptr) {
    window->ReleaseRenderContext(object->GetWindowContext());
  }
  MachineOf(c)->RemoveObject(args[1] & 0xFFFFFFFF00000000ull, c);
  return nullptr;
}

}  // namespace

void InstallWindowNatives() {
  InstallClassNativeRow(L"MovenaGL_Window", NewWindowObject);
  SetCaptureWindowResolver(&WindowOfObject);
  const struct {
    const wchar_t *name;
    SystemCallNative function;
  } rows[] = {
      {L"MovenaGL_Window_AttachMenu", WindowNative_AttachMenu},
      {L"MovenaGL_Window_CaptureMouse", WindowNative_CaptureMouse},
      {L"MovenaGL_Window_ChangeCooperationLevel", WindowNative_ChangeCooperationLevel},
      {L"MovenaGL_Window_ChangeDisplaySize", WindowNative_ChangeDisplaySize},
      {L"MovenaGL_Window_ClientPositionFromScreen", WindowNative_ClientPositionFromScreen},
      {L"MovenaGL_Window_CloseDisplay", WindowNative_CloseDisplay},
      {L"MovenaGL_Window_CloseWindow", WindowNative_CloseWindow},
      {L"MovenaGL_Window_CreateDisplay", WindowNative_CreateDisplay},
      {L"MovenaGL_Window_CreateWindow", WindowNative_CreateWindow},
      {L"MovenaGL_Window_EnableChangePhysicalMode", WindowNative_EnableChangePhysicalMode},
      {L"MovenaGL_Window_EnableZBuffer", WindowNative_EnableZBuffer},
      {L"MovenaGL_Window_GetCooperationLevel", WindowNative_GetCooperationLevel},
      {L"MovenaGL_Window_GetCursorPosition", WindowNative_GetCursorPosition},
      {L"MovenaGL_Window_GetDisplaySize", WindowNative_GetDisplaySize},
      {L"MovenaGL_Window_GetInternalDisplayPosition", WindowNative_GetInternalDisplayPosition},
      {L"MovenaGL_Window_GetMonitorFrequency", WindowNative_GetMonitorFrequency},
      {L"MovenaGL_Window_GetNormalWindowPosition", WindowNative_GetNormalWindowPosition},
      {L"MovenaGL_Window_GetOptionalFlags", WindowNative_GetOptionalFlags},
      {L"MovenaGL_Window_GetRenderContext", WindowNative_GetRenderContext},
      {L"MovenaGL_Window_InitWindowPosition", WindowNative_InitWindowPosition},
      {L"MovenaGL_Window_IsShowCursor", WindowNative_IsShowCursor},
      {L"MovenaGL_Window_IsSupportedStereoDisplayMode", WindowNative_IsSupportedStereoDisplayMode},
      {L"MovenaGL_Window_IsWindowActive", WindowNative_IsWindowActive},
      {L"MovenaGL_Window_MoveCursorPosition", WindowNative_MoveCursorPosition},
      {L"MovenaGL_Window_PostRenderingThread", WindowNative_PostRenderingThread},
      {L"MovenaGL_Window_PostUIThread", WindowNative_PostUIThread},
      {L"MovenaGL_Window_PostUpdate", WindowNative_PostUpdate},
      {L"MovenaGL_Window_ProcessUserInput", WindowNative_ProcessUserInput},
      {L"MovenaGL_Window_ReleaseMouse", WindowNative_ReleaseMouse},
      {L"MovenaGL_Window_ReleaseRenderContext", WindowNative_ReleaseRenderContext},
      {L"MovenaGL_Window_ScreenPositionFromClient", WindowNative_ScreenPositionFromClient},
      {L"MovenaGL_Window_SetCharInputInterface", WindowNative_SetCharInputInterface},
      {L"MovenaGL_Window_SetCommandInterface", WindowNative_SetCommandInterface},
      {L"MovenaGL_Window_SetCursor", WindowNative_SetCursor},
      {L"MovenaGL_Window_SetDirectMouseInterface", WindowNative_SetDirectMouseInterface},
      {L"MovenaGL_Window_SetDirectPaintInterface", WindowNative_SetDirectPaintInterface},
      {L"MovenaGL_Window_SetExteriorBackgroundFrame", WindowNative_SetExteriorBackgroundFrame},
      {L"MovenaGL_Window_SetKeyInterface", WindowNative_SetKeyInterface},
      {L"MovenaGL_Window_SetMouseInterface", WindowNative_SetMouseInterface},
      {L"MovenaGL_Window_SetOptionalFlags", WindowNative_SetOptionalFlags},
      {L"MovenaGL_Window_SetPaintInterface", WindowNative_SetPaintInterface},
      {L"MovenaGL_Window_SetStereoDisplayMode", WindowNative_SetStereoDisplayMode},
      {L"MovenaGL_Window_SetTimerInterface", WindowNative_SetTimerInterface},
      {L"MovenaGL_Window_SetWindowCaption", WindowNative_SetWindowCaption},
      {L"MovenaGL_Window_SetWindowLayout", WindowNative_SetWindowLayout},
      {L"MovenaGL_Window_ShowCursor", WindowNative_ShowCursor},
      {L"MovenaGL_Window_UpdateWindow", WindowNative_UpdateWindow},
  };
  for (const auto &row : rows) InstallSystemCallRow(row.name, row.function);
}

}  // namespace BVSMovena2
