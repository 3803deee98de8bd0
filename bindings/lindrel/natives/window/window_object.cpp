/*
 * Backs a machine object that is also a native window: each opening, closing and configuring call
 * goes to MGLWindow, and its arguments are kept in plain records. SaveObject writes those records,
 * LoadObject checks and takes them back, and FinishLoading replays them to open the display or
 * window again. Events travel the other way: a callback takes the system lock, then CallInterface
 * runs a numbered function of the machine-side object stored in the matching slot. Data that needs
 * a machine address is first pushed on the call thread's stack by PushedCall. Machine code may
 * close or delete the window during such a call, so handles, guards and copies stand in for direct
 * pointers where something must outlive it.
 */
#include "bindings/lindrel/natives/window/window_object.h"

#include <cstring>
#include <string>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/opengl/device/mgl_opengl_window_producer.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "vm/machine/heap_access_scope.h"
#include "vm/machine/standard_vm.h"
#include "vm/natives/family_support.h"
#include "vm/objects/stream_io.h"
#include "vm/threads/thread_object.h"
#include "system/thread/system_locks.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::WindowRenderContextObject, "BVSMovena2::WindowRenderContextObject",
                            BVSMovena2::RenderContextObject)
BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::WindowObject, "BVSMovena2::WindowObject", BVSMovena2::Object,
                            MovenaGL::MGLGenericWindow)

namespace BVSMovena2 {

namespace {

constexpr const wchar_t *kWindowRenderContextName = L"MovenaGL::Window::RenderContext";
// Read as a length, this gives the same null text as a length of 0.
constexpr uint32_t kNoSavedText = 0xFFFFFFFF;
// The largest side a saved display or window is made again with (the largest GL texture of
// the devices we run on): a saved record cannot ask for more.
constexpr int32_t kMaxSavedSide = 16384;

// The system lock for a scope; it lets its holder in again.
class SystemLockHold {
 public:
  // Re-entry matters because callbacks keep this lock while machine code runs, and that code may
  // come back through SetInterface, which takes it again.
  SystemLockHold() {
    if (SSystem::SystemLock != nullptr) SSystem::SystemLock->Wait(-1);
  }
  ~SystemLockHold() {
    if (SSystem::SystemLock != nullptr) SSystem::SystemLock->Unlock();
  }
  SystemLockHold(const SystemLockHold &) = delete;
  SystemLockHold &operator=(const SystemLockHold &) = delete;
};

// The 4-byte units at a machine address up to their zero unit, never past the memory that
// translates.
std::wstring WideTextAt(ProcessorContext *context, uint64_t address) {
  // A machine address has its selector in the high half, so stepping past the last offset would
  // carry into the next selector. The offset then drops below the starting one and the loop ends.
  // Each unit is translated separately, so a text with no zero unit ends at the last one that can
  // be read.
  std::wstring text;
  for (uint64_t at = address;; at += 4) {
    const uint8_t *unit = OffsetOf(at) >= OffsetOf(address) ? CheckPointer(context, at, 4) : nullptr;
    if (unit == nullptr) break;
    uint32_t code = 0;
    std::memcpy(&code, unit, 4);
    if (code == 0) break;
    text.push_back(static_cast<wchar_t>(code));
  }
  return text;
}

// Widens with the sign so that machine code sees the same number in a 64-bit argument: -1 becomes
// 0xFFFFFFFFFFFFFFFF, not 0x00000000FFFFFFFF. Coordinates and wheel deltas go through here; flags
// and key codes are passed zero-extended.
uint64_t SignedValue(int32_t value) { return static_cast<uint64_t>(static_cast<int64_t>(value)); }

// Gives 0 for null and for an object that is no machine object. ObjectOfHandle turns 0 back into
// null, so such a parent or frame image is simply absent after a load.
uint32_t HandleOfObject(SSystem::SObject *object) {
  const Object *vmObject = object != nullptr ? BSLCast<Object>(static_cast<BSLObject *>(object)) : nullptr;
  return vmObject != nullptr ? vmObject->GetSelector() : 0;
}

// The length counts 2-byte units, not bytes: a text of 3 units is written as the number 3 followed
// by 6 bytes. No terminator is stored.
bool WriteSavedText(SSystem::SFileInterface *stream, const SSystem::SString &text) {
  const uint32_t length = text.GetLength();
  return WriteU32(stream, length) && (length == 0 || WriteExact(stream, text.GetText(), 2 * uint64_t{length}));
}

// A saved text: its units must all be there (all bits set in the length: no text).
bool ReadSavedText(SSystem::SFileInterface *stream, SSystem::SString &text) {
  text.SetNull();
  uint32_t length = 0;
  if (!ReadU32(stream, length)) return false;
  if (length == kNoSavedText || length == 0) return true;
  // Checked before the buffer is allocated, so a damaged length cannot ask for gigabytes. The
  // product is 64 bits wide because a length of 0x80000000 doubled in 32 bits would wrap to 0 and
  // pass.
  if (uint64_t{length} * 2 > BytesLeft(stream)) return false;
  std::u16string units(length, u'\0');
  if (!ReadExact(stream, units.data(), 2 * uint64_t{length})) return false;
  text.AssignUTF16(units.data(), length);
  return true;
}

// Each unit widened by itself; empty for a null or empty text.
std::wstring WideOfString(const SSystem::SString &text) { return WideOfUnits(UnitsOf(text)); }

}  // namespace

// ---- render-context objects

WindowRenderContextObject::WindowRenderContextObject(MovenaGL::MGLAbstractWindow *window, void *windowContext,
                                                     bool handedOut)
    : RenderContextObject(kWindowRenderContextName, nullptr), window_(window), handedOut_(handedOut) {
  // Goes through the setter so that windowContext_ and the base's context_ are derived from the
  // same pointer from the start.
  SetWindowContext(windowContext);
}

WindowRenderContextObject::~WindowRenderContextObject() = default;

void WindowRenderContextObject::SetWindowContext(void *windowContext) {
  windowContext_ = windowContext;
  // The cast from void* adjusts nothing, so the pointer handed in must have been an
  // MGLPaintContextInterface pointer when it lost its type. The drawing interface is then looked
  // up from it by BSLCast; a null context clears both fields.
  auto *paint = static_cast<MovenaGL::MGLPaintContextInterface *>(windowContext);
  context_ = paint != nullptr ? BSLCast<MovenaGL::S3DRenderContextInterface>(paint) : nullptr;
}

// Clearing window_ as well means the object no longer matches any window in the GetWindow()
// comparison of ForgetHandedOutContexts.
void WindowRenderContextObject::Forget() {
  window_ = nullptr;
  SetWindowContext(nullptr);
}

// ---- the window object

WindowObject::WindowObject(StandardVM *machine)
    : MGLWindow(static_cast<MovenaGL::MGLWindowViewProducer *>(new MovenaGL::MGLOpenGLWindowProducer())),
      machine_(machine) {
  holdTarget_.SetHoldOwner(&owner_);
}

WindowObject::~WindowObject() {
  // Guards sit on the stacks of calls still running, linked from innermost to outermost. Each one
  // is marked, because its destructor would otherwise write activeCall_ into this deleted object.
  for (CallGuard *guard = activeCall_; guard != nullptr; guard = guard->outer_) guard->gone_ = true;
  // The machine may be going too: only the window is closed here.
  if (state_.kind == windowStateDisplay) MGLWindow::CloseDisplay();
  // The qualified calls skip this class's own overrides, which would lock the machine and look up
  // render contexts. The IsOpen test that follows catches a window that is open without a recorded
  // kind.
  if (state_.kind == windowStateWindow) MGLWindow::CloseWindow();
  if (IsOpen()) MGLWindow::CloseWindow();
}

template <class T>
T *WindowObject::ObjectOfHandle(uint32_t handle) {
  // Handle 0 means "no object" throughout the records, so it is answered without taking the
  // machine lock.
  if (machine_ == nullptr || handle == 0) return nullptr;
  MachineLock hold(machine_);
  return BSLCast<T>(machine_->GetObject(handle));
}

void WindowObject::RegisterOwnRenderContext(ProcessorContext *context) {
  // A repeated call keeps the first object. Register before interfaces are set: SetInterface
  // copies the address into the paint callers, and one set earlier keeps 0 there.
  if (renderContextHandle_ != 0) return;
  const uint64_t address = RegisterNewObject(context, new WindowRenderContextObject(this, nullptr, false), 2);
  // Only the selector is kept; the address is rebuilt by shifting, so handle 5 stands for
  // 0x0000000500000000.
  renderContextHandle_ = SelectorOf(address);
}

void WindowObject::ForgetHandedOutContexts() {
  if (machine_ == nullptr) return;
  MachineLock hold(machine_);
  // The list holds addresses, not pointers, since machine code may have released an object in the
  // meantime. The class, the handed-out mark and the window are all checked because the selector
  // may by now lead to something else.
  for (uint64_t address : handedOut_) {
    auto *object = BSLCast<WindowRenderContextObject>(machine_->GetObject(SelectorOf(address)));
    if (object != nullptr && object->IsHandedOut() && object->GetWindow() == this) object->Forget();
  }
  handedOut_.clear();
  if (auto *own = BSLCast<WindowRenderContextObject>(machine_->GetObject(renderContextHandle_))) {
    // The window's own context object is emptied but keeps its window, because OnPaint fills it
    // again if the window is reopened.
    own->SetWindowContext(nullptr);
  }
}

// Only the kind and the frame are dropped. Z-buffer, physical-mode and stereo settings stay
// recorded, and AfterCreation applies them to the next display or window made with this object.
void WindowObject::ResetRecordsAfterClose() {
  state_.kind = windowStateNone;
  frame_ = ExteriorFrameRecord{};
}

void WindowObject::ReleaseResources(VirtualMachine *machine, ProcessorContext *context) {
  // Closing comes first because it still needs machine_ to detach the render contexts. Each close
  // sets the kind to none, so a display closed here does not also enter the next branch.
  if (state_.kind == windowStateDisplay) CloseDisplay();
  if (state_.kind == windowStateWindow) CloseWindow();
  if (IsOpen()) CloseWindow();
  ForgetHandedOutContexts();
  {
    // MGLWindow was given the addresses of these callers, so they are blanked in place. Callbacks
    // take the same lock: one already running finishes first, and a later one finds no owner and
    // does nothing.
    SystemLockHold hold;
    for (MGLPaintCaller *caller : {&paintCaller_, &directPaintCaller_}) *caller = MGLPaintCaller{};
    for (MGLMouseCaller *caller : {&mouseCaller_, &directMouseCaller_}) *caller = MGLMouseCaller{};
  }
  auto *standard = BSLCast<StandardVM>(machine);
  if (renderContextHandle_ != 0 && standard != nullptr) {
    standard->RemoveObject(uint64_t{renderContextHandle_} << 32, context);
    renderContextHandle_ = 0;
  }
  Object::ReleaseResources(machine, context);
  // Cleared last. From here CallInterface returns 0, which also silences the timer, key, character
  // and command callbacks, whose slots are still filled.
  machine_ = nullptr;
}

void WindowObject::Discard() {
  if (owner_.LetGo()) delete this;
}

// ---- recording window operations

MovenaGL::MGLError WindowObject::CreateDisplay(const wchar_t *caption, int32_t level, uint32_t width, uint32_t height,
                                               int32_t value1, int32_t value2) {
  // Refused with 1 before anything is recorded, so the records go on describing the display or
  // window that is open.
  if (IsOpen()) return 1;
  const MovenaGL::MGLError result = MGLWindow::CreateDisplay(caption, level, width, height, value1, value2);
  if (result != 0) return result;
  caption_.AssignWide(caption);
  state_.kind = windowStateDisplay;
  state_.cooperationLevel = level;
  state_.width = static_cast<int32_t>(width);
  state_.height = static_cast<int32_t>(height);
  state_.displayValue1 = value1;
  state_.displayValue2 = value2;
  // Read back from the window, not from an argument, so flags set before the creation are recorded
  // along with it.
  state_.optionalFlags = GetOptionalFlags();
  AfterCreation(true);
  return 0;
}

MovenaGL::MGLError WindowObject::CreateWindow(const wchar_t *caption, uint32_t width, uint32_t height, uint32_t flags,
                                              MovenaGL::MGLAbstractWindow *parent) {
  if (IsOpen()) return 1;
  const MovenaGL::MGLError result = MGLWindow::CreateWindow(caption, width, height, flags, parent);
  if (result != 0) return result;
  caption_.AssignWide(caption);
  state_.kind = windowStateWindow;
  state_.width = static_cast<int32_t>(width);
  state_.height = static_cast<int32_t>(height);
  state_.windowFlags = static_cast<int32_t>(flags);
  state_.optionalFlags = GetOptionalFlags();
  // Stored as a handle because a pointer would mean nothing in a loaded heap.
  state_.parent = HandleOfObject(parent);
  // A new window starts with layout mode 0. FinishLoading therefore has to apply the saved layout
  // after this call, from a copy taken before it.
  state_.layoutMode = 0;
  AfterCreation(false);
  return 0;
}

// Applies settings made while nothing was open, then installs the callbacks. The callers are
// installed even when their slots are empty: a call with interface 0 does nothing, so SetInterface
// can fill a slot before or after creation without touching the window.
void WindowObject::AfterCreation(bool display) {
  if (display) EnableChangePhysicalMode(state_.physicalMode != 0);
  EnableZBuffer(state_.zBuffer != 0);
  if (display && !stereoMode_.IsEmpty()) {
    // Copied out first, as SetStereoDisplayMode assigns stereoMode_ from the pointer it is given.
    const std::wstring mode = WideOfString(stereoMode_);
    SetStereoDisplayMode(mode.c_str(), stereoValue_);
  }
  SetPaintInterface(&paintCaller_);
  SetOverlayPaintInterface(&directPaintCaller_);
  SetViewMouseInterface(&mouseCaller_);
  SetMouseInterface(&directMouseCaller_);
  SetTimerInterface(this);
  SetKeyInterface(this);
  SetCharInputInterface(this);
  SetCommandInterface(this);
}

MovenaGL::MGLError WindowObject::CloseDisplay() {
  // Done before the base closes, while the contexts that the machine objects wrap have not yet
  // gone with the window.
  ForgetHandedOutContexts();
  const MovenaGL::MGLError result = MGLWindow::CloseDisplay();
  ResetRecordsAfterClose();
  return result;
}

MovenaGL::MGLError WindowObject::CloseWindow() {
  ForgetHandedOutContexts();
  const MovenaGL::MGLError result = MGLWindow::CloseWindow();
  ResetRecordsAfterClose();
  return result;
}

void WindowObject::SetOptionalFlags(uint64_t flags) {
  state_.optionalFlags = flags;
  MGLWindow::SetOptionalFlags(flags);
}

MovenaGL::MGLError WindowObject::ChangeCooperationLevel(int32_t level) {
  const MovenaGL::MGLError result = MGLWindow::ChangeCooperationLevel(level);
  // Recorded only on success, so a saved heap repeats the level in force. ChangeDisplaySize keeps
  // to the same rule.
  if (result == 0) state_.cooperationLevel = level;
  return result;
}

MovenaGL::MGLError WindowObject::ChangeDisplaySize(int32_t width, int32_t height, int32_t value1, int32_t value2) {
  const MovenaGL::MGLError result = MGLWindow::ChangeDisplaySize(width, height, value1, value2);
  if (result == 0) {
    state_.width = width;
    state_.height = height;
    state_.displayValue1 = value1;
    state_.displayValue2 = value2;
  }
  return result;
}

MovenaGL::MGLError WindowObject::EnableChangePhysicalMode(bool enable) {
  // Recorded whatever the window answers, since this may be called before a display exists;
  // AfterCreation then passes the value on. EnableZBuffer works alike.
  state_.physicalMode = enable ? 1 : 0;
  return MGLWindow::EnableChangePhysicalMode(enable);
}

MovenaGL::MGLError WindowObject::EnableZBuffer(bool enable) {
  state_.zBuffer = enable ? 1 : 0;
  return MGLWindow::EnableZBuffer(enable);
}

MovenaGL::MGLError WindowObject::SetStereoDisplayMode(const wchar_t *mode, uint64_t value) {
  if (mode != nullptr) {
    stereoMode_.AssignWide(mode);
  } else {
    stereoMode_.SetNull();
  }
  stereoValue_ = value;
  return MGLWindow::SetStereoDisplayMode(mode, value);
}

MovenaGL::MGLError WindowObject::SetExteriorBackgroundFrame(uint32_t layout, uint32_t colour,
                                                            SSystem::SObject *const *images) {
  frame_.layout = static_cast<int32_t>(layout);
  frame_.colour = static_cast<int32_t>(colour);
  // A non-null array must hold five entries, any of which may be null. A null array records five
  // zeros.
  for (int i = 0; i < 5; ++i) frame_.images[i] = images != nullptr ? HandleOfObject(images[i]) : 0;
  return MGLWindow::SetExteriorBackgroundFrame(layout, colour, images);
}

MovenaGL::MGLError WindowObject::SetWindowLayout(int32_t mode, int32_t x, int32_t y) {
  state_.layoutMode = mode;
  state_.layoutX = x;
  state_.layoutY = y;
  return MGLWindow::SetWindowLayout(mode, x, y);
}

MovenaGL::MGLError WindowObject::SetWindowCaption(const wchar_t *caption) {
  caption_.AssignWide(caption);
  return MGLWindow::SetWindowCaption(caption);
}

// ---- saved state

int32_t WindowObject::SaveObject(SSystem::SFileInterface *stream, VirtualMachine *, ProcessorContext *) {
  // Fixed order that LoadObject must mirror: 64 bytes of state, two texts, the stereo value, 28
  // bytes of frame, then eight 8-byte interface addresses. With both texts empty that makes 64 + 4
  // + 4 + 8 + 28 + 64 = 172 bytes. The first failed write stops the rest and gives 1.
  const bool written = WriteExact(stream, &state_, sizeof state_) && WriteSavedText(stream, caption_) &&
                       WriteSavedText(stream, stereoMode_) && WriteU64(stream, stereoValue_) &&
                       WriteExact(stream, &frame_, sizeof frame_) &&
                       WriteExact(stream, interfaces_, sizeof interfaces_);
  return written ? 0 : 1;
}

int32_t WindowObject::LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine, ProcessorContext *) {
  // Everything is read into locals and copied to the members only after all checks, so a failed
  // load leaves this object as it was.
  WindowStateRecord state{};
  ExteriorFrameRecord frame{};
  SSystem::SString caption, stereoMode;
  uint64_t stereoValue = 0;
  uint64_t interfaces[kInterfaceSlots] = {};
  if (!ReadExact(stream, &state, sizeof state) || !ReadSavedText(stream, caption) ||
      !ReadSavedText(stream, stereoMode) || !ReadU64(stream, stereoValue) || !ReadExact(stream, &frame, sizeof frame) ||
      !ReadExact(stream, interfaces, sizeof interfaces)) {
    return 1;
  }
  if (state.kind > windowStateWindow) return 1;
  // With nothing open the size is not looked at, since a window object that was never opened has 0
  // by 0. Otherwise each side must lie in 1 to 16384: 16384 loads, 16385 fails.
  if (state.kind != windowStateNone &&
      (state.width <= 0 || state.height <= 0 || state.width > kMaxSavedSide || state.height > kMaxSavedSide)) {
    return 1;
  }
  state_ = state;
  frame_ = frame;
  caption_ = caption;
  stereoMode_ = stereoMode;
  stereoValue_ = stereoValue;
  if (machine_ == nullptr) machine_ = BSLCast<StandardVM>(machine);
  // Restored through SetInterface, not by a plain copy, because the paint and mouse callers hold
  // their own copies of the interface and need their owner set.
  for (int slot = 0; slot < kInterfaceSlots; ++slot) SetInterface(static_cast<InterfaceSlot>(slot), interfaces[slot]);
  return 0;
}

int32_t WindowObject::FinishLoading(VirtualMachine *, ProcessorContext *) {
  const uint32_t kind = state_.kind;
  if (kind != windowStateDisplay && kind != windowStateWindow) return 0;
  // Working copies: the calls below write to state_ and frame_ as they go, and CreateWindow for
  // one sets the layout mode to 0.
  const WindowStateRecord recorded = state_;
  const ExteriorFrameRecord frame = frame_;
  const std::wstring caption = WideOfString(caption_);
  const std::wstring stereo = WideOfString(stereoMode_);
  const wchar_t *title = caption.empty() ? nullptr : caption.c_str();
  if (kind == windowStateWindow) {
    // Set before creation so that the flags are in place when the window is made and CreateWindow
    // reads them back.
    SetOptionalFlags(recorded.optionalFlags);
    auto *parent = ObjectOfHandle<MovenaGL::MGLAbstractWindow>(recorded.parent);
    // A record naming this very object as its parent would make the window its own parent, so it
    // is opened without one.
    if (parent == static_cast<MovenaGL::MGLAbstractWindow *>(this)) parent = nullptr;
    CreateWindow(title, static_cast<uint32_t>(recorded.width), static_cast<uint32_t>(recorded.height),
                 static_cast<uint32_t>(recorded.windowFlags), parent);
    SetWindowLayout(recorded.layoutMode, recorded.layoutX, recorded.layoutY);
  } else {
    // Must precede CreateDisplay, whose AfterCreation step passes the recorded mode on to the new
    // display.
    EnableChangePhysicalMode(recorded.physicalMode != 0);
    SetOptionalFlags(recorded.optionalFlags);
    CreateDisplay(title, recorded.cooperationLevel, static_cast<uint32_t>(recorded.width),
                  static_cast<uint32_t>(recorded.height), recorded.displayValue1, recorded.displayValue2);
    SetOptionalFlags(recorded.optionalFlags);
  }
  EnableZBuffer(recorded.zBuffer != 0);
  if (!stereo.empty()) SetStereoDisplayMode(stereo.c_str(), stereoValue_);
  SSystem::SObject *images[5] = {};
  // The handles are resolved only now because the image objects may have been loaded after this
  // one. An image that is missing or of another class becomes null.
  for (int i = 0; i < 5; ++i) images[i] = ObjectOfHandle<MovenaGL::MGLImageObject>(frame.images[i]);
  SetExteriorBackgroundFrame(static_cast<uint32_t>(frame.layout), static_cast<uint32_t>(frame.colour), images);
  return 0;
}

// ---- interfaces

uint64_t WindowObject::SetInterface(InterfaceSlot slot, uint64_t interface) {
  // One hold covers the table and the caller's copy. Callbacks take the same lock, so they never
  // meet a new interface beside an old caller.
  SystemLockHold hold;
  const uint64_t previous = interfaces_[slot];
  interfaces_[slot] = interface;
  const uint64_t renderContext = uint64_t{renderContextHandle_} << 32;
  switch (slot) {
    case slotPaint:
    case slotDirectPaint: {
      MGLPaintCaller &caller = slot == slotPaint ? paintCaller_ : directPaintCaller_;
      caller.owner = this;
      caller.interface = interface;
      caller.renderContext = renderContext;
      break;
    }
    case slotMouse:
    case slotDirectMouse: {
      MGLMouseCaller &caller = slot == slotMouse ? mouseCaller_ : directMouseCaller_;
      caller.owner = this;
      caller.interface = interface;
      break;
    }
    // The timer, key, character and command callbacks read interfaces_ at each event and have no
    // copy to refresh.
    default:
      break;
  }
  return previous;
}

uint64_t WindowObject::CallInterface(uint64_t interface, int32_t number, std::initializer_list<uint64_t> values) {
  StandardVM *machine = machine_;
  if (interface == 0 || machine == nullptr) return 0;
  // The interface and this window take the first two of eight places, leaving room for six values;
  // further ones are dropped. The wheel event, the longest here, sends four and so fills six
  // places.
  uint64_t arguments[8] = {interface, GetAddress()};
  uint32_t count = 2;
  for (uint64_t value : values) {
    if (count == 8) break;
    arguments[count++] = value;
  }
  // The called function may delete this object, so no member is read after it returns.
  return machine->CallVirtualFunction(interface, number, arguments, count);
}

void WindowObject::MGLPaintCaller::OnPaint(MovenaGL::MGLAbstractWindow *, void *context) {
  SystemLockHold hold;
  if (owner == nullptr || interface == 0 || owner->machine_ == nullptr) return;
  // The machine lock is taken inside the system lock here; code that needs both must keep that
  // order. The window's own context object is pointed at this paint's context before function 0
  // runs, because machine code receives only that object's address.
  if (auto *own = owner->ObjectOfHandle<WindowRenderContextObject>(static_cast<uint32_t>(renderContext >> 32))) {
    own->SetWindowContext(context);
  }
  owner->CallInterface(interface, 0, {renderContext});
}

void WindowObject::MGLPaintCaller::OnPrepareFrame(MovenaGL::MGLAbstractWindow *) {
  SystemLockHold hold;
  if (owner != nullptr) owner->CallInterface(interface, 1, {});
}

bool WindowObject::MGLMouseCaller::OnMouseMove(MovenaGL::MGLAbstractWindow *, int32_t x, int32_t y, uint32_t flags) {
  SystemLockHold hold;
  return owner != nullptr && owner->CallInterface(interface, 0, {SignedValue(x), SignedValue(y), flags}) != 0;
}

bool WindowObject::MGLMouseCaller::OnMouseLeave(MovenaGL::MGLAbstractWindow *, uint32_t flags) {
  SystemLockHold hold;
  // The function's result is ignored: a leave event is reported as unhandled whatever machine code
  // returns.
  if (owner != nullptr) owner->CallInterface(interface, 1, {flags});
  return false;
}

bool WindowObject::MGLMouseCaller::OnMouseWheel(MovenaGL::MGLAbstractWindow *, int32_t delta, int32_t x, int32_t y,
                                                uint32_t flags) {
  SystemLockHold hold;
  return owner != nullptr &&
         owner->CallInterface(interface, 2, {SignedValue(delta), SignedValue(x), SignedValue(y), flags}) != 0;
}

bool WindowObject::MGLMouseCaller::OnButtonDown(MovenaGL::MGLAbstractWindow *, int32_t x, int32_t y, uint32_t flags) {
  SystemLockHold hold;
  return owner != nullptr && owner->CallInterface(interface, 3, {SignedValue(x), SignedValue(y), flags}) != 0;
}

bool WindowObject::MGLMouseCaller::OnButtonUp(MovenaGL::MGLAbstractWindow *, int32_t x, int32_t y, uint32_t flags) {
  SystemLockHold hold;
  return owner != nullptr && owner->CallInterface(interface, 4, {SignedValue(x), SignedValue(y), flags}) != 0;
}

bool WindowObject::MGLMouseCaller::OnButtonDblClk(MovenaGL::MGLAbstractWindow *, int32_t x, int32_t y,
                                                  uint32_t flags) {
  SystemLockHold hold;
  return owner != nullptr && owner->CallInterface(interface, 5, {SignedValue(x), SignedValue(y), flags}) != 0;
}

void WindowObject::MGLProcedureCaller::Forward(int32_t number) {
  StandardVM *machine = machine_;
  SystemLockHold hold;
  if (procedure_ == 0 || machine == nullptr) return;
  // Unlike CallInterface, this passes the procedure alone, without a window address, as the window
  // object may already be gone.
  const uint64_t arguments[1] = {procedure_};
  machine->CallVirtualFunction(procedure_, number, arguments, 1);
}

void WindowObject::MGLProcedureCaller::Execute() { Forward(0); }
void WindowObject::MGLProcedureCaller::OnBegin() { Forward(1); }
void WindowObject::MGLProcedureCaller::OnEnd() {
  Forward(2);
  // The caller must therefore come from new, and whoever queued it must not touch it once OnEnd
  // has run.
  delete this;
}

void WindowObject::OnTimer(MovenaGL::MGLAbstractWindow *, uint64_t id) {
  SystemLockHold hold;
  CallInterface(interfaces_[slotTimer], 0, {id});
}

bool WindowObject::OnKeyDown(MovenaGL::MGLAbstractWindow *, uint32_t key, uint32_t flags) {
  SystemLockHold hold;
  return CallInterface(interfaces_[slotKey], 0, {key, flags}) != 0;
}

bool WindowObject::OnKeyUp(MovenaGL::MGLAbstractWindow *, uint32_t key, uint32_t flags) {
  SystemLockHold hold;
  return CallInterface(interfaces_[slotKey], 1, {key, flags}) != 0;
}

void WindowObject::OnSetFocus(MovenaGL::MGLAbstractWindow *) {
  SystemLockHold hold;
  CallInterface(interfaces_[slotKey], 2, {});
}

void WindowObject::OnKillFocus(MovenaGL::MGLAbstractWindow *) {
  SystemLockHold hold;
  CallInterface(interfaces_[slotKey], 3, {});
}

bool WindowObject::OnChar(MovenaGL::MGLAbstractWindow *, uint32_t unit) {
  SystemLockHold hold;
  return CallInterface(interfaces_[slotCharInput], 0, {unit}) != 0;
}

// Function 2 of the character-input interface. OnChar uses 0, OnStartComposition 1 and
// OnCompositionString 3; the machine side is bound to these numbers.
bool WindowObject::OnEndComposition(MovenaGL::MGLAbstractWindow *) {
  SystemLockHold hold;
  return CallInterface(interfaces_[slotCharInput], 2, {}) != 0;
}

namespace {

// The machine's call thread with data pushed on its stack for one call; the pushes are taken
// back and the thread given back when the scope ends.
class PushedCall {
 public:
  // Keeps its own machine pointer, so the stack can still be unwound when the window object is
  // deleted during the call.
  explicit PushedCall(StandardVM *machine) : machine_(machine), thread_(machine->LockCallThread()) {}
  ~PushedCall() {
    // Takes back the total of all pushes before the thread is given up. Addresses returned by the
    // push methods end here, so the scope must enclose the call that uses them.
    if (thread_ != nullptr) thread_->ReleaseStackWords(static_cast<int64_t>(words_));
    machine_->UnlockCallThread(thread_);
  }
  PushedCall(const PushedCall &) = delete;
  PushedCall &operator=(const PushedCall &) = delete;

  // The machine address of the pushed bytes, or 0 when the push failed (reported).
  uint64_t PushText(const std::wstring &text) {
    if (thread_ == nullptr) return 0;
    uint64_t words = 0;
    const wchar_t *failure = thread_->PushStringArgument(words, text.c_str(), static_cast<int64_t>(text.size()));
    return Pushed(failure, words, (text.size() + 1) * 2);
  }
  uint64_t PushData(const void *data, uint64_t length) {
    if (thread_ == nullptr) return 0;
    uint64_t words = 0;
    // Pushed first: `words` is read only once the push has set it.
    const wchar_t *failure = thread_->PushBytes(words, data, length);
    return Pushed(failure, words, length);
  }
  ThreadObject *Thread() const { return thread_; }

 private:
  uint64_t Pushed(const wchar_t *failure, uint64_t words, uint64_t length) {
    if (failure != nullptr) {
      // A failed reservation leaves the stack pointer lowered.
      words_ += (length + 7) / 8;
      machine_->ReportUnhandledException(thread_, failure);
      return 0;
    }
    words_ += words;
    // The stack pointer is the address of the newest push. It has to be taken at once, as the next
    // push moves it.
    return thread_->registers[BVSMovena2Processor::Register::kSp];
  }

  StandardVM *machine_;
  ThreadObject *thread_;
  uint64_t words_ = 0;
};

}  // namespace

bool WindowObject::OnCommand(MovenaGL::MGLAbstractWindow *, const char16_t *command, uint64_t parameter,
                             uint64_t further) {
  SystemLockHold hold;
  const uint64_t interface = interfaces_[slotCommand];
  if (interface == 0 || machine_ == nullptr) return false;
  std::wstring text;
  // Units are widened one by one, so a surrogate pair stays two units. A null command is still
  // sent, as an empty text.
  for (const char16_t *unit = command; unit != nullptr && *unit != 0; ++unit) text.push_back(*unit);
  PushedCall call(machine_);
  const uint64_t address = call.PushText(text);
  if (address == 0) return false;
  return CallInterface(interface, 0, {address, parameter, further}) != 0;
}

bool WindowObject::OnStartComposition(MovenaGL::MGLAbstractWindow *, void *record) {
  SystemLockHold hold;
  const uint64_t interface = interfaces_[slotCharInput];
  if (interface == 0 || machine_ == nullptr) return false;
  uint8_t pushed[176] = {};
  // Only the first 40 bytes go to machine code. The face pointer that follows them in the window's
  // record is a native one, so the machine sees zeros there.
  if (record != nullptr) std::memcpy(pushed, record, 40);
  PushedCall call(machine_);
  const uint64_t address = call.PushData(pushed, sizeof pushed);
  if (address == 0) return false;
  // The script may delete this object inside the call: the guard tells, and the face then
  // lives where a gone window's would.
  CallGuard guard(this);
  const bool handled = CallInterface(interface, 1, {address}) != 0;
  if (record != nullptr) {
    // Translated again after the call instead of reusing an earlier pointer. If the address no
    // longer translates, the window's record stays untouched.
    if (const uint8_t *back = CheckPointer(call.Thread(), address, sizeof pushed)) {
      std::memcpy(record, back, 40);
      uint64_t pointer = 0;
      std::memcpy(&pointer, back + 40, 8);
      // The pointer is mostly into the pushed record itself, which goes with the call: the
      // window gets a copy of the text there, kept until the next start.
      const wchar_t *face = nullptr;
      if (pointer != 0 && CheckPointer(call.Thread(), pointer, 1) != nullptr) {
        // Has to live on after the return because the record points into it. It belongs to the
        // thread, so the next orphaned face on the same thread replaces it.
        thread_local std::wstring orphanedFace;
        std::wstring &kept = guard.Gone() ? orphanedFace : compositionFace_;
        kept = WideTextAt(call.Thread(), pointer);
        face = kept.c_str();
      }
      // Written even when no text was found, so the window's record then holds a null face and not
      // its earlier pointer.
      std::memcpy(static_cast<uint8_t *>(record) + 40, &face, sizeof face);
    }
  }
  return handled;
}

bool WindowObject::OnCompositionString(MovenaGL::MGLAbstractWindow *, const wchar_t *text) {
  SystemLockHold hold;
  const uint64_t interface = interfaces_[slotCharInput];
  if (interface == 0 || machine_ == nullptr) return false;
  PushedCall call(machine_);
  const uint64_t textAddress = call.PushText(text != nullptr ? std::wstring(text) : std::wstring());
  if (textAddress == 0) return false;
  // The text is pushed first because this record holds its machine address. Both pushes stay on
  // the stack until the call has returned.
  const uint64_t record[3] = {0, textAddress, 0};
  const uint64_t address = call.PushData(record, sizeof record);
  if (address == 0) return false;
  return CallInterface(interface, 3, {address}) != 0;
}

}  // namespace BVSMovena2
