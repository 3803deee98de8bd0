// The window side of the virtual input device: the input filter a window's tree mouse and key
// interfaces call, and the polling timer on the window's timer list.
#include <cstring>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/input/mglx_virtual_input.h"

namespace MovenaGL {

namespace {

// A timer made this way has no device, so its first OnTimer call reports it as finished.
BSLObject *CreateVirtualInputPollingTimer() { return new MGLVirtualInput::PollingTimer(); }

const MGLClassRegistration kVirtualInputPollingTimerRegistration(MGLVirtualInput::PollingTimer::kClassRecord);

constexpr wchar_t kVirtualInputPollCommand[] = L"ID_WINDOW_POLL_JOY_STICK";

bool VirtualInputIsPollCommand(const wchar_t *text) {
  // The null test must come first, as wcscmp needs a valid string.
  return text != nullptr && std::wcscmp(text, kVirtualInputPollCommand) == 0;
}

// The device number stays 0 and the text empty. Both take part in the event comparison, so a map
// entry must have the same values to match.
MGLVirtualInput::InputEvent VirtualInputMouseEvent(int64_t code) {
  MGLVirtualInput::InputEvent e;
  e.typeDevice = MGLVirtualInput::deviceMouse;
  e.codeKey = code;
  return e;
}

MGLVirtualInput::InputEvent VirtualInputKeyEvent(uint32_t key, uint64_t flags) {
  MGLVirtualInput::InputEvent e;
  e.typeDevice = MGLVirtualInput::deviceKeyboard;
  // The key sits in the low 16 bits and the context bits of flags in bits 16 to 23, matching
  // kCodeMask and kContextMask. Key 0x41 with flags 0x120001 gives 0x120041.
  e.codeKey = static_cast<int64_t>((flags & 0xFF0000u) | (key & 0xFFFFu));
  return e;
}

}  // namespace

BSL_IMPLEMENT_RUNTIME_CLASS(MGLVirtualInput::InputFilter, "MovenaGL::MGLVirtualInput::InputFilter",
                            MGLSpriteMouseListener, MGLSpriteKeyListener)
BSL_IMPLEMENT_CREATABLE_CLASS(MGLVirtualInput::PollingTimer, "MovenaGL::MGLVirtualInput::PollingTimer",
                              CreateVirtualInputPollingTimer, MGLSpriteTimer)

bool MGLVirtualInput::InputFilter::Apply(const InputEvent &e, bool press) {
  // Filled under the lock and used after it, because found points into the prefilter, which
  // another thread may change once the lock is released. After the unlock, found is only compared
  // with null.
  InputEvent m;
  {
    device_->LockAt(kLockSource, __LINE__, -1);
    const InputEvent *found = LookUpMap(prefilter_, e);
    if (found != nullptr) m = *found;
    device_->Unlock();
    if (found == nullptr) return false;
  }
  // Results for other device types are dropped here. A joystick result still passes through the
  // device's input map.
  if (m.typeDevice == deviceJoyStick) {
    if (press) {
      device_->PressInputEvent(m);
    } else {
      device_->ReleaseInputEvent(m);
    }
  }
  return false;
}

bool MGLVirtualInput::InputFilter::OnMouseWheel(MGLSprite *sprite, int32_t delta, uint64_t flags, double x, double y) {
  (void)sprite, (void)flags, (void)x, (void)y;
  // Only the sign of delta counts, so one call makes one press whatever the distance.
  if (delta == 0) return false;
  const InputEvent e = VirtualInputMouseEvent(delta < 0 ? 38 : 40);
  device_->PressInputEvent(e);
  // A wheel has no held state, so the release follows at once; a joystick button mapped to it in
  // the input map is counted but not left down.
  device_->ReleaseInputEvent(e);
  return false;
}

bool MGLVirtualInput::InputFilter::OnLButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y) {
  (void)sprite, (void)flags, (void)x, (void)y;
  const InputEvent e = VirtualInputMouseEvent(1);
  // The filtered event goes first. If the prefilter turns the button into a joystick event, that
  // event is queued ahead of the mouse event, which is sent in any case.
  Apply(e, true);
  device_->PressInputEvent(e);
  return false;
}

bool MGLVirtualInput::InputFilter::OnLButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y) {
  (void)sprite, (void)flags, (void)x, (void)y;
  const InputEvent e = VirtualInputMouseEvent(1);
  // Must build the same event as the button-down handler, or the lookup would not find the
  // joystick button to let go.
  Apply(e, false);
  device_->ReleaseInputEvent(e);
  return false;
}

bool MGLVirtualInput::InputFilter::OnRButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y) {
  (void)sprite, (void)flags, (void)x, (void)y;
  const InputEvent e = VirtualInputMouseEvent(2);
  Apply(e, true);
  device_->PressInputEvent(e);
  return false;
}

bool MGLVirtualInput::InputFilter::OnRButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y) {
  (void)sprite, (void)flags, (void)x, (void)y;
  const InputEvent e = VirtualInputMouseEvent(2);
  Apply(e, false);
  // Returns the raw button as well, since the input map may have turned it into a joystick button
  // on the way down.
  device_->ReleaseInputEvent(e);
  return false;
}

bool MGLVirtualInput::InputFilter::OnKeyDown(MGLSprite *sprite, uint32_t key, uint64_t flags) {
  (void)sprite;
  const InputEvent e = VirtualInputKeyEvent(key, flags);
  // The event carries the context bits, so the prefilter can tell a key with them from the plain
  // key and falls back to the plain entry.
  Apply(e, true);
  device_->PressInputEvent(e);
  return false;
}

bool MGLVirtualInput::InputFilter::OnKeyUp(MGLSprite *sprite, uint32_t key, uint64_t flags) {
  (void)sprite;
  const InputEvent e = VirtualInputKeyEvent(key, flags);
  // The flags at release may differ from those at the press, and they select the prefilter entry
  // looked up here.
  Apply(e, false);
  device_->ReleaseInputEvent(e);
  return false;
}

bool MGLVirtualInput::InputFilter::OnCommand(MGLSprite *sprite, const wchar_t *command, int64_t param, int64_t code,
                                             int32_t priority, bool overwritable) {
  (void)sprite;
  InputEvent e;
  e.typeDevice = deviceCommand;
  e.strCommand = WideToUTF16(command);
  // A command has no release of its own: its filtered result is let go at once, so a
  // joystick button it stands for is not left held.
  Apply(e, true);
  Apply(e, false);
  // The poll command acts at once and is not queued. Other commands go straight to the command
  // queue with their own priority, without passing through the input map.
  if (VirtualInputIsPollCommand(command)) {
    device_->PollJoyStick();
  } else {
    device_->AddCommand(command, param, code, priority, overwritable);
  }
  return true;
}

bool MGLVirtualInput::PollingTimer::OnTimer(MGLSprite *sprite, uint32_t elapsed) {
  (void)sprite, (void)elapsed;
  MGLVirtualInput *device = device_.Get();
  // True ends the timer and false keeps it running.
  if (device == nullptr) return true;
  device->PollJoyStick();
  return false;
}

void MGLVirtualInput::AttachPostListenerToWindow(MGLSprite *window) {
  if (window == nullptr) return;
  // A copy of the hooks, so they run without the hooks mutex held.
  const MGLVirtualInputWindowHooks hooks = mglxGetVirtualInputWindowHooks();
  // The hooks re-point the window's references, which take the reference lock themselves.
  if (hooks.setTreeMouseListener != nullptr) hooks.setTreeMouseListener(window, filter_.GetMouseFace());
  if (hooks.setTreeKeyListener != nullptr) hooks.setTreeKeyListener(window, filter_.GetKeyFace());
  auto *timer = new PollingTimer(this);
  // Kept so that DetachPostListenerToWindow can name this timer to the window.
  pollingTimer_ = timer;
  window->AddTimerObject(timer);
}

void MGLVirtualInput::DetachPostListenerToWindow(MGLSprite *window) {
  if (window == nullptr) return;
  const MGLVirtualInputWindowHooks hooks = mglxGetVirtualInputWindowHooks();
  // The listeners are detached even when no timer was ever attached.
  if (hooks.setTreeMouseListener != nullptr) hooks.setTreeMouseListener(window, nullptr);
  if (hooks.setTreeKeyListener != nullptr) hooks.setTreeKeyListener(window, nullptr);
  PollingTimer *timer = pollingTimer_.Get();
  if (timer == nullptr) return;
  // Held around the removal from the window's timer list; this is the window's lock call, not the
  // device's.
  window->LockAt(MGLSprite::kLockSource, __LINE__, -1);
  window->RemoveTimer(timer);
  window->Unlock();
  // A second detach then finds no timer and stops after clearing the listeners.
  pollingTimer_ = nullptr;
}

}  // namespace MovenaGL
