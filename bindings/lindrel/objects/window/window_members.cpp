// The Window's own 37 members (2048..2084); lower indices are the Sprite's and the Resource's,
// called under the system lock.
#include <cwchar>

#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "bindings/lindrel/objects/resources/bvs_resource.h"
#include "bindings/lindrel/objects/sprite/sprite_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_resource_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/structures/member_calls.h"
#include "lindrel/runtime/objects/script_type_part.h"
#include "bindings/lindrel/objects/window/bvs_window.h"
#include "bindings/lindrel/objects/window/window_bridge.h"
#include "bindings/lindrel/objects/window/window_display_defaults.h"
#include "bindings/lindrel/objects/window/window_waiting_call.h"
#include "system/platform/message_box.h"
#include "system/platform/port_log.h"
#include "system/thread/script_system_lock.h"
#include "system/thread/system_locks.h"

namespace {

using BVSSpriteObjects::SpriteArgumentObject;
using BVSSpriteObjects::SpriteIntegerArgument;
using BVSSpriteObjects::SpriteStringArgument;
using BVSSpriteObjects::SpriteStructureArgument;

// The limits count arguments without the first slot of the list, as InvokeMemberFunction works
// them out. Being bytes, they cannot exceed 255.
struct WindowMember {
  const wchar_t *name;
  uint8_t least;
  uint8_t most;
};

// A member's row is its index less kFirstMember, so the rows must stand in the order of
// WindowMemberIndex: "CreateDisplay" is row 0 and index 2048, "Refresh" row 36 and index 2084.
constexpr WindowMember kWindowMembers[] = {
    {L"CreateDisplay", 0, 6},        {L"CloseDisplay", 0, 0},
    {L"GetOptionalFuncFlag", 0, 0},  {L"SetOptionalFuncFlag", 1, 1},
    {L"ChangeCooperationLevel", 0, 1}, {L"ChangeDisplaySize", 0, 4},
    {L"SetChangeDisplayModeFlag", 0, 1}, {L"SetStereoDisplayMode", 1, 2},
    {L"IsSupportedStereoDisplayMode", 1, 1}, {L"GetDisplaySize", 0, 0},
    {L"UpdateWindow", 0, 0},         {L"ProcessUserInput", 0, 1},
    {L"IsWindowActive", 0, 0},       {L"InitWindowPosition", 0, 4},
    {L"GetNormalWindowPosition", 1, 2}, {L"GetPhysicalMonitorSize", 1, 1},
    {L"SetExteriorBackgroundFrame", 7, 7}, {L"MessageBox", 1, 3},
    {L"CreateWindow", 3, 4},         {L"CloseWindow", 0, 0},
    {L"ChangeWindowSize", 2, 2},     {L"SetLayeredWindow", 0, 255},
    {L"SetWindowLayout", 1, 3},      {L"EnableCommandQueue", 0, 1},
    {L"FlushCommandQueue", 0, 2},    {L"QueueCommand", 1, 5},
    {L"GetCommand", 2, 3},           {L"CallMouseMove", 0, 0},
    {L"Lock", 0, 1},                 {L"Unlock", 0, 0},
    {L"FreezePaint", 0, 0},          {L"UnfreezePaint", 0, 0},
    {L"SyncTimePaint", 1, 1},        {L"AsyncTimePaint", 0, 0},
    {L"ShowCursor", 1, 1},           {L"IsShowCursor", 0, 0},
    {L"Refresh", 0, 0},
};
// Catches a row added or lost, but not two rows swapped: that would compile and call the wrong
// member.
static_assert(std::size(kWindowMembers) == BVSWindow::kLastMember - BVSWindow::kFirstMember + 1);

// Numbered on from kFirstMember without gaps, so a name put in the middle shifts all that follow
// and needs its table row at the same place.
enum WindowMemberIndex : int32_t {
  kCreateDisplay = BVSWindow::kFirstMember, kCloseDisplay, kGetOptionalFuncFlag, kSetOptionalFuncFlag,
  kChangeCooperationLevel, kChangeDisplaySize, kSetChangeDisplayModeFlag, kSetStereoDisplayMode,
  kIsSupportedStereoDisplayMode, kGetDisplaySize, kUpdateWindow, kProcessUserInput, kIsWindowActive,
  kInitWindowPosition, kGetNormalWindowPosition, kGetPhysicalMonitorSize, kSetExteriorBackgroundFrame,
  kMessageBox, kCreateWindow, kCloseWindow, kChangeWindowSize, kSetLayeredWindow, kSetWindowLayout,
  kEnableCommandQueue, kFlushCommandQueue, kQueueCommand, kGetCommand, kCallMouseMove, kLock, kUnlock,
  kFreezePaint, kUnfreezePaint, kSyncTimePaint, kAsyncTimePaint, kShowCursor, kIsShowCursor, kRefresh,
};

const char kWindowNeedsPointOrSize[] = "Window requires a Point or Size output structure";

// Accepts 1 through kMaxSide with one comparison. Less one and taken as unsigned, 0 becomes
// 4294967295 and -5 becomes 4294967290, and both fail as too large.
bool SideFits(int32_t side) { return static_cast<uint32_t>(side - 1) < static_cast<uint32_t>(BVSWindow::kMaxSide); }

// Reads a member's arguments; the first failure sticks.
class WindowArguments {
 public:
  // Keeps references to the caller's argument list, so it must not outlive the call. Members read
  // all they need first and ask Error() once, before they change the window.
  WindowArguments(BVSContextServices *context, ObjectList &arguments) : context_(context), arguments_(arguments) {}
  // After a failure, later reads no longer look at the arguments and return their fallback, so a
  // value counts only once Error() has answered null.
  int32_t Integer(uint32_t n, int32_t fallback) {
    int32_t value = fallback;
    if (error_ == nullptr) {
      if (const char *failure = SpriteIntegerArgument(arguments_, n, fallback, &value)) error_ = failure;
    }
    return value;
  }
  // Returns a copy, since the text read belongs to the local value. A null text comes back empty,
  // so callers can pass c_str() on without a check.
  std::wstring Text(uint32_t n, const wchar_t *fallback) {
    EWideString value;
    if (error_ == nullptr) {
      if (const char *failure = SpriteStringArgument(context_, arguments_, n, fallback, &value)) error_ = failure;
    }
    return value.GetText() != nullptr ? value.GetText() : L"";
  }
  const char *Error() const { return error_; }

 private:
  BVSContextServices *context_;
  ObjectList &arguments_;
  const char *error_ = nullptr;
};

const char *PushWindowInteger(BVSContextServices *context, int64_t value) {
  return BVSSprite::PushIntegerResult(context, value);
}

// Takes the system lock for a script: 0 taken, 2 when the context no longer runs, 4 on time-out.
// It also answers 0 when there is no system lock, so a caller that counts levels has to check for
// that itself.
int32_t WindowLock(BVSContextServices *context, int32_t timeoutMs) {
  SSystem::SSharableMutex *lock = SSystem::SystemLock;
  if (lock == nullptr) return 0;
  const uint64_t limit = timeoutMs < 0 ? 2147483647ull : static_cast<uint64_t>(timeoutMs);
  const uint64_t deadline = BVSWindow::NowNs() + limit * 1000000;
  for (;;) {
    // Waiting in slices of at most 33 ms lets the loop look at the context between attempts. A
    // time-out of 50 ms gives a slice of 33 and then one of at most 17; a negative one uses full
    // slices.
    int64_t step = 33;
    if (timeoutMs >= 0) {
      const uint64_t now = BVSWindow::NowNs();
      step = now >= deadline ? 0 : std::min<int64_t>(33, static_cast<int64_t>((deadline - now) / 1000000));
    }
    // Tried before the context and the deadline are looked at, so a time-out of 0 still gets one
    // attempt, and a lock obtained at the last moment counts as success.
    if (lock->Lock(step) == 0) return 0;
    if (context != nullptr && context->GetExecutionState() != BVSContextServices::kRunning) return 2;
    if (BVSWindow::NowNs() >= deadline) return 4;
  }
}

}  // namespace

// Names are compared exactly, case included. The Window's own table comes first, so a Window
// member hides a Sprite member of the same name; a null or unknown name is left to the Sprite.
const char *BVSWindow::ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                             const wchar_t *name) {
  if (name != nullptr) {
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kWindowMembers)); ++i) {
      if (std::wcscmp(name, kWindowMembers[i].name) == 0) {
        *functionIndex = kFirstMember + i;
        return nullptr;
      }
    }
  }
  return BVSSprite::ResolveMemberFunction(context, functionIndex, name);
}

const char *BVSWindow::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                            ObjectList &arguments) {
  // The Window's own members run without this hold because several of them wait, GetCommand and
  // SyncTimePaint among them. Waiting with the lock held would shut out the other threads that
  // need it, and "Lock" and "Unlock" manage their own level.
  if (functionIndex < kFirstMember) {
    BVSSpriteObjects::SpriteSystemLockHold hold;
    return BVSSprite::InvokeMemberFunction(context, functionIndex, arguments);
  }
  if (functionIndex > kLastMember) return "Invalid Window method index";
  const WindowMember &member = kWindowMembers[functionIndex - kFirstMember];
  // The first slot of the list is not an argument, which is why the reads below number theirs from
  // 1. An empty list counts as 0 and does not wrap around to a huge number.
  const uint32_t count = arguments.count > 0 ? arguments.count - 1 : 0;
  if (count < member.least || count > member.most) return BVSMessage::kArgumentCount;
  return CallWindowMember(context, functionIndex, arguments);
}

// A returned text is an error for the script, while status codes from the window are pushed as
// ordinary results. The index must be one of the Window's own, and bridge_ must not be null, as it
// is dereferenced before the switch.
const char *BVSWindow::CallWindowMember(BVSContextServices *context, int32_t index, ObjectList &arguments) {
  WindowArguments read(context, arguments);
  WindowBridge &window = *bridge_;
  switch (index) {
    case kCreateDisplay:
    case kChangeDisplaySize: {
      const WindowDisplayDefaults defaults = CurrentWindowDisplayDefaults();
      // ChangeDisplaySize takes no caption or mode, so its arguments sit two places lower: width
      // is 3 - 2 = 1 and frequency 6 - 2 = 4, the most its table row allows.
      const uint32_t shift = index == kCreateDisplay ? 0 : 2;
      std::wstring caption = defaults.caption;
      int32_t mode = defaults.mode;
      if (index == kCreateDisplay) {
        caption = read.Text(1, defaults.caption.c_str());
        mode = read.Integer(2, defaults.mode);
      }
      const int32_t width = read.Integer(3 - shift, defaults.width);
      const int32_t height = read.Integer(4 - shift, defaults.height);
      const int32_t depth = read.Integer(5 - shift, defaults.depth);
      const int32_t frequency = read.Integer(6 - shift, defaults.frequency);
      if (read.Error() != nullptr) return read.Error();
      // Checked ahead of CloseDisplay, so a bad size leaves the present display as it was.
      if (!SideFits(width) || !SideFits(height)) return kInvalidDisplaySize;
      if (index == kChangeDisplaySize) {
        return PushWindowInteger(context, window.ChangeDisplaySize(width, height, depth, frequency));
      }
      // The present display goes before the new one is made and is not brought back if creation
      // fails; the script then sees the non-zero status.
      CloseDisplay();
      const int32_t status = window.CreateDisplay(caption.c_str(), mode, static_cast<uint32_t>(width),
                                                  static_cast<uint32_t>(height), depth, frequency);
      kestrin::platform::sdl::LogMessage(2, "KestrinVantle",
                                         "Legacy Window.CreateDisplay %dx%d depth=%d mode=%d status=%d", width, height,
                                         depth, mode, status);
      if (status == 0) OnDisplayCreated();
      return PushWindowInteger(context, status);
    }
    case kCloseDisplay:
    // Both names end the display the same way, whichever of CreateDisplay and CreateWindow opened
    // it.
    case kCloseWindow:
      return PushWindowInteger(context, CloseDisplay());
    case kGetOptionalFuncFlag:
      return PushWindowInteger(context, static_cast<int64_t>(window.GetOptionalFlags()));
    case kSetOptionalFuncFlag: {
      const int32_t flags = read.Integer(1, 0);
      if (read.Error() != nullptr) return read.Error();
      // The cast keeps the bit pattern, so a script's -1 sets all 32 flags.
      window.SetOptionalFlags(static_cast<uint32_t>(flags));
      return PushWindowInteger(context, 0);
    }
    case kChangeCooperationLevel: {
      const int32_t level = read.Integer(1, CurrentWindowDisplayDefaults().mode);
      if (read.Error() != nullptr) return read.Error();
      return PushWindowInteger(context, window.ChangeCooperationLevel(level));
    }
    case kSetChangeDisplayModeFlag: {
      const int32_t flag = read.Integer(1, -1);
      if (read.Error() != nullptr) return read.Error();
      return PushWindowInteger(context, flag != 0 ? -1 : 0);
    }
    case kSetStereoDisplayMode: {
      const std::wstring mode = read.Text(1, L"");
      const int32_t parameter = read.Integer(2, 0);
      if (read.Error() != nullptr) return read.Error();
      return PushWindowInteger(context, window.SetStereoDisplayMode(mode.c_str(), static_cast<uint32_t>(parameter)));
    }
    case kIsSupportedStereoDisplayMode: {
      const std::wstring mode = read.Text(1, L"");
      if (read.Error() != nullptr) return read.Error();
      // Yes is answered as -1 and no as 0, as IsWindowActive and IsShowCursor do.
      return PushWindowInteger(context, window.IsSupportedStereoDisplayMode(mode.c_str()) ? -1 : 0);
    }
    case kGetDisplaySize: {
      MovenaGL::WindowSize size{};
      if (!window.IsOpen() || window.GetDisplaySize(&size) != 0) return BVSContext::ResultCode(1);
      BVSContext *execution = BVSMemberCalls::ExecutionContextOf(context);
      // The result is a new "Size" structure made by the execution context, so a context without
      // one ends in the same error as a missing class.
      BVSStructure *structure = execution != nullptr ? execution->CreateStructureOrEmpty(L"Size") : nullptr;
      if (structure == nullptr) return "Missing Size class";
      structure->SetMemberInteger(L"w", size.width);
      structure->SetMemberInteger(L"h", size.height);
      context->PushObject(structure);
      return nullptr;
    }
    case kUpdateWindow:
      return PushWindowInteger(context, window.UpdateWindow(nullptr));
    case kProcessUserInput: {
      const int32_t timeout = read.Integer(1, 30);
      if (read.Error() != nullptr) return read.Error();
      // The same code that WaitCommand gives for a closed queue, but without waiting.
      if (!window.IsOpen()) return PushWindowInteger(context, 1);
      Command ignored;
      // Only peeks: the command stays queued for GetCommand, and the copy is dropped.
      const int32_t code = WaitCommand(context, ignored, timeout, false);
      // Running out of time is the normal end here, so 4 turns into 0. A script therefore cannot
      // tell from 0 whether a command is waiting; 1 and 2 pass through unchanged.
      return PushWindowInteger(context, code == 4 ? 0 : code);
    }
    case kIsWindowActive:
      return PushWindowInteger(context, window.IsWindowActive() ? -1 : 0);
    case kInitWindowPosition: {
      // INT32_MIN marks an omitted value, since 0 and small negative numbers are positions a
      // script may really mean.
      const int32_t x = read.Integer(1, INT32_MIN), y = read.Integer(2, INT32_MIN);
      const MovenaGL::WindowSize size{read.Integer(3, INT32_MIN), read.Integer(4, INT32_MIN)};
      if (read.Error() != nullptr) return read.Error();
      window.InitWindowPosition(x, y, &size);
      return PushWindowInteger(context, 0);
    }
    case kGetNormalWindowPosition: {
      BVSStructure *point = SpriteStructureArgument(arguments, 1, L"Point");
      if (point == nullptr) return kWindowNeedsPointOrSize;
      // The Size is optional: without one, only the Point is filled. The Point was required above.
      BVSStructure *size = SpriteStructureArgument(arguments, 2, L"Size");
      // On a closed window the answer is 0 and neither structure is touched.
      if (!window.IsOpen()) return PushWindowInteger(context, 0);
      MovenaGL::WindowPoint position{};
      MovenaGL::WindowSize extent{};
      window.GetNormalWindowPosition(&position, &extent);
      point->SetMemberInteger(L"x", position.x);
      point->SetMemberInteger(L"y", position.y);
      if (size != nullptr) {
        size->SetMemberInteger(L"w", extent.width);
        size->SetMemberInteger(L"h", extent.height);
      }
      return PushWindowInteger(context, -1);
    }
    case kGetPhysicalMonitorSize:
      // The window sprite knows no physical monitor size on this platform.
      if (SpriteStructureArgument(arguments, 1, L"Size") == nullptr) return kWindowNeedsPointOrSize;
      // The argument's type is checked, but nothing is written into the structure.
      return PushWindowInteger(context, 1);
    case kSetExteriorBackgroundFrame: {
      const int32_t flags = read.Integer(1, 0), colour = read.Integer(2, 0);
      if (read.Error() != nullptr) return read.Error();
      SSystem::SObject *images[5] = {};
      // Arguments 3 to 7 fill the five slots in order. One that is not a resource leaves null in
      // its own slot, so the images after it do not move up.
      for (uint32_t i = 0; i < 5; ++i) {
        BVSResource *resource = BVSSpriteObjects::AsSpriteResource(SpriteArgumentObject(arguments, 3 + i));
        images[i] = resource != nullptr ? resource->GetImage() : nullptr;
      }
      return PushWindowInteger(context, window.SetExteriorBackgroundFrame(static_cast<uint32_t>(flags),
                                                                          static_cast<uint32_t>(colour), images));
    }
    case kMessageBox: {
      const std::wstring message = read.Text(1, L"");
      // The temporary defaults live until the end of this statement, long enough for Text to read
      // the pointer and return its own copy.
      const std::wstring caption = read.Text(2, CurrentWindowDisplayDefaults().caption.c_str());
      const int32_t type = read.Integer(3, 0);
      if (read.Error() != nullptr) return read.Error();
      return PushWindowInteger(context, SSystem::MessageBox(message.c_str(), caption.c_str(), static_cast<uint32_t>(type)));
    }
    case kCreateWindow: {
      const std::wstring caption = read.Text(1, L"");
      const int32_t width = read.Integer(2, 640), height = read.Integer(3, 480);
      if (read.Error() != nullptr) return read.Error();
      if (!SideFits(width) || !SideFits(height)) return kInvalidWindowSize;
      // If the fourth argument yields no Window, parent is null and the window is created without
      // a parent bridge.
      auto *parent = AsScriptNative<BVSWindow>(SpriteArgumentObject(arguments, 4), L"Window");
      // Comes after the size check and the look-up of the parent, so a refused call leaves the
      // present display alone.
      CloseDisplay();
      const int32_t status = window.CreateWindow(caption.c_str(), static_cast<uint32_t>(width),
                                                 static_cast<uint32_t>(height), 0,
                                                 parent != nullptr ? parent->GetBridge() : nullptr);
      if (status == 0) OnDisplayCreated();
      return PushWindowInteger(context, status);
    }
    case kChangeWindowSize: {
      const int32_t width = read.Integer(1, 0), height = read.Integer(2, 0);
      if (read.Error() != nullptr) return read.Error();
      if (!SideFits(width) || !SideFits(height)) return kInvalidWindowSize;
      // Unlike CreateWindow, this resizes the existing display and does not close it; depth and
      // frequency are passed as 0.
      return PushWindowInteger(context, window.ChangeDisplaySize(width, height, 0, 0));
    }
    case kSetLayeredWindow:
      // The table row allows 0 to 255 arguments, so a script gets this text and not a complaint
      // about the argument count.
      return "Android Window cannot become a desktop layered window";
    case kSetWindowLayout: {
      const int32_t mode = read.Integer(1, 0), width = read.Integer(2, 0), height = read.Integer(3, 0);
      if (read.Error() != nullptr) return read.Error();
      return PushWindowInteger(context, window.SetWindowLayout(mode, width, height));
    }
    case kEnableCommandQueue: {
      const int32_t enable = read.Integer(1, -1);
      if (read.Error() != nullptr) return read.Error();
      SetQueueEnabled(enable != 0);
      return PushWindowInteger(context, 0);
    }
    case kFlushCommandQueue: {
      // Called without arguments, this enables the queue and drops everything of priority 10 or
      // lower; a command of priority 11 stays.
      const int32_t enable = read.Integer(1, -1), threshold = read.Integer(2, 10);
      if (read.Error() != nullptr) return read.Error();
      FlushCommands(enable != 0, threshold);
      return PushWindowInteger(context, 0);
    }
    case kQueueCommand: {
      const std::wstring id = read.Text(1, L"");
      const int32_t notification = read.Integer(2, 0), parameter = read.Integer(3, 0);
      const int32_t priority = read.Integer(4, 0), replace = read.Integer(5, 0);
      if (read.Error() != nullptr) return read.Error();
      // Goes past PostCommand, so a script can queue even while the queue is disabled. With
      // matchParameter false, replace removes an earlier command with the same full id whatever
      // its parameter.
      QueueCommand(id.c_str(), notification, parameter, priority, replace != 0, false);
      return PushWindowInteger(context, 0);
    }
    case kGetCommand: {
      BVSStructure *out = SpriteStructureArgument(arguments, 1, L"WndSpriteCmd");
      if (out == nullptr) return "GetCommand requires WndSpriteCmd output";
      // By default the call waits without a practical limit and takes the command off the queue; a
      // remove of 0 only looks at it.
      const int32_t timeout = read.Integer(2, -1), remove = read.Integer(3, 1);
      if (read.Error() != nullptr) return read.Error();
      Command command;
      const int32_t code = WaitCommand(context, command, timeout, remove != 0);
      // For any other code the structure keeps what it held, so a script has to look at the code
      // before it reads the members.
      if (code == 0) {
        out->SetMemberText(L"strID", command.shortId.c_str());
        out->SetMemberText(L"strFullID", command.fullId.c_str());
        // The queue holds 64-bit values but the structure receives the low 32 bits: a posted
        // 4294967297 arrives as 1.
        out->SetMemberInteger(L"nNotification", static_cast<int32_t>(command.notification));
        out->SetMemberInteger(L"nParameter", static_cast<int32_t>(command.parameter));
      }
      return PushWindowInteger(context, code);
    }
    case kCallMouseMove:
      window.ReplayMouseMove();
      return PushWindowInteger(context, 0);
    case kLock: {
      const int32_t timeout = read.Integer(1, -1);
      if (read.Error() != nullptr) return read.Error();
      // 0 also means that there was no lock to take, hence the second test below: without it a
      // level would be counted that was never taken.
      const int32_t locked = WindowLock(context, timeout);
      // Counted for the script: what its thread still holds at its run's end goes back there.
      if (locked == 0 && SSystem::SystemLock != nullptr) SSystem::CountScriptSystemLock();
      return PushWindowInteger(context, locked);
    }
    case kUnlock:
      // Only a level the script took on this thread goes back, not the engine's own.
      if (SSystem::SystemLock != nullptr && SSystem::UncountScriptSystemLock()) SSystem::SystemLock->Unlock();
      // The answer is 0 whether or not a level was given back.
      return PushWindowInteger(context, 0);
    case kFreezePaint:
      FreezePaint();
      return PushWindowInteger(context, 0);
    case kUnfreezePaint:
      // An unfreeze without a matching freeze is an error text, not a result code.
      if (!UnfreezePaint()) return kUnmatchedUnfreeze;
      return PushWindowInteger(context, 0);
    case kSyncTimePaint: {
      const int32_t timeout = read.Integer(1, -1);
      if (read.Error() != nullptr) return read.Error();
      int32_t code = 0;
      {
        // The inner block ends the waiting mark as soon as the wait is over, before the result is
        // pushed.
        WaitingCall waiting(*this);
        code = window.SyncTimePaint(context, timeout);
      }
      return PushWindowInteger(context, code);
    }
    case kAsyncTimePaint:
      window.AsyncTimePaint();
      return PushWindowInteger(context, 0);
    case kShowCursor: {
      const int32_t show = read.Integer(1, 0);
      if (read.Error() != nullptr) return read.Error();
      return PushWindowInteger(context, window.ShowCursor(show != 0));
    }
    case kIsShowCursor:
      return PushWindowInteger(context, window.IsShowCursor() ? -1 : 0);
    case kRefresh:
      return PushWindowInteger(context, TakeSnapshot(0, 0));
    // InvokeMemberFunction has already refused indices outside the range, and each index within it
    // has a case above.
    default:
      return "Invalid Window method index";
  }
}
