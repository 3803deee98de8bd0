// The abstract window of the graphics library: the process's window list, the callback
// interfaces a window calls and their setters, the window lock (by default the process-wide
// sharable system lock) and the answer of every operation a window class does not override:
// 1 ("not done") for status operations, 0 for queries.
#pragma once

#include <cstdint>

#include "common/movenagl/window/mgl_error.h"
#include "common/movenagl/window/window_callbacks.h"
#include "system/object/s_object.h"
#include "system/thread/s_procedure.h"

namespace MovenaGL {

class MGLObject;
class S3DRenderDevice;
struct FramePacer;

struct WindowPoint {
  int32_t x;
  int32_t y;
};

struct WindowSize {
  int32_t width;
  int32_t height;
};

struct WindowRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

// A point of the view or of the window, changed in place by the coordinate mappings.
struct WindowVector {
  double x;
  double y;
};

class MGLAbstractWindow : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLAbstractWindow)

 public:
  MGLAbstractWindow() = default;
  // Leaves the window list; the object part then clears the references to the window.
  ~MGLAbstractWindow() override;

  static void RegisterWindow(MGLAbstractWindow *window);
  static void UnregisterWindow(MGLAbstractWindow *window);
  // The first window of the list (the main window), or null.
  static MGLAbstractWindow *GetFirstWindow();

  // Opens the window as the display: caption, cooperation level, size and two further values.
  virtual MGLError CreateDisplay(const wchar_t *, int32_t, uint32_t, uint32_t, int32_t, int32_t) { return 1; }
  virtual MGLError CloseDisplay() { return 1; }
  virtual uint64_t GetOptionalFlags() { return 0; }
  virtual void SetOptionalFlags(uint64_t) {}
  virtual MGLError ChangeCooperationLevel(int32_t) { return 1; }
  virtual int32_t GetCooperationLevel() { return 0; }
  virtual MGLError ChangeDisplaySize(int32_t width, int32_t height, int32_t bits, int32_t frequency);
  virtual MGLError GetDisplaySize(WindowSize *) { return 1; }
  virtual MGLError EnableChangePhysicalMode(bool) { return 1; }
  virtual MGLError EnableZBuffer(bool) { return 1; }
  virtual MGLError SetStereoDisplayMode(const wchar_t *, uint64_t) { return 1; }
  virtual bool IsSupportedStereoDisplayMode(const wchar_t *) { return false; }
  virtual MGLError InitWindowPosition(int32_t, int32_t, const WindowSize *) { return 1; }
  virtual MGLError GetNormalWindowPosition(WindowPoint *, WindowSize *) { return 1; }
  virtual MGLError GetInternalDisplayPosition(WindowRect *render, WindowRect *display);
  // Exterior frame of the view: layout flags, fill colour and the tile, left, right, upper and
  // under images (each may be null).
  virtual MGLError SetExteriorBackgroundFrame(uint32_t, uint32_t, SSystem::SObject *const *) { return 1; }
  // Caption, size, flags (bit 0 kept) and an optional parent window.
  virtual MGLError CreateWindow(const wchar_t *, uint32_t, uint32_t, uint32_t, MGLAbstractWindow *) { return 1; }
  virtual MGLError CloseWindow() { return 1; }
  virtual MGLError SetWindowLayout(int32_t, int32_t, int32_t) { return 1; }
  // ChangeDisplaySize(width, height, 0, 0).
  virtual MGLError ResizeDisplay(int32_t width, int32_t height);
  // GetInternalDisplayPosition(render, a zeroed scratch rectangle).
  virtual MGLError QueryInternalDisplayPosition(WindowRect *render);
  // View (client) coordinates to window (screen) coordinates and back, in place.
  virtual void ScreenPositionFromClient(WindowVector *) {}
  virtual void ClientPositionFromScreen(WindowVector *) {}
  virtual MGLError PostUpdate(const WindowRect * = nullptr) { return 1; }
  virtual MGLError UpdateWindow(FramePacer *) { return 1; }
  virtual MGLError ProcessUserInput(uint64_t) { return 1; }
  // Runs the procedure on the window's rendering thread with the GL context current. Window
  // modes: 0 returns after the run, 1 and 2 queue it. 0 on success; the base runs nothing (1).
  virtual MGLError PostRenderingThread(SSystem::SProcedure *, int32_t) { return 1; }
  virtual MGLError RunOnRenderingThread(SSystem::SProcedure *) { return 1; }
  virtual bool IsWindowActive() { return false; }
  virtual MGLError SetWindowCaption(const wchar_t *) { return 1; }
  virtual MGLError ShowCursor(bool) { return 1; }
  virtual bool IsShowCursor() { return false; }
  virtual MGLError SetCursor(void *) { return 1; }
  virtual MGLError MoveCursorPosition(int32_t, int32_t, uint32_t) { return 1; }
  // The position of the pointer (0 the mouse, else a touch pointer) in view coordinates.
  virtual MGLError GetCursorPosition(WindowPoint *, int32_t) { return 1; }
  virtual uint32_t GetMonitorFrequency() { return 0; }
  virtual MGLError AttachMenu(void *) { return 1; }

  // Each setter stores the pointer under the window lock and returns the previous one.
  virtual MGLPaintInterface *SetPaintInterface(MGLPaintInterface *paint, uint64_t = 0);
  virtual MGLPaintInterface *SetOverlayPaintInterface(MGLPaintInterface *paint, uint64_t = 0);
  virtual MGLTimerInterface *SetTimerInterface(MGLTimerInterface *timer, uint64_t = 0);
  virtual MGLMouseInterface *SetViewMouseInterface(MGLMouseInterface *mouse, uint64_t = 0);
  virtual MGLMouseInterface *SetMouseInterface(MGLMouseInterface *mouse, uint64_t = 0);
  // The value is the caller's, passed through unchanged; what it means is the window's.
  virtual int32_t CaptureMouse(int32_t value) = 0;
  virtual int32_t ReleaseMouse(int32_t value) = 0;
  virtual MGLKeyInterface *SetKeyInterface(MGLKeyInterface *key, uint64_t = 0);
  virtual MGLCharInputInterface *SetCharInputInterface(MGLCharInputInterface *input, uint64_t = 0);
  virtual MGLCommandInterface *SetCommandInterface(MGLCommandInterface *command, uint64_t = 0);
  virtual void *GetRenderContext(int32_t value) = 0;
  virtual void ReleaseRenderContext(void *context) = 0;
  virtual S3DRenderDevice *GetRenderDevice() = 0;

  // The window lock, by default the process-wide sharable system lock.
  virtual int32_t Lock(int64_t timeoutMs);
  virtual int32_t LockAt(const char *file, int32_t line, int64_t timeoutMs);
  virtual int32_t Unlock();
  // Releases every hold of the calling thread when it is the lock's only holder; the number.
  virtual int32_t ReleaseAllLocks();
  // Takes the lock again count times (nothing for count <= 0).
  virtual int32_t RestoreLocks(int32_t count);
  // The calling thread's count in the lock's holder table.
  virtual int32_t GetLockCount();

  // The part of the window that what owns it from above is linked to (see MGLObjectHold): the
  // platform's frame steps hold it, so that a callback letting go of the window leaves it to
  // the step's end. Null for a window the engine owns itself.
  virtual MGLObject *GetHoldTarget() { return nullptr; }

  MGLPaintInterface *GetPaintInterface() const { return paint_; }
  MGLPaintInterface *GetOverlayPaintInterface() const { return overlayPaint_; }
  MGLTimerInterface *GetTimerInterface() const { return timer_; }
  MGLMouseInterface *GetViewMouseInterface() const { return viewMouse_; }
  MGLMouseInterface *GetMouseInterface() const { return windowMouse_; }
  MGLKeyInterface *GetKeyInterface() const { return key_; }
  MGLCharInputInterface *GetCharInputInterface() const { return charInput_; }
  MGLCommandInterface *GetCommandInterface() const { return command_; }
  MGLAbstractWindow *GetNextWindow() const { return nextWindow_; }

 private:
  template <class T>
  T *Exchange(T *&slot, T *value);

  MGLPaintInterface *paint_ = nullptr;
  MGLPaintInterface *overlayPaint_ = nullptr;
  MGLTimerInterface *timer_ = nullptr;
  MGLMouseInterface *viewMouse_ = nullptr;
  MGLMouseInterface *windowMouse_ = nullptr;
  MGLKeyInterface *key_ = nullptr;
  MGLCharInputInterface *charInput_ = nullptr;
  MGLCommandInterface *command_ = nullptr;
  MGLAbstractWindow *nextWindow_ = nullptr;
};

}  // namespace MovenaGL
