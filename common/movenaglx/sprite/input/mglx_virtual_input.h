// The virtual input device: turns the raw input of a window (keys, mouse buttons, the wheel,
// commands) into device-neutral input events, remaps them through two event maps (the
// prefilter held by its window filter, and the input map applied on press and release), keeps
// the state of ten virtual joysticks and queues events and commands for the game to poll.
// Every device shares the process-wide system lock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "common/movenagl/object/mgl_object.h"
#include "common/movenaglx/sprite/core/mglx_sprite_drawer.h"
#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"
#include "system/object/s_smart_reference.h"
#include "system/string/s_string.h"

namespace SSystem {
class SFileInterface;
class SXMLDocument;
}  // namespace SSystem

namespace MovenaGL {

class MGLSprite;
class MGLVirtualInput;

// How a device reaches the window sprite's tree mouse and key interfaces: the window layer
// installs these at start-up. Without them attaching installs no listener (the polling timer
// is still added).
struct MGLVirtualInputWindowHooks {
  // Points the listener reference of the window's tree mouse interface at listener (null
  // detaches whatever it held).
  void (*setTreeMouseListener)(MGLSprite *window, MGLObject *listener) = nullptr;
  // The same for the tree key interface.
  void (*setTreeKeyListener)(MGLSprite *window, MGLObject *listener) = nullptr;
};

void mglxSetVirtualInputWindowHooks(const MGLVirtualInputWindowHooks &hooks);
MGLVirtualInputWindowHooks mglxGetVirtualInputWindowHooks();

class MGLVirtualInput : public MGLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLVirtualInput)

 public:
  enum DeviceType : int32_t {
    deviceKeyboard = 0,
    deviceMouse = 1,
    deviceJoyStick = 2,
    deviceCommand = 3,
    deviceSignal = 4,
  };
  enum CommandPriority : int32_t {
    commandLow = -5,
    commandNormal = 0,
    commandHigh = 5,
  };
  static constexpr uint32_t kJoyStickCount = 10;
  static constexpr uint32_t kJoyKeyCount = 36;
  static constexpr int64_t kContextMask = 0xFF0000;
  static constexpr int64_t kCodeMask = 0xFFFF;
  // Further steps a lookup follows a chain of entries.
  static constexpr uint32_t kMaxChainSteps = 256;
  static constexpr uint64_t kDefaultQueueLimit = 16;

  struct InputEvent {
    int32_t typeDevice = 0;
    int64_t numDevice = 0;
    int64_t codeKey = 0;
    SSystem::SString strCommand;
  };

  struct EventMapEntry {
    InputEvent input;
    InputEvent output;
  };

  // Entries sorted by their inputs in event order, inputs unique.
  using EventMap = std::vector<EventMapEntry>;

  struct Command {
    SSystem::SString strFullID;
    SSystem::SString strID;
    int64_t nParam = 0;
    int64_t nCode = 0;
    int32_t nPriority = 0;
    bool fOverwritable = false;
  };

  struct JoyStickState {
    float position[4];
    uint64_t buttons;
    uint64_t reserved[4];
  };
  static_assert(sizeof(JoyStickState) == 56, "the joystick state is handed to scripts as 56 bytes");

  // The face a window calls: a mouse listener (primary) and a key listener.
  class InputFilter : public MGLSpriteMouseListener, public MGLSpriteKeyListener {
    BSL_DECLARE_RUNTIME_CLASS(InputFilter)

   public:
    explicit InputFilter(MGLVirtualInput *device) : device_(device) {}
    InputFilter(const InputFilter &) = delete;
    InputFilter &operator=(const InputFilter &) = delete;

    bool OnMouseWheel(MGLSprite *sprite, int32_t delta, uint64_t flags, double x, double y) override;
    bool OnLButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y) override;
    bool OnLButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y) override;
    bool OnRButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y) override;
    bool OnRButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y) override;
    bool OnKeyDown(MGLSprite *sprite, uint32_t key, uint64_t flags) override;
    bool OnKeyUp(MGLSprite *sprite, uint32_t key, uint64_t flags) override;
    bool OnCommand(MGLSprite *sprite, const wchar_t *command, int64_t param, int64_t code, int32_t priority,
                   bool overwritable) override;

    // Looks e up in the prefilter; a joystick result is pressed or released on the device.
    // Always false.
    bool Apply(const InputEvent &e, bool press);

    MGLSpriteMouseListener *GetMouseFace() { return this; }
    MGLSpriteKeyListener *GetKeyFace() { return this; }
    EventMap &GetPrefilterMap() { return prefilter_; }

   private:
    MGLVirtualInput *device_;
    EventMap prefilter_;
  };

  // Ticks the device's joystick polling from the window's timer list; finished once the device
  // is gone.
  class PollingTimer : public MGLSpriteTimer {
    BSL_DECLARE_RUNTIME_CLASS(PollingTimer)

   public:
    PollingTimer() = default;
    explicit PollingTimer(MGLVirtualInput *device) : device_(device) {}
    bool OnTimer(MGLSprite *sprite, uint32_t elapsed) override;
    MGLVirtualInput *GetDevice() const { return device_.Get(); }

   private:
    SSystem::SSmartReference<MGLVirtualInput> device_;
  };

  MGLVirtualInput();
  MGLVirtualInput(const MGLVirtualInput &) = delete;
  MGLVirtualInput &operator=(const MGLVirtualInput &) = delete;
  ~MGLVirtualInput() override;

  // Input events.
  void PressInputEvent(const InputEvent &ev);
  void ReleaseInputEvent(const InputEvent &ev);
  // 0 with the oldest queued event in out; 1 (out untouched) when the queue is empty.
  int32_t GetInputEvent(InputEvent &out);
  void FlushInputQueue();
  // 0 is ignored.
  void SetInputQueueLimit(uint64_t limit);
  uint64_t GetInputQueueLimit() const { return queueLimit_; }
  uint64_t GetInputQueueCount() const { return inputQueue_.size(); }

  // Commands.
  void AddCommand(const wchar_t *text, int64_t param, int64_t code, int32_t priority, bool overwritable);
  int32_t GetCommand(Command &out);
  void FlushCommandQueue();
  void RemoveCommands(uint64_t first, uint64_t count);
  uint64_t GetCommandCount() const { return commandCount_; }

  // Maps.
  void AddFilter(const InputEvent &in, const InputEvent &out);
  void AddInputMap(const InputEvent &in, const InputEvent &out);
  void RemoveFilter(const InputEvent &in);
  void RemoveInputMap(const InputEvent &in);
  void RemoveAllFilter();
  void RemoveAllInputMap();
  static void RemoveMapEntries(EventMap &map, uint64_t first, uint64_t count);
  // The mapped output (call under the lock and copy it before unlocking), or null.
  const InputEvent *GetFilterAs(const InputEvent &in);
  const InputEvent *GetInputMapAs(const InputEvent &in);
  EventMap &GetPrefilterMap() { return filter_.GetPrefilterMap(); }
  EventMap &GetInputMap() { return inputMap_; }

  // Key-assign documents: the path opens through the process's confined open chain. 0 on
  // success; 1 when the document cannot be read (map unchanged) or has no "filter" root.
  int32_t LoadPrefilter(const wchar_t *path);
  int32_t ReadPrefilter(SSystem::SFileInterface *stream);
  int32_t LoadPostfilter(const wchar_t *path);
  int32_t ReadPostfilter(SSystem::SFileInterface *stream);
  // Adds a document's mappings to map without emptying it; 1 when a document node has no
  // "filter" element.
  static int32_t ReadKeyAssign(EventMap &map, const SSystem::SXMLDocument *node);
  // Reads an "input" or "output" element into event; 0 on success, 1 on failure.
  static int32_t ParseKeyAssignEvent(InputEvent &event, const SSystem::SXMLDocument *element);

  // Joysticks.
  virtual int32_t PollJoyStick();
  virtual bool GetAnalogJoyPosition(float out[4], uint32_t joystick);
  virtual bool GetJoyStickState(JoyStickState &out, uint32_t joystick);
  virtual bool IsJoyButtonPushing(uint32_t key, uint32_t joystick);
  uint32_t GetJoyButtonPushed(uint32_t key, uint32_t joystick);
  void ResetJoyButtonPushed(uint32_t key, uint32_t joystick);
  void ResetAllJoyButtonPushed();
  void SetSoftwareAnalogPosition(const float pos[4], uint32_t joystick);
  uint32_t GetJoyStickDeviceMask() const { return deviceMask_; }
  uint64_t GetBehaviorFlags() const { return behaviorFlags_; }
  void SetBehaviorFlags(uint64_t flags) { behaviorFlags_ = flags; }

  // The lock (the process-wide system lock, recursive per thread).
  virtual int32_t Lock(int64_t timeout);
  virtual int32_t LockAt(const char *sourceFile, int32_t line, int64_t timeout);
  virtual int32_t Unlock();
  virtual int32_t ReleaseAllLocks();
  virtual int32_t RestoreLocks(int32_t count);
  virtual int32_t GetLockCount();

  // Window attachment: the filter becomes the listener of the window's tree mouse and key
  // interfaces, and the window gets a polling timer.
  void AttachPostListenerToWindow(MGLSprite *window);
  void DetachPostListenerToWindow(MGLSprite *window);
  InputFilter &GetInputFilter() { return filter_; }
  PollingTimer *GetPollingTimer() const { return pollingTimer_.Get(); }

  // Event order: type, number, code (all signed), then the text unit by unit.
  static int32_t CompareEvents(const InputEvent &a, const InputEvent &b);
  static bool EventsEqual(const InputEvent &a, const InputEvent &b) { return CompareEvents(a, b) == 0; }
  // Map insertion (replaces the output of an equal input) and lookup (exact, then without
  // context bits, then the chain).
  static void SetMapEntry(EventMap &map, const InputEvent &in, const InputEvent &out);
  static const InputEvent *LookUpMap(const EventMap &map, const InputEvent &e);
  // Wide (4-byte) text to UTF-16, characters from 0x10000 as surrogate pairs; null gives empty.
  static SSystem::SString WideToUTF16(const wchar_t *text);

  static constexpr const char *kLockSource = "common/movenaglx/sprite/mglx_virtual_input";

 private:
  int32_t LoadKeyAssignInto(EventMap &map, SSystem::SXMLDocument &document);

  InputFilter filter_;
  EventMap inputMap_;
  bool statePresent_[kJoyStickCount] = {};
  JoyStickState states_[kJoyStickCount] = {};
  uint32_t deviceMask_ = 0;
  SSystem::SSmartReference<PollingTimer> pollingTimer_;
  uint64_t behaviorFlags_ = 0;
  uint32_t buttonCounters_[kJoyStickCount][kJoyKeyCount] = {};
  // Deques: the game drains from the front, a command at a time, under the system lock.
  std::deque<InputEvent> inputQueue_;
  uint64_t queueLimit_ = kDefaultQueueLimit;
  // Commands by priority, highest first; first in, first out within one priority.
  std::map<int32_t, std::deque<Command>, std::greater<int32_t>> commandQueue_;
  uint64_t commandCount_ = 0;
  uint64_t overwritableCount_ = 0;  // queued commands that a later one may overwrite
};

}  // namespace MovenaGL
