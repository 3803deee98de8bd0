// The callback interfaces a window calls: paint, timer, mouse, key, character input and
// command, with the defaults of the notifications a listener need not implement.
#pragma once

#include <cstdint>

namespace SSystem {
class SSignalEvent;
}

namespace MovenaGL {

class MGLAbstractWindow;

class MGLPaintInterface {
 public:
  virtual ~MGLPaintInterface() = default;
  virtual void OnPrepareFrame(MGLAbstractWindow *window) { (void)window; }
  virtual void OnPaint(MGLAbstractWindow *window, void *renderContext) = 0;
  // Sent once after a frame's painting.
  virtual void OnFinishFrame(MGLAbstractWindow *window) { (void)window; }
};

class MGLTimerInterface {
 public:
  virtual ~MGLTimerInterface() = default;
  virtual void OnTimer(MGLAbstractWindow *window, uint64_t id) = 0;
};

// Every notification answers whether it handled the event; unhandled by default.
class MGLMouseInterface {
 public:
  virtual ~MGLMouseInterface() = default;
  virtual bool OnMouseMove(MGLAbstractWindow *, int32_t, int32_t, uint32_t) { return false; }
  virtual bool OnMouseLeave(MGLAbstractWindow *, uint32_t) { return false; }
  virtual bool OnMouseWheel(MGLAbstractWindow *, int32_t, int32_t, int32_t, uint32_t) { return false; }
  virtual bool OnButtonDown(MGLAbstractWindow *, int32_t, int32_t, uint32_t) { return false; }
  virtual bool OnButtonUp(MGLAbstractWindow *, int32_t, int32_t, uint32_t) { return false; }
  virtual bool OnButtonDblClk(MGLAbstractWindow *, int32_t, int32_t, uint32_t) { return false; }
};

class MGLKeyInterface {
 public:
  virtual ~MGLKeyInterface() = default;
  virtual bool OnKeyDown(MGLAbstractWindow *, uint32_t, uint32_t) { return false; }
  virtual bool OnKeyUp(MGLAbstractWindow *, uint32_t, uint32_t) { return false; }
  virtual void OnSetFocus(MGLAbstractWindow *) {}
  virtual void OnKillFocus(MGLAbstractWindow *) {}
};

class MGLCharInputInterface {
 public:
  virtual ~MGLCharInputInterface() = default;
  virtual bool OnChar(MGLAbstractWindow *, uint32_t) { return false; }
  // The value is the window's composition record, passed on unchanged.
  virtual bool OnStartComposition(MGLAbstractWindow *, void *) { return false; }
  virtual bool OnEndComposition(MGLAbstractWindow *) { return false; }
  virtual bool OnCompositionString(MGLAbstractWindow *, const wchar_t *) { return false; }
};

class MGLCommandInterface {
 public:
  virtual ~MGLCommandInterface() = default;
  // The command as NUL-terminated UTF-16 text ("ID_APP_EXIT", ...), its parameter and a
  // further value (0).
  virtual bool OnCommand(MGLAbstractWindow *window, const char16_t *command, uint64_t parameter,
                         uint64_t further) = 0;
};

// Implemented by the window sprite: events to signal when the current frame ends, and
// whether a frame is being painted with the milliseconds (with their fraction) since the last
// frame preparation began.
class MGLWindowMonitorInterface {
 public:
  virtual ~MGLWindowMonitorInterface() = default;
  virtual void AddFrameEndEvent(SSystem::SSignalEvent *event) = 0;
  virtual bool GetFrameStatus(double *millisecondsSinceFrameStart) = 0;
};

}  // namespace MovenaGL
