// The abstract window of the graphics library: the process's window list, the callback
// interfaces a window calls and their setters, the window lock (by default the process-wide
// sharable system lock) and the answer of every operation a window class does not override:
// 1 ("not done") for status operations, 0 for queries.
#pragma once

#include <cstdint>

#include "common/movenagl/window/window_callbacks.h"
#include "system/object/s_object.h"
#include "system/thread/s_procedure.h"

namespace MovenaGL {

class S3DRenderDevice;
struct FramePacer;

struct WindowPoint {
  int32_t x;
  int32_t y;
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

  virtual int32_t CreateDisplay() { return 1; }
  virtual int32_t CloseDisplay() { return 1; }
  virtual uint64_t GetOptionalFlags() { return 0; }
  virtual void SetOptionalFlags(uint64_t) {}
  virtual int32_t ChangeCooperationLevel(uint64_t) { return 1; }
  virtual uint64_t GetCooperationLevel() { return 0; }
  virtual int32_t ChangeDisplaySize(int32_t width, int32_t height, int32_t bits, int32_t frequency);
  virtual int32_t GetDisplaySize(int32_t *, int32_t *) { return 1; }
  virtual int32_t EnableChangePhysicalMode(bool) { return 1; }
  virtual int32_t EnableZBuffer(bool) { return 1; }
  virtual int32_t SetStereoDisplayMode(int32_t, uint32_t) { return 1; }
  virtual bool IsSupportedStereoDisplayMode(int32_t) { return false; }
  virtual int32_t InitWindowPosition() { return 1; }
  virtual int32_t GetNormalWindowPosition(void *) { return 1; }
  virtual int32_t GetInternalDisplayPosition(void *argument, void *record);
  virtual int32_t SetExteriorBackgroundFrame(void *) { return 1; }
  virtual int32_t CreateWindow() { return 1; }
  virtual int32_t CloseWindow() { return 1; }
  virtual int32_t SetWindowLayout(void *) { return 1; }
  // ChangeDisplaySize(width, height, 0, 0).
  virtual int32_t ResizeDisplay(int32_t width, int32_t height);
  // GetInternalDisplayPosition(argument, a zeroed scratch record).
  virtual int32_t QueryInternalDisplayPosition(void *argument);
  virtual WindowPoint ScreenPositionFromClient(WindowPoint point) { return point; }
  virtual WindowPoint ClientPositionFromScreen(WindowPoint point) { return point; }
  virtual int32_t PostUpdate() { return 1; }
  virtual int32_t UpdateWindow(FramePacer *) { return 1; }
  virtual int32_t ProcessUserInput() { return 1; }
  // Runs the procedure on the window's rendering thread with the GL context current. Window
  // modes: 0 returns after the run, 1 and 2 queue it. 0 on success; the base runs nothing (1).
  virtual int32_t PostRenderingThread(SSystem::SProcedure *, int32_t) { return 1; }
  virtual int32_t RunOnRenderingThread(SSystem::SProcedure *) { return 1; }
  virtual bool IsWindowActive() { return false; }
  virtual int32_t SetWindowCaption(const wchar_t *) { return 1; }
  virtual int32_t ShowCursor(bool) { return 1; }
  virtual bool IsShowCursor() { return false; }
  virtual int32_t SetCursor(void *) { return 1; }
  virtual int32_t MoveCursorPosition(int32_t, int32_t) { return 1; }
  virtual int32_t GetCursorPosition(WindowPoint *) { return 1; }
  virtual uint32_t GetMonitorFrequency() { return 0; }
  virtual int32_t AttachMenu(void *) { return 1; }

  // Each setter stores the pointer under the window lock and returns the previous one.
  virtual MGLPaintInterface *SetPaintInterface(MGLPaintInterface *paint, uint64_t = 0);
  virtual MGLPaintInterface *SetOverlayPaintInterface(MGLPaintInterface *paint, uint64_t = 0);
  virtual MGLTimerInterface *SetTimerInterface(MGLTimerInterface *timer, uint64_t = 0);
  virtual MGLMouseInterface *SetViewMouseInterface(MGLMouseInterface *mouse, uint64_t = 0);
  virtual MGLMouseInterface *SetMouseInterface(MGLMouseInterface *mouse, uint64_t = 0);
  virtual int32_t CaptureMouse() = 0;
  virtual int32_t ReleaseMouse() = 0;
  virtual MGLKeyInterface *SetKeyInterface(MGLKeyInterface *key, uint64_t = 0);
  virtual MGLCharInputInterface *SetCharInputInterface(MGLCharInputInterface *input, uint64_t = 0);
  virtual MGLCommandInterface *SetCommandInterface(MGLCommandInterface *command, uint64_t = 0);
  virtual void *GetRenderContext() = 0;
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
