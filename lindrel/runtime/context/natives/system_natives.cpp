// The system natives that act on the context and the process: performance settings, the
// script clock, sleeping, stopping, tracing and the byte copy.
#include <cstring>
#include <string>

#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/context_text.h"
#include "lindrel/runtime/context/natives/system_native_table.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "system/platform/port_log.h"
#include "system/platform/processor_count.h"

namespace {

// Serves both a null or negative argument and an object that refuses to have its memory locked.
const char kMemMoveNull[] = "memmove で引数がヌルです";

}  // namespace

// Like the other natives here, returns null on success with the answer pushed on the stack, or a
// message with nothing pushed. No argument, or a kind not listed, answers 0.
const char *BVSContext::NativeGetSystemPerformance(BVSArray &list) {
  const ObjectList &arguments = list.Elements();
  if (arguments.count > 1) return BVSMessage::kArgumentCount;
  int32_t kind = 0;
  if (const char *failure = GetIntegerArgument(kind, arguments, 0, 0)) return failure;
  int64_t value = 0;
  if (arguments.count == 1) {
    switch (kind) {
      case 1: value = -1; break;
      case 2: {
        const BVSEnvironment *environment = BVSNatives::ScriptEnvironmentOf(image);
        value = environment != nullptr && environment->GetAcceptOtherDirectories() ? 1 : 0;
        break;
      }
      case 3: value = SSystem::GetLogicalProcessorCount(); break;
      default: break;
    }
  }
  PushObject(BVSInteger::Create(this, value, BVSInteger::kFull));
  return nullptr;
}

// Both arguments are read before the kind is looked at, so a bad value fails for each kind. Kinds
// other than 0 and 2 change nothing, and the value is simply handed back.
const char *BVSContext::NativeSetSystemPerformance(BVSArray &list) {
  const ObjectList &arguments = list.Elements();
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  int32_t kind = 0;
  int32_t value = 0;
  if (const char *failure = GetIntegerArgument(kind, arguments, 0, 0)) return failure;
  if (const char *failure = GetIntegerArgument(value, arguments, 1, 0)) return failure;
  // Kind 0 fails the call instead of being ignored as other unsupported kinds are.
  if (kind == 0) return "Windows processor feature control is unavailable on ARM64";
  if (kind == 2) {
    // The flag only picks how script paths are read: file confinement holds whatever it says.
    if (BVSEnvironment *environment = BVSNatives::ScriptEnvironmentOf(image)) {
      environment->SetAcceptOtherDirectories(value != 0);
    }
  }
  PushObject(BVSInteger::Create(this, value, BVSInteger::kFull));
  return nullptr;
}

// Answers the running total in elapsedTime, not the clock itself. With the last sample at
// 4294967290 and the clock now at 4, the step added is 10. A gap of more than about 49.7 days
// between calls would lose a whole turn of the clock.
const char *BVSContext::NativeGetCurrentTime(BVSArray &list) {
  if (list.Elements().count != 0) return BVSMessage::kArgumentCount;
  const uint32_t now = MonotonicMilliseconds();
  // Unsigned 32-bit difference: the count goes on past the wrap of the millisecond clock.
  elapsedTime += static_cast<uint32_t>(now - lastSampleTime);
  // The same reading is used for the step and as the new sample; a second reading would drop the
  // time between the two.
  lastSampleTime = now;
  PushObject(BVSInteger::Create(this, static_cast<int64_t>(elapsedTime), BVSInteger::kFull));
  return nullptr;
}

// Zero or a negative time doesn't wait at all. The answer is 0 however the sleep ends.
const char *BVSContext::NativeSleep(BVSArray &list) {
  const ObjectList &arguments = list.Elements();
  if (arguments.count != 1) return BVSMessage::kArgumentCount;
  int32_t milliseconds = 0;
  if (const char *failure = GetIntegerArgument(milliseconds, arguments, 0, 0)) return failure;
  // Below one second a single wait is made, with no look at the execution state here.
  if (milliseconds < 1000) {
    if (milliseconds > 0) WaitForObject(nullptr, static_cast<uint32_t>(milliseconds), 1);
  } else {
    // Long sleeps look at the state every 100 ms, so a halted context wakes soon.
    const uint32_t start = MonotonicMilliseconds();
    const auto total = static_cast<uint32_t>(milliseconds);
    while (GetExecutionState() != kHalt) {
      const uint32_t elapsed = MonotonicMilliseconds() - start;
      if (elapsed >= total) break;
      // Can't go below zero, as the loop has already ended once elapsed reaches total.
      const uint32_t remaining = total - elapsed;
      // The last slice is cut to what is left: for 1050 ms, after 1000 ms have passed the wait is
      // 50. A wait result of 2 ends the sleep early.
      if (WaitForObject(nullptr, remaining < 100 ? remaining : 100, 1) == 2) break;
    }
  }
  PushObject(BVSInteger::Create(this, 0, BVSInteger::kFull));
  return nullptr;
}

// One argument is required but its value is never read. This only sets the state and returns; no
// waiting is done here.
const char *BVSContext::NativeSuspend(BVSArray &list) {
  if (list.Elements().count != 1) return BVSMessage::kArgumentCount;
  SetExecutionState(kInterrupt);
  PushObject(BVSInteger::Create(this, 0, BVSInteger::kFull));
  return nullptr;
}

// kHalt is the state that the loop in NativeSleep looks for.
const char *BVSContext::NativeExit(BVSArray &list) {
  if (list.Elements().count != 0) return BVSMessage::kArgumentCount;
  SetExecutionState(kHalt);
  PushObject(BVSInteger::Create(this, 0, BVSInteger::kFull));
  return nullptr;
}

const char *BVSContext::NativeTrace(BVSArray &list) {
  const ObjectList &arguments = list.Elements();
  if (arguments.count != 1) return BVSMessage::kArgumentCount;
  EWideString text;
  if (const char *failure = GetStringArgument(text, arguments, 0, nullptr)) return failure;
  const std::string line = BVSContextText::ToUtf8(text.GetText() != nullptr ? text.GetText() : L"");
  // The text goes in as an argument for "%s", so percent signs in a script's text are printed as
  // they are.
  kestrin::platform::sdl::LogMessage(1, "LegacyLindrel", "%s", line.c_str());
  // The empty test has to come first, since back() on an empty string is undefined. A line without
  // its own newline gets one as a second message.
  if (line.empty() || line.back() != '\n') {
    kestrin::platform::sdl::LogMessage(1, "LegacyLindrel", "%s", "\n");
  }
  PushObject(BVSInteger::Create(this, 0, BVSInteger::kFull));
  return nullptr;
}

// The destination is locked before the source, and both locks are given back before the
// destination moves from the argument list to the stack.
const char *BVSContext::NativeMemMove(BVSArray &list) {
  ObjectList &arguments = list.Elements();
  if (arguments.count != 3) return BVSMessage::kArgumentCount;
  int32_t size = 0;
  if (const char *failure = GetIntegerArgument(size, arguments, 2, 0)) return failure;
  BVSObject *destination = arguments.items[0];
  BVSObject *source = arguments.items[1];
  // A negative size would reach outside both objects; the objects check the range.
  if (destination == nullptr || source == nullptr || size < 0) return kMemMoveNull;
  void *to = destination->LockMemory(0, size, true);
  // The source isn't locked when the destination has refused, so only the destination can be left
  // to unlock on failure.
  const void *from = to != nullptr ? source->LockMemory(0, size, false) : nullptr;
  if (to == nullptr || from == nullptr) {
    if (to != nullptr) destination->UnlockMemory(0, size, to, true);
    return kMemMoveNull;
  }
  // The two ranges may overlap, for example when both arguments reach the same memory, so memcpy
  // wouldn't do.
  if (size != 0) std::memmove(to, from, static_cast<size_t>(size));
  source->UnlockMemory(0, size, const_cast<void *>(from), false);
  destination->UnlockMemory(0, size, to, true);
  // The destination itself is the function's value.
  for (uint32_t i = 1; i < arguments.count; ++i) arguments.items[i - 1] = arguments.items[i];
  // [destination, source, size] has become [source, size]. The destination is now held by the
  // stack alone, not by the stack and the list both.
  --arguments.count;
  PushObject(destination);
  return nullptr;
}
