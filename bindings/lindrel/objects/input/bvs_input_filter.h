// The script's "InputFilter": attached to a script window, it sees the window's key, mouse
// button and wheel events ahead of or behind the window's own listeners, translates each
// through its key assignments (followed up to 17 steps), queues translated presses for
// "GetInputEvent", drives six virtual joysticks of 36 buttons, posts command and signal
// outputs to the window's command queue, and tells the window whether an event is consumed.
// Its assignments and settings form an XML filter document (input_filter_document.h).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "base/bsl_sync_object.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"

class BVSInputFilter;
class EDescription;

// What the filter needs of the window it is attached to; the script window implements it.
class InputFilterWindow {
 public:
  virtual ~InputFilterWindow();
  // Makes the filter the window's one filter (mode 0 ahead of the listeners, 1 behind them),
  // detaching any other filter (its DetachedByWindow runs); null detaches.
  virtual void AttachInputFilter(BVSInputFilter *filter, int32_t mode) = 0;
  // Under the window's filter lock: forgets the filter when it is the window's one.
  virtual void ForgetInputFilter(BVSInputFilter *filter) = 0;
  virtual void QueueCommand(const wchar_t *command, int32_t priority, bool replace) = 0;
  // Moves the logical cursor through the window's mouse proxy; false without a display.
  virtual bool MoveLogicalCursor(double x, double y) = 0;
  // The script object of the window (kept by the filter's saved reference).
  virtual BVSObject *GetWindowObject() = 0;
};
// The window part of a script object ("Window"), or null; installed by the script windows.
using InputFilterWindowResolver = InputFilterWindow *(*)(BVSObject *object);

class BVSInputFilter : public BVSObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSInputFilter)

 public:
  enum Device : int32_t { kKeyboard = 0, kMouse = 1, kJoystick = 2, kCommand = 3, kSignal = 4 };
  static constexpr int32_t kJoysticks = 6;
  static constexpr int32_t kJoyButtons = 36;
  static constexpr uint32_t kTransparent = 0x100;
  static constexpr uint32_t kContextKey = 0x200;
  static constexpr int32_t kMaxQueueLimit = 0x100000;
  static constexpr int32_t kMaxTranslations = 17;
  static constexpr int32_t kMemberCount = 18;

  struct KeyEvent {
    int32_t device = -1;
    int32_t deviceNumber = 0;
    int32_t key = 0;
    int32_t commandPriority = 0;
    std::wstring command;

    bool IsValid() const;
    // Ordered by device, number, key, then command; the priority takes no part.
    bool operator<(const KeyEvent &other) const;
  };
  using KeyMap = std::map<KeyEvent, KeyEvent>;

  static void InstallWindowResolver(InputFilterWindowResolver resolver);
  static InputFilterWindowResolver GetWindowResolver();

  BVSInputFilter();
  ~BVSInputFilter() override;

  static int32_t FindMember(const wchar_t *name);

  // ---- entry points of the window (called with the window's filter lock held) ----
  bool OnKeyEvent(uint32_t keyCode, uint64_t keyState, bool pushed);
  bool OnMouseButton(int32_t key, bool pushed, double x, double y);
  bool OnMouseWheel(int32_t amount, double x, double y);
  void ResetPushingState();
  void UpdateCursorPosition(double x, double y);
  // The window attached another filter or went away: forget it without calling back.
  void DetachedByWindow();

  // ---- operations ----
  bool TranslateEvent(const KeyEvent &event, bool pushed);
  void Open(InputFilterWindow *window, bool behind);
  void Close();
  // 0 an event was taken, 2 the context stopped, 4 time-out, 1 failure.
  int32_t WaitInputEvent(KeyEvent &out, int32_t timeoutMs, BVSContextServices *context);
  int32_t SetQueueLimit(int64_t limit);
  int32_t SetKeyAssign(const KeyEvent &input, const KeyEvent &output);
  // (x, y, z) of a joystick: 0, or 1 for a joystick outside the count.
  int32_t GetStickPosition(int32_t joystick, double position[3]);

  // ---- the document's settings (input_filter_document.cpp) ----
  // The whole document into the filter, all or nothing: 0, -1 or 3.
  int32_t ApplyDescription(EDescription &root);
  void WriteDescription(EDescription &root);
  int32_t LoadFilterFile(const wchar_t *path, BVSContextServices *context);

  // State, for members and tests.
  uint32_t GetFilterFlags();
  int32_t GetJoystickCount();
  double GetJoystickThreshold();
  uint32_t GetButtonWord(int32_t joystick, int32_t key);
  KeyMap GetKeyMap();
  size_t GetQueuedCount();
  uint32_t GetOpenMode();
  InputFilterWindow *GetWindow();

  // ---- BVSObject ----
  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *UnaryOperation(BVSContextServices *context, uint32_t code) override;
  const char *BinaryOperation(BVSContextServices *context, uint32_t code, BVSObject *operand) override;
  const char *Compare(BVSContextServices *context, int32_t *truth, uint32_t code, BVSObject *operand) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  void LinkChildren() override;
  void NotifyReferences(BVSContextServices *context) override;
  const char *ResolveLoadedReferences(BVSContextServices *context) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  void Recycle(BVSContextServices *context) override;

 private:
  friend class InputFilterDocument;
  // The settings a document carries, swapped in whole.
  void AdoptDocument(KeyMap &keys, uint32_t flags, int32_t joystickCount, double threshold);

  std::recursive_mutex mutex_;
  KeyMap keyAssign_;
  std::deque<KeyEvent> eventQueue_;
  uint32_t joyButtons_[kJoysticks][kJoyButtons] = {};
  double stickState_[kJoysticks][3] = {};
  bool capsKeyHeld_ = false;
  uint64_t modifierState_ = 0;
  uint32_t capturedJoysticks_ = 0;
  uint32_t filterFlags_ = 0;
  uint32_t openMode_ = 0;
  int32_t joystickCount_ = kJoysticks;
  int32_t queueLimit_ = 0;
  double joystickThreshold_ = 0.01;
  double cursorX_ = -1.0, cursorY_ = -1.0;
  BSLSyncObject queueSignal_;  // manual reset, set while events wait
  BVSReference windowRef_;
  InputFilterWindow *window_ = nullptr;
};
