// RuxalTez4.VirtualInput: a virtual input device fed by a window sprite's input and by the
// script, its joystick state, event and command queues, the filter table and input map, and
// the system lock held for the script as Window.lock holds it.
#include <cstring>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/hosting/converters/record_converters.h"
#include "bindings/sorvath/hosting/s_sorvath_file.h"
#include "bindings/sorvath/hosting/script_file_hosting.h"
#include "bindings/sorvath/window/script_lock_holds.h"
#include "common/movenaglx/sprite/input/mglx_virtual_input.h"
#include "common/movenaglx/sprite/window/mglx_window_sprite.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLVirtualInput;
using Event = MGLVirtualInput::InputEvent;

// Bounds that getJoyButtonPushed and resetJoyButtonPushed test before calling the engine: buttons
// 0 to 35 and, with the next constant, sticks 0 to 9 pass.
constexpr uint32_t kJoyButtons = 36;
constexpr uint32_t kJoySticks = 10;

// Arguments are consumed in order and the object comes first, so the natives that work on an
// existing input call this before any other read. On null they return without setting a result.
MGLVirtualInput *This(LNativeArgs &args) { return args.NeedEngineObject<MGLVirtualInput>(); }

// The event of a script object (any class, elements by name); false after raising for none.
bool NeedEvent(LNativeArgs &args, Event &event) {
  LObjPtr object = args.Reader().NextObject();
  if (!object) {
    // The exception goes to the context, and the false that follows makes EventCall and PairCall
    // skip the engine operation.
    ThrowNullPointer(args.Context());
    return false;
  }
  ConvertInputEvent(event, object.Get());
  return true;
}

// A null array becomes the empty string, so the script gets a string in either case. The cast
// relies on wchar_t being 32 bits wide, as char32_t is.
LString Utf32(SSystem::SString &text) {
  const wchar_t *wide = text.GetWideCharArray();
  return LString(reinterpret_cast<const char32_t *>(wide != nullptr ? wide : L""));
}

// Holds the input's lock for one scope, so every way out of the scope gives the level back. The
// lock is counted per thread, so taking it on a thread that already holds it adds a level. These
// levels do not pass through RecordScriptLock, so a script's own count stays as it was.
class InputLock {
 public:
  explicit InputLock(MGLVirtualInput &input) : m_input(input) { m_input.Lock(-1); }
  ~InputLock() { m_input.Unlock(); }
  // A copy would unlock a second time for a single Lock, so copying is ruled out.
  InputLock(const InputLock &) = delete;
  InputLock &operator=(const InputLock &) = delete;

 private:
  // Kept by reference, so the input must outlive the scope. In the natives the lock object is
  // declared after args and is therefore destroyed first, while args still holds the input.
  MGLVirtualInput &m_input;
};

// One body for the engine operations that take a single event. The operation is a template
// argument, so each instance is a plain function of the context. The event is fully converted
// before the engine is called, and a null event object ends the call with an exception.
template <void (MGLVirtualInput::*Operation)(const Event &)>
void EventCall(LContext &context) {
  LNativeArgs args(context);
  MGLVirtualInput *input = This(args);
  if (input == nullptr) return;
  Event event;
  if (NeedEvent(args, event)) (input->*Operation)(event);
}

// Like EventCall, for operations on two events. The && reads them in order and stops at the first
// null, so addFilter(null, null) raises one exception and does not read the second argument.
template <void (MGLVirtualInput::*Operation)(const Event &, const Event &)>
void PairCall(LContext &context) {
  LNativeArgs args(context);
  MGLVirtualInput *input = This(args);
  if (input == nullptr) return;
  Event in;
  Event out;
  if (NeedEvent(args, in) && NeedEvent(args, out)) (input->*Operation)(in, out);
}

// For operations without arguments. The lock is taken after the null check and released when the
// function returns, so it covers the whole operation.
template <void (MGLVirtualInput::*Operation)()>
void LockedCall(LContext &context) {
  LNativeArgs args(context);
  MGLVirtualInput *input = This(args);
  if (input == nullptr) return;
  InputLock hold(*input);
  (input->*Operation)();
}

// The script has to pass a window sprite, although the operation accepts the base MGLSprite; the
// pointer converts implicitly at the call. No InputLock is taken here.
template <void (MGLVirtualInput::*Operation)(MovenaGL::MGLSprite *)>
void WindowCall(LContext &context) {
  LNativeArgs args(context);
  MGLVirtualInput *input = This(args);
  if (input == nullptr) return;
  auto *window = args.NeedEngineObject<MovenaGL::MGLWindowSprite>();
  if (window == nullptr) return;
  args.NextInt32();  // read and not used
  (input->*Operation)(window);
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_VirtualInput_init) {
  LNativeArgs args(context);
  args.Construct<MGLVirtualInput>(new MGLVirtualInput());
}

SORVATH_NATIVE(RuxalTez4_VirtualInput_attachPostListenerToWindow) {
  WindowCall<&MGLVirtualInput::AttachPostListenerToWindow>(context);
}
// Shares WindowCall with attach, so a script passes the same arguments to both, including the
// integer that is ignored.
SORVATH_NATIVE(RuxalTez4_VirtualInput_detachPostListenerToWindow) {
  WindowCall<&MGLVirtualInput::DetachPostListenerToWindow>(context);
}

SORVATH_NATIVE(RuxalTez4_VirtualInput_getJoyStickDeviceMask) {
  LNativeArgs args(context);
  MGLVirtualInput *input = This(args);
  if (input == nullptr) return;
  InputLock hold(*input);
  context.SetResultInteger(static_cast<int64_t>(input->GetJoyStickDeviceMask()));
}

SORVATH_NATIVE(RuxalTez4_VirtualInput_getBehaviorFlags) {
  LNativeArgs args(context);
  MGLVirtualInput *input = This(args);
  if (input == nullptr) return;
  InputLock hold(*input);
  context.SetResultInteger(static_cast<int64_t>(input->GetBehaviorFlags()));
}

SORVATH_NATIVE(RuxalTez4_VirtualInput_setBehaviorFlags) {
  LNativeArgs args(context);
  MGLVirtualInput *input = This(args);
  if (input == nullptr) return;
  // Read before the lock is taken, which keeps the locked part down to the engine call. The cast
  // keeps the bit pattern: -1 from the script becomes 0xFFFFFFFFFFFFFFFF.
  const auto flags = static_cast<uint64_t>(args.NextInt64());
  InputLock hold(*input);
  input->SetBehaviorFlags(flags);
}

SORVATH_NATIVE(RuxalTez4_VirtualInput_getAnalogJoyPosition) {
  LNativeArgs args(context);
  MGLVirtualInput *input = This(args);
  if (input == nullptr) return;
  // Four floats of 4 bytes make the 16 bytes demanded here. The engine fills a local and memcpy
  // moves it, so the script's memory needs no float alignment.
  void *at = args.NeedPointer(16);
  if (at == nullptr) return;
  float position[4];
  const bool present = input->GetAnalogJoyPosition(position, static_cast<uint32_t>(args.NextInt32()));
  std::memcpy(at, position, sizeof(position));
  context.SetResultBoolean(present);
}

SORVATH_NATIVE(RuxalTez4_VirtualInput_getJoyStickState) {
  LNativeArgs args(context);
  MGLVirtualInput *input = This(args);
  if (input == nullptr) return;
  // The size is that of the engine's struct and the copy is byte for byte, so a script structure
  // passed here must match its layout exactly.
  void *at = args.NeedPointer(sizeof(MGLVirtualInput::JoyStickState));
  if (at == nullptr) return;
  // Value-initialised because the copy below runs even when the engine answers false; the script
  // then still gets definite contents.
  MGLVirtualInput::JoyStickState state{};
  const bool present = input->GetJoyStickState(state, static_cast<uint32_t>(args.NextInt32()));
  std::memcpy(at, &state, sizeof(state));
  context.SetResultBoolean(present);
}

SORVATH_NATIVE(RuxalTez4_VirtualInput_isJoyButtonPushing) {
  LNativeArgs args(context);
  MGLVirtualInput *input = This(args);
  if (input == nullptr) return;
  // Each index is read in its own statement. C++ does not fix the order in which call arguments
  // are evaluated, so reading both inside the call could swap button and stick.
  const auto button = static_cast<uint32_t>(args.NextInt32());
  const auto stick = static_cast<uint32_t>(args.NextInt32());
  context.SetResultBoolean(input->IsJoyButtonPushing(button, stick));
}

SORVATH_NATIVE(RuxalTez4_VirtualInput_getJoyButtonPushed) {
  LNativeArgs args(context);
  MGLVirtualInput *input = This(args);
  if (input == nullptr) return;
  const auto button = static_cast<uint32_t>(args.NextInt32());
  const auto stick = static_cast<uint32_t>(args.NextInt32());
  // The indices are unsigned, so one comparison rejects negative values too: -1 arrives as
  // 4294967295 and fails the test. Button 36 or stick 10 likewise gives 0 without reaching the
  // engine.
  const uint32_t pushed = button < kJoyButtons && stick < kJoySticks ? input->GetJoyButtonPushed(button, stick) : 0;
  // Drops the top bit, so the script sees a value from 0 to 2147483647; 0x80000003, for example,
  // is returned as 3.
  context.SetResultInteger(pushed & 0x7FFFFFFFu);
}

SORVATH_NATIVE(RuxalTez4_VirtualInput_resetJoyButtonPushed) {
  LNativeArgs args(context);
  MGLVirtualInput *input = This(args);
  if (input == nullptr) return;
  const auto button = static_cast<uint32_t>(args.NextInt32());
  const auto stick = static_cast<uint32_t>(args.NextInt32());
  // Indices out of range are ignored silently, with the same test as in getJoyButtonPushed.
  if (button < kJoyButtons && stick < kJoySticks) input->ResetJoyButtonPushed(button, stick);
}

SORVATH_NATIVE(RuxalTez4_VirtualInput_resetAllJoyButtonPushed) {
  LockedCall<&MGLVirtualInput::ResetAllJoyButtonPushed>(context);
}
SORVATH_NATIVE(RuxalTez4_VirtualInput_pressInputEvent) { EventCall<&MGLVirtualInput::PressInputEvent>(context); }
SORVATH_NATIVE(RuxalTez4_VirtualInput_releaseInputEvent) { EventCall<&MGLVirtualInput::ReleaseInputEvent>(context); }

SORVATH_NATIVE(RuxalTez4_VirtualInput_setSoftwareAnalogPosition) {
  LNativeArgs args(context);
  MGLVirtualInput *input = This(args);
  if (input == nullptr) return;
  const void *at = args.NeedPointer(16);
  if (at == nullptr) return;
  float position[4];
  // Copied to a local first, so the engine works on aligned floats and the script's memory is not
  // written.
  std::memcpy(position, at, sizeof(position));
  input->SetSoftwareAnalogPosition(position, static_cast<uint32_t>(args.NextInt32()));
}

SORVATH_NATIVE(RuxalTez4_VirtualInput_getInputEvent) {
  LNativeArgs args(context);
  MGLVirtualInput *input = This(args);
  if (input == nullptr) return;
  // The target object is checked before the engine is asked, so a call with null raises without
  // touching the event queue.
  LObjPtr object = args.Reader().NextObject();
  if (!object) {
    ThrowNullPointer(context);
    return;
  }
  Event event;
  // Nonzero means no event was delivered: the script gets false and its object keeps its old
  // contents.
  if (input->GetInputEvent(event) != 0) {
    context.SetResultBoolean(false);
    return;
  }
  // The elements are set by name, so the names type, device, key and command are a contract with
  // the script class and must change together with it.
  object->SetIntegerAs(U"type", static_cast<uint32_t>(event.typeDevice));
  object->SetIntegerAs(U"device", event.numDevice);
  object->SetIntegerAs(U"key", event.codeKey);
  object->SetStringAs(U"command", Utf32(event.strCommand));
  context.SetResultBoolean(true);
}

SORVATH_NATIVE(RuxalTez4_VirtualInput_setInputQueueLimit) {
  LNativeArgs args(context);
  MGLVirtualInput *input = This(args);
  if (input == nullptr) return;
  const auto limit = static_cast<uint32_t>(args.NextInt32());
  // A limit of 0 is ignored, without an exception and before locking. A negative number is not
  // caught here: -1 becomes 4294967295 and is passed on.
  if (limit == 0) return;
  InputLock hold(*input);
  input->SetInputQueueLimit(limit);
}

SORVATH_NATIVE(RuxalTez4_VirtualInput_flushInputQueue) { LockedCall<&MGLVirtualInput::FlushInputQueue>(context); }

SORVATH_NATIVE(RuxalTez4_VirtualInput_addCommand) {
  LNativeArgs args(context);
  MGLVirtualInput *input = This(args);
  if (input == nullptr) return;
  // The five arguments are read one statement at a time because their order matters: text, param,
  // code, priority, overwritable. The string is a named local so that its characters stay valid
  // during the call below.
  const LString command = args.Reader().NextString();
  const int64_t param = args.NextInt64();
  const int64_t code = args.NextInt64();
  const int32_t priority = args.NextInt32();
  const bool overwritable = args.NextBoolean();
  input->AddCommand(reinterpret_cast<const wchar_t *>(command.c_str()), param, code, priority, overwritable);
}

SORVATH_NATIVE(RuxalTez4_VirtualInput_getCommand) {
  LNativeArgs args(context);
  MGLVirtualInput *input = This(args);
  if (input == nullptr) return;
  LObjPtr object = args.Reader().NextObject();
  if (!object) {
    ThrowNullPointer(context);
    return;
  }
  MGLVirtualInput::Command command;
  // Works as in getInputEvent: nonzero gives false and leaves the script's object unchanged.
  if (input->GetCommand(command) != 0) {
    context.SetResultBoolean(false);
    return;
  }
  object->SetStringAs(U"fullId", Utf32(command.strFullID));
  object->SetStringAs(U"id", Utf32(command.strID));
  object->SetIntegerAs(U"param", command.nParam);
  object->SetIntegerAs(U"code", command.nCode);
  object->SetIntegerAs(U"priority", command.nPriority);
  // The flag is stored as the integer 1 or 0, not as a script boolean.
  object->SetIntegerAs(U"overwritable", command.fOverwritable ? 1 : 0);
  context.SetResultBoolean(true);
}

SORVATH_NATIVE(RuxalTez4_VirtualInput_flushCommandQueue) { LockedCall<&MGLVirtualInput::FlushCommandQueue>(context); }

// Through the hosting's confined opening; a path that does not open answers false.
SORVATH_NATIVE(RuxalTez4_VirtualInput_loadFilter) {
  LNativeArgs args(context);
  MGLVirtualInput *input = This(args);
  if (input == nullptr) return;
  const LString path = args.Reader().NextString();
  std::shared_ptr<LPureFile> opened = OpenEngineFile(path.c_str(), LPureFile::modeRead);
  if (!opened) {
    context.SetResultBoolean(false);
    return;
  }
  // The adapter lives on the stack, so ReadPrefilter has to finish with it before returning. A
  // result of 0 counts as success and becomes true.
  SSorvathFile file(opened);
  context.SetResultBoolean(input->ReadPrefilter(&file) == 0);
}

SORVATH_NATIVE(RuxalTez4_VirtualInput_addFilter) { PairCall<&MGLVirtualInput::AddFilter>(context); }
// Removal takes one event, where addFilter takes a pair. The input map natives below follow the
// same pattern.
SORVATH_NATIVE(RuxalTez4_VirtualInput_removeFilter) { EventCall<&MGLVirtualInput::RemoveFilter>(context); }
SORVATH_NATIVE(RuxalTez4_VirtualInput_removeAllFilter) { LockedCall<&MGLVirtualInput::RemoveAllFilter>(context); }
SORVATH_NATIVE(RuxalTez4_VirtualInput_addInputMap) { PairCall<&MGLVirtualInput::AddInputMap>(context); }
SORVATH_NATIVE(RuxalTez4_VirtualInput_removeInputMap) { EventCall<&MGLVirtualInput::RemoveInputMap>(context); }
SORVATH_NATIVE(RuxalTez4_VirtualInput_removeAllInputMap) { LockedCall<&MGLVirtualInput::RemoveAllInputMap>(context); }

SORVATH_NATIVE(RuxalTez4_VirtualInput_lock) {
  LNativeArgs args(context);
  if (This(args) == nullptr) return;
  // The wait can go on after this native returns, so it needs its own shared reference. LastHeld
  // must be read straight after This, while the input is still the last object held.
  std::shared_ptr<Object> input = args.LastHeld();
  // The result is set to false at once and turns true when the engine grants the lock and
  // RecordScriptLock accepts it for this context.
  BeginScriptLockWait<MGLVirtualInput>(context, std::move(input), args.NextInt64());
}

// Only the context that locked may unlock: another one's unlock does nothing.
SORVATH_NATIVE(RuxalTez4_VirtualInput_unlock) {
  LNativeArgs args(context);
  MGLVirtualInput *input = This(args);
  // The order of the tests matters: with no valid input the context's count is not lowered, and
  // with a count of 0 the engine is not unlocked. After two successful locks, two unlocks take the
  // count from 2 to 0 and a third does nothing.
  if (input != nullptr && ReleaseScriptLock(context)) input->Unlock();
}

namespace {

// Follows the function definitions so that their addresses can be taken, and stays non-const
// because the registration takes each record by non-const reference.
LNativeFuncEntry virtualInputNatives[] = {
    {U"RuxalTez4_VirtualInput_<init>", &sorvath_func_RuxalTez4_VirtualInput_init, nullptr},
    {U"RuxalTez4_VirtualInput_attachPostListenerToWindow", &sorvath_func_RuxalTez4_VirtualInput_attachPostListenerToWindow, nullptr},
    {U"RuxalTez4_VirtualInput_detachPostListenerToWindow", &sorvath_func_RuxalTez4_VirtualInput_detachPostListenerToWindow, nullptr},
    {U"RuxalTez4_VirtualInput_getJoyStickDeviceMask", &sorvath_func_RuxalTez4_VirtualInput_getJoyStickDeviceMask, nullptr},
    {U"RuxalTez4_VirtualInput_getBehaviorFlags", &sorvath_func_RuxalTez4_VirtualInput_getBehaviorFlags, nullptr},
    {U"RuxalTez4_VirtualInput_setBehaviorFlags", &sorvath_func_RuxalTez4_VirtualInput_setBehaviorFlags, nullptr},
    {U"RuxalTez4_VirtualInput_getAnalogJoyPosition", &sorvath_func_RuxalTez4_VirtualInput_getAnalogJoyPosition, nullptr},
    {U"RuxalTez4_VirtualInput_getJoyStickState", &sorvath_func_RuxalTez4_VirtualInput_getJoyStickState, nullptr},
    {U"RuxalTez4_VirtualInput_isJoyButtonPushing", &sorvath_func_RuxalTez4_VirtualInput_isJoyButtonPushing, nullptr},
    {U"RuxalTez4_VirtualInput_getJoyButtonPushed", &sorvath_func_RuxalTez4_VirtualInput_getJoyButtonPushed, nullptr},
    {U"RuxalTez4_VirtualInput_resetJoyButtonPushed", &sorvath_func_RuxalTez4_VirtualInput_resetJoyButtonPushed, nullptr},
    {U"RuxalTez4_VirtualInput_resetAllJoyButtonPushed", &sorvath_func_RuxalTez4_VirtualInput_resetAllJoyButtonPushed, nullptr},
    {U"RuxalTez4_VirtualInput_pressInputEvent", &sorvath_func_RuxalTez4_VirtualInput_pressInputEvent, nullptr},
    {U"RuxalTez4_VirtualInput_releaseInputEvent", &sorvath_func_RuxalTez4_VirtualInput_releaseInputEvent, nullptr},
    {U"RuxalTez4_VirtualInput_setSoftwareAnalogPosition", &sorvath_func_RuxalTez4_VirtualInput_setSoftwareAnalogPosition, nullptr},
    {U"RuxalTez4_VirtualInput_getInputEvent", &sorvath_func_RuxalTez4_VirtualInput_getInputEvent, nullptr},
    {U"RuxalTez4_VirtualInput_setInputQueueLimit", &sorvath_func_RuxalTez4_VirtualInput_setInputQueueLimit, nullptr},
    {U"RuxalTez4_VirtualInput_flushInputQueue", &sorvath_func_RuxalTez4_VirtualInput_flushInputQueue, nullptr},
    {U"RuxalTez4_VirtualInput_addCommand", &sorvath_func_RuxalTez4_VirtualInput_addCommand, nullptr},
    {U"RuxalTez4_VirtualInput_getCommand", &sorvath_func_RuxalTez4_VirtualInput_getCommand, nullptr},
    {U"RuxalTez4_VirtualInput_flushCommandQueue", &sorvath_func_RuxalTez4_VirtualInput_flushCommandQueue, nullptr},
    {U"RuxalTez4_VirtualInput_loadFilter", &sorvath_func_RuxalTez4_VirtualInput_loadFilter, nullptr},
    {U"RuxalTez4_VirtualInput_addFilter", &sorvath_func_RuxalTez4_VirtualInput_addFilter, nullptr},
    {U"RuxalTez4_VirtualInput_removeFilter", &sorvath_func_RuxalTez4_VirtualInput_removeFilter, nullptr},
    {U"RuxalTez4_VirtualInput_removeAllFilter", &sorvath_func_RuxalTez4_VirtualInput_removeAllFilter, nullptr},
    {U"RuxalTez4_VirtualInput_addInputMap", &sorvath_func_RuxalTez4_VirtualInput_addInputMap, nullptr},
    {U"RuxalTez4_VirtualInput_removeInputMap", &sorvath_func_RuxalTez4_VirtualInput_removeInputMap, nullptr},
    {U"RuxalTez4_VirtualInput_removeAllInputMap", &sorvath_func_RuxalTez4_VirtualInput_removeAllInputMap, nullptr},
    {U"RuxalTez4_VirtualInput_lock", &sorvath_func_RuxalTez4_VirtualInput_lock, nullptr},
    {U"RuxalTez4_VirtualInput_unlock", &sorvath_func_RuxalTez4_VirtualInput_unlock, nullptr},
};

// Must stay below the table, since initialisation within the file runs from top to bottom. The
// bool is there to run the loop at start-up.
const bool virtualInputRegistered = [] {
  for (LNativeFuncEntry &entry : virtualInputNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
