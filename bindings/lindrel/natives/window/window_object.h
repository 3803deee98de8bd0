// The platform window that machine code makes: a machine object that is at the same time a
// generic SDL window over an OpenGL window producer of its own. It remembers how its display or
// window was made so that a saved heap brings the window back, and it forwards the window's
// callbacks to machine-side interface objects (function n of the object's table).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/movenagl/object/mgl_object.h"
#include "platform/sdl/window/mgl_generic_window.h"
#include "bindings/lindrel/natives/machine_object_owner.h"
#include "bindings/lindrel/natives/render_context_object.h"
#include "vm/objects/vm_object.h"
#include "system/string/s_string.h"
#include "system/thread/s_procedure.h"

namespace BVSMovena2 {

class StandardVM;
class WindowObject;

// How the display or window was made and configured, saved byte for byte.
struct WindowStateRecord {
  uint32_t kind;  // 0 nothing open, 1 display, 2 window
  int32_t cooperationLevel;
  int32_t width;
  int32_t height;
  int32_t displayValue1;
  int32_t displayValue2;
  int32_t windowFlags;
  uint32_t zero1;
  uint64_t optionalFlags;
  uint32_t parent;  // handle of the parent window's object
  int32_t layoutMode;
  int32_t layoutX;
  int32_t layoutY;
  uint8_t physicalMode;
  uint8_t zBuffer;
  uint8_t zero2[6];
};
static_assert(sizeof(WindowStateRecord) == 64);
static_assert(offsetof(WindowStateRecord, optionalFlags) == 32);
static_assert(offsetof(WindowStateRecord, parent) == 40);
static_assert(offsetof(WindowStateRecord, layoutY) == 52);
static_assert(offsetof(WindowStateRecord, physicalMode) == 56);
static_assert(offsetof(WindowStateRecord, zBuffer) == 57);

struct ExteriorFrameRecord {
  int32_t layout;
  int32_t colour;
  uint32_t images[5];  // handles of the frame images' objects
};
static_assert(sizeof(ExteriorFrameRecord) == 28);
static_assert(offsetof(ExteriorFrameRecord, images) == 8);

enum WindowStateKind : uint32_t { windowStateNone = 0, windowStateDisplay = 1, windowStateWindow = 2 };

// A render context of a window as a machine object. The window's own one (made with the
// window object) is pointed at each paint's context; the ones GetRenderContext hands out are
// the only ones ReleaseRenderContext gives back, and they wrap nothing once their window closed.
class WindowRenderContextObject : public RenderContextObject {
  BSL_DECLARE_RUNTIME_CLASS(WindowRenderContextObject)

 public:
  WindowRenderContextObject(MovenaGL::MGLAbstractWindow *window, void *windowContext, bool handedOut);
  ~WindowRenderContextObject() override;

  MovenaGL::MGLAbstractWindow *GetWindow() const { return window_; }
  bool IsHandedOut() const { return handedOut_; }
  // What the window gave (its paint-context face), for giving it back.
  void *GetWindowContext() const { return windowContext_; }
  void SetWindowContext(void *windowContext);
  // The window closed or went: the object wraps nothing from now on.
  void Forget();

 private:
  MovenaGL::MGLAbstractWindow *window_;
  void *windowContext_ = nullptr;
  bool handedOut_;
};

class WindowObject : public Object,
                     public MovenaGL::MGLWindow,
                     public MovenaGL::MGLTimerInterface,
                     public MovenaGL::MGLKeyInterface,
                     public MovenaGL::MGLCharInputInterface,
                     public MovenaGL::MGLCommandInterface {
  BSL_DECLARE_RUNTIME_CLASS(WindowObject)

 public:
  // Forwards the window's paints to a machine-side paint interface.
  class MGLPaintCaller : public MovenaGL::MGLPaintInterface {
   public:
    void OnPaint(MovenaGL::MGLAbstractWindow *window, void *renderContext) override;
    void OnPrepareFrame(MovenaGL::MGLAbstractWindow *window) override;

    WindowObject *owner = nullptr;
    uint64_t interface = 0;
    uint64_t renderContext = 0;  // the owner's own render-context object
  };

  // Forwards pointer events; a function's non-zero result means handled.
  class MGLMouseCaller : public MovenaGL::MGLMouseInterface {
   public:
    bool OnMouseMove(MovenaGL::MGLAbstractWindow *, int32_t x, int32_t y, uint32_t flags) override;
    bool OnMouseLeave(MovenaGL::MGLAbstractWindow *, uint32_t flags) override;
    bool OnMouseWheel(MovenaGL::MGLAbstractWindow *, int32_t delta, int32_t x, int32_t y, uint32_t flags) override;
    bool OnButtonDown(MovenaGL::MGLAbstractWindow *, int32_t x, int32_t y, uint32_t flags) override;
    bool OnButtonUp(MovenaGL::MGLAbstractWindow *, int32_t x, int32_t y, uint32_t flags) override;
    bool OnButtonDblClk(MovenaGL::MGLAbstractWindow *, int32_t x, int32_t y, uint32_t flags) override;

    WindowObject *owner = nullptr;
    uint64_t interface = 0;
  };

  // Carries a machine-side procedure object to the window's rendering thread: its functions
  // 1 (begin), 0 (run) and 2 (end); the caller deletes itself after the end.
  class MGLProcedureCaller : public SSystem::SProcedure {
   public:
    // The machine is taken now: a queued procedure may outlive its window object.
    MGLProcedureCaller(WindowObject *owner, uint64_t procedure)
        : machine_(owner != nullptr ? owner->GetMachine() : nullptr), procedure_(procedure) {}
    void Execute() override;
    void OnBegin() override;
    void OnEnd() override;

   private:
    void Forward(int32_t number);
    StandardVM *machine_;
    uint64_t procedure_;
  };

  // The interface slots, in their saved order.
  enum InterfaceSlot : int {
    slotPaint = 0,
    slotDirectPaint,
    slotTimer,
    slotMouse,
    slotDirectMouse,
    slotKey,
    slotCharInput,
    slotCommand,
    kInterfaceSlots
  };

  explicit WindowObject(StandardVM *machine);
  ~WindowObject() override;

  // ---- the machine object
  const wchar_t *GetTypeName() const override { return L"MovenaGL::Window"; }
  // Closes what is open, detaches the handed-out render contexts and releases the object's own.
  void ReleaseResources(VirtualMachine *machine, ProcessorContext *context) override;
  // Deleted now, or after the window's dispatch that runs while the script deletes it.
  void Discard() override;
  // What the window's dispatch sites hold: linked to this object's owner.
  MovenaGL::MGLObject *GetHoldTarget() override { return &holdTarget_; }
  int32_t SaveObject(SSystem::SFileInterface *stream, VirtualMachine *machine, ProcessorContext *context) override;
  // A record cut anywhere, a text longer than what is left, an unknown kind or a size no
  // display may have fails the load (1).
  int32_t LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine, ProcessorContext *context) override;
  // Makes the recorded display or window again once every object of the heap is back.
  int32_t FinishLoading(VirtualMachine *machine, ProcessorContext *context) override;

  // ---- window operations that record what they set
  MovenaGL::MGLError CreateDisplay(const wchar_t *caption, int32_t level, uint32_t width, uint32_t height,
                                   int32_t value1, int32_t value2) override;
  MovenaGL::MGLError CloseDisplay() override;
  void SetOptionalFlags(uint64_t flags) override;
  MovenaGL::MGLError ChangeCooperationLevel(int32_t level) override;
  MovenaGL::MGLError ChangeDisplaySize(int32_t width, int32_t height, int32_t value1, int32_t value2) override;
  MovenaGL::MGLError EnableChangePhysicalMode(bool enable) override;
  MovenaGL::MGLError EnableZBuffer(bool enable) override;
  MovenaGL::MGLError SetStereoDisplayMode(const wchar_t *mode, uint64_t value) override;
  MovenaGL::MGLError SetExteriorBackgroundFrame(uint32_t layout, uint32_t colour,
                                                SSystem::SObject *const *images) override;
  MovenaGL::MGLError CreateWindow(const wchar_t *caption, uint32_t width, uint32_t height, uint32_t flags,
                                  MovenaGL::MGLAbstractWindow *parent) override;
  MovenaGL::MGLError CloseWindow() override;
  MovenaGL::MGLError SetWindowLayout(int32_t mode, int32_t x, int32_t y) override;
  MovenaGL::MGLError SetWindowCaption(const wchar_t *caption) override;

  // ---- the object's own interfaces
  void OnTimer(MovenaGL::MGLAbstractWindow *, uint64_t id) override;
  bool OnKeyDown(MovenaGL::MGLAbstractWindow *, uint32_t key, uint32_t flags) override;
  bool OnKeyUp(MovenaGL::MGLAbstractWindow *, uint32_t key, uint32_t flags) override;
  void OnSetFocus(MovenaGL::MGLAbstractWindow *) override;
  void OnKillFocus(MovenaGL::MGLAbstractWindow *) override;
  bool OnChar(MovenaGL::MGLAbstractWindow *, uint32_t unit) override;
  bool OnStartComposition(MovenaGL::MGLAbstractWindow *, void *record) override;
  bool OnEndComposition(MovenaGL::MGLAbstractWindow *) override;
  bool OnCompositionString(MovenaGL::MGLAbstractWindow *, const wchar_t *text) override;
  bool OnCommand(MovenaGL::MGLAbstractWindow *, const char16_t *command, uint64_t parameter,
                 uint64_t further) override;

  // ---- for the natives
  // Stores an interface under the system lock, refreshes its caller; the previous one.
  uint64_t SetInterface(InterfaceSlot slot, uint64_t interface);
  uint64_t GetInterface(InterfaceSlot slot) const { return interfaces_[slot]; }
  // Registers the window's own render-context object (the factory does this once).
  void RegisterOwnRenderContext(ProcessorContext *context);
  uint32_t GetRenderContextHandle() const { return renderContextHandle_; }
  // Remembers a render-context object GetRenderContext handed out.
  void NoteHandedOut(uint64_t address) { handedOut_.push_back(address); }
  StandardVM *GetMachine() const { return machine_; }
  // The machine address of this object (its selector in the high half).
  uint64_t GetAddress() const { return uint64_t{GetSelector()} << 32; }

  const WindowStateRecord &GetState() const { return state_; }
  const ExteriorFrameRecord &GetFrame() const { return frame_; }
  const SSystem::SString &GetCaption() const { return caption_; }
  const SSystem::SString &GetStereoMode() const { return stereoMode_; }
  uint64_t GetStereoValue() const { return stereoValue_; }

  // Calls function `number` of a machine-side interface with (interface, this window, values):
  // the function's result, 0 when there is no interface, owner or machine.
  uint64_t CallInterface(uint64_t interface, int32_t number, std::initializer_list<uint64_t> values);

 private:
  // Marks, for its scope, a call out of this object that a script may delete the object in.
  class CallGuard {
   public:
    explicit CallGuard(WindowObject *object) : object_(object), outer_(object->activeCall_) {
      object->activeCall_ = this;
    }
    ~CallGuard() {
      if (!gone_) object_->activeCall_ = outer_;
    }
    CallGuard(const CallGuard &) = delete;
    CallGuard &operator=(const CallGuard &) = delete;
    bool Gone() const { return gone_; }

   private:
    friend class WindowObject;
    WindowObject *object_;
    CallGuard *outer_;
    bool gone_ = false;
  };

  void AfterCreation(bool display);
  void ResetRecordsAfterClose();
  // The handed-out render contexts stop wrapping the window's contexts.
  void ForgetHandedOutContexts();
  // The object under a handle cast to T, under the machine lock; null when missing.
  template <class T>
  T *ObjectOfHandle(uint32_t handle);

  SSystem::SString caption_;
  WindowStateRecord state_{};
  SSystem::SString stereoMode_;
  uint64_t stereoValue_ = 0;
  ExteriorFrameRecord frame_{};
  StandardVM *machine_;
  uint32_t renderContextHandle_ = 0;
  MGLPaintCaller paintCaller_;
  MGLPaintCaller directPaintCaller_;
  MGLMouseCaller mouseCaller_;
  MGLMouseCaller directMouseCaller_;
  uint64_t interfaces_[kInterfaceSlots] = {};
  std::vector<uint64_t> handedOut_;
  // The face text of the last answered composition start: the window's record points into it.
  std::wstring compositionFace_;
  CallGuard *activeCall_ = nullptr;
  MachineObjectOwner owner_{this};
  // A window is no graphics object of its own: this one carries the link to owner_.
  MovenaGL::MGLObject holdTarget_;
};

}  // namespace BVSMovena2
