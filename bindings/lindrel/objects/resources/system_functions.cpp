/*
 * Runs the functions that scripts call by name, found through one table either directly or, with a
 * "bvs_" prefix, among the runtime's registered functions. A function reads its arguments through
 * the small helpers here and normally pushes one result object on the context and returns null.
 * Wrong arguments come back as a returned failure text with nothing pushed, whereas failures to
 * open a file are pushed as a status number the script can test. The settings shared between the
 * functions live in one process-wide record of atomics.
 */
#include "bindings/lindrel/objects/resources/system_functions.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "base/bsl_file_object.h"
#include "base/bsl_sync_object.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/context_text.h"
#include "lindrel/runtime/context/natives/plugin_functions.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/files/save_files.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "bindings/lindrel/objects/window/window_bridge.h"
#include "bindings/lindrel/objects/window/window_display_defaults.h"
#include "system/platform/port_log.h"

namespace BVSScriptObjects {

namespace {

// Null selects SystemContextWaitSlice.
std::atomic<SystemWaitSlice> g_waitSlice{nullptr};

// Returned as a failure, not pushed as a status, when the second argument of a load or save holds
// no object.
const char kSystemNoObjectArgument[] = "引数にオブジェクトが指定されていません。";

const char *SystemCode(int32_t code) { return BVSContext::ResultCode(code); }

// When no integer can be created nothing is pushed, and the caller gets a failure instead of a
// missing result.
const char *PushSystemInteger(BVSContext *context, int64_t value) {
  BVSInteger *integer = BVSInteger::Create(context, value, BVSInteger::kFull);
  if (integer == nullptr) return SystemCode(1);
  context->PushObject(integer);
  return nullptr;
}

// Turns the outcome of a file operation, null for success, into a number for the script; the call
// itself then counts as successful.
const char *PushSystemStatus(BVSContext *context, const char *result) {
  return PushSystemInteger(context, BVSFile::StatusOf(result));
}

uint32_t SystemArgumentCount(BVSArray *arguments) { return arguments != nullptr ? arguments->GetCount() : 0; }

// Follows references, so callers get the object itself. The index is not checked here; callers
// compare the argument count first.
BVSObject *SystemArgument(BVSArray *arguments, uint32_t index) {
  return arguments != nullptr ? FollowReferences(arguments->Elements().GetAt(index)) : nullptr;
}

const char *SystemText(BVSContext *context, BVSArray *arguments, uint32_t index, EWideString &out,
                       const wchar_t *fallback = nullptr) {
  // A null argument array is treated as an empty list, so a missing argument is handled by the
  // context in the same way in both cases.
  static ObjectList empty;
  return context->GetStringArgument(out, arguments != nullptr ? arguments->Elements() : empty, index, fallback);
}

const char *SystemInteger(BVSContext *context, BVSArray *arguments, uint32_t index, int32_t fallback,
                          int32_t &out) {
  static ObjectList empty;
  return context->GetIntegerArgument(out, arguments != nullptr ? arguments->Elements() : empty, index, fallback);
}

// GetText can give null, so the functions called with the result always get a terminated string.
const wchar_t *SystemWide(const EWideString &text) { return text.GetText() != nullptr ? text.GetText() : L""; }

// Answers 0 without looking at its arguments, so a script that calls one of these names carries
// on.
const char *SystemNothing(BVSContext *context, BVSArray *) { return PushSystemInteger(context, 0); }

const char *SystemUpdateWindow(BVSContext *context, BVSArray *) {
  // The Window whose display opened last redraws and presents now; without one there is
  // nothing to update.
  return PushSystemInteger(context, BVSWindow::UpdateMainWindow());
}

// One slice of WaitTime. A change of the context's state wakes it: a pause (the host's state
// copy, a paused game) parks the context here, where its safepoint can be taken, and the time
// parked does not count; a halt or an interrupt ends the wait as a stop does.
int32_t SystemContextWaitSlice(BVSContext *context, int32_t milliseconds) {
  BSLSyncObject *state = context->GetEvent(BVSContextServices::ContextEvent::kState);
  // The deadline is fixed once, so being woken early does not lengthen the slice: 100 ms becomes
  // 100000000 ns from now.
  std::uint64_t end = BSLWaitClockNowNs() + static_cast<std::uint64_t>(milliseconds) * 1000000ull;
  for (;;) {
    const std::uint64_t now = BSLWaitClockNowNs();
    if (now >= end) return 4;
    // Rounds up to whole milliseconds: 2000001 ns left gives 3, and 1 ns gives 1. Rounding down
    // would ask for waits of 0 ms and spin until the deadline.
    const auto left = static_cast<int32_t>((end - now + 999999) / 1000000);
    const int32_t code = context->WaitForObject(state, left, BVSContextServices::kWaitAbortable);
    if (code != 0) return code;  // 4: the slice ran out; 2: the wait was aborted
    // The state event has fired, which says only that something changed, so the state is read to
    // decide. In any state not handled below the loop waits out the rest of the slice.
    const int32_t now_state = context->GetExecutionState();
    if (now_state == BVSContext::kPause) {
      const std::uint64_t parked = BSLWaitClockNowNs();
      context->ParkWhilePaused();
      // Moves the deadline by the time spent parked: with 40 ms left, a pause of five seconds
      // still leaves 40 ms.
      end += BSLWaitClockNowNs() - parked;
    } else if (now_state == BVSContext::kHalt || now_state == BVSContext::kInterrupt) {
      return 2;
    }
  }
}

// Waits in slices of at most 100 ms, so 250 becomes 100, 100 and 50. Zero or a negative time
// returns at once with the result 0.
const char *SystemWaitTime(BVSContext *context, BVSArray *arguments) {
  int32_t ms = 0;
  if (const char *failure = SystemInteger(context, arguments, 0, 0, ms)) return failure;
  const SystemWaitSlice wait = g_waitSlice.load() != nullptr ? g_waitSlice.load() : &SystemContextWaitSlice;
  while (ms > 0) {
    const int32_t slice = std::min(ms, 100);
    const int32_t code = wait(context, slice);
    ms -= slice;
    // A slice that was signalled or ran out counts as used and the wait goes on. Any other code,
    // such as 2 for a stop, ends the wait as a failure with no result pushed.
    if (code != 0 && code != 4) return SystemCode(code);
  }
  return PushSystemInteger(context, 0);
}

// Common body of LoadObject and LoadContextTitle, which differ only in the flag handed to
// LoadInto. The target object must already exist, since the saved data is loaded into it.
const char *SystemLoadFromSave(BVSContext *context, BVSArray *arguments, bool object) {
  if (SystemArgumentCount(arguments) != 2) return BVSMessage::kArgumentCount;
  EWideString path;
  if (const char *failure = SystemText(context, arguments, 0, path)) return failure;
  BVSObject *target = SystemArgument(arguments, 1);
  if (target == nullptr) return kSystemNoObjectArgument;
  BVSFile file;
  const char *result = file.OpenPath(SystemWide(path), 18, context);
  if (result == nullptr) result = SaveFiles::LoadInto(&file, context, target, object);
  // Also reached after a failed open, so there is one way out once the file object exists.
  file.CloseAll();
  return PushSystemStatus(context, result);
}

const char *SystemLoadObject(BVSContext *context, BVSArray *arguments) { return SystemLoadFromSave(context, arguments, true); }
const char *SystemLoadContextTitle(BVSContext *context, BVSArray *arguments) {
  return SystemLoadFromSave(context, arguments, false);
}

// The arguments are checked before the file is opened, so a call without an object does not touch
// an existing save.
const char *SystemSaveObject(BVSContext *context, BVSArray *arguments) {
  if (SystemArgumentCount(arguments) != 2) return BVSMessage::kArgumentCount;
  EWideString path;
  if (const char *failure = SystemText(context, arguments, 0, path)) return failure;
  BVSObject *object = SystemArgument(arguments, 1);
  if (object == nullptr) return kSystemNoObjectArgument;
  BVSFile file;
  const char *result = file.OpenPath(SystemWide(path), 5, context);
  if (result == nullptr) {
    SaveFiles::MarkSaveDestinations(&file);
    result = SaveFiles::WriteSave(&file, object, nullptr, false, false, context);
  }
  file.CloseAll();
  return PushSystemStatus(context, result);
}

// Writes the preview first and the context after it. The second argument is optional and passed on
// as null when absent.
const char *SystemSaveContext(BVSContext *context, BVSArray *arguments) {
  const uint32_t count = SystemArgumentCount(arguments);
  if (count < 1 || count > 2) return BVSMessage::kArgumentCount;
  EWideString path;
  if (const char *failure = SystemText(context, arguments, 0, path)) return failure;
  BVSFile file;
  const char *result = file.OpenPath(SystemWide(path), 5, context);
  if (result == nullptr) {
    SaveFiles::MarkSaveDestinations(&file);
    int32_t width = 0, height = 0, previewWidth = 0, previewHeight = 0;
    GetDisplayDefaults(&width, &height);
    BVSExecutionImage *image = context->GetImage();
    BVSObject *screen = image != nullptr ? FollowReferences(image->FindGlobalObject(L"screen")) : nullptr;
    // A screen of a script class derived from Sprite is pictured through its Sprite part.
    if (screen != nullptr) screen = screen->IsTypeOf(L"Sprite");
    // A preview width of 0 or less makes SavePreviewSize answer false, which lets a script turn
    // the preview off.
    if (screen != nullptr &&
        SavePreviewSize(width, height, SystemDefaults().savePreviewWidth.load(), &previewWidth, &previewHeight)) {
      // A failed preview is logged and the save goes on: losing the picture must not cost the
      // player the saved state.
      if (const char *failure = SaveFiles::SaveThumbnail(&file, screen, previewWidth, previewHeight)) {
        kestrin::platform::sdl::LogMessage(3, "LegacyLindrel", "SaveContext preview failed: %s",
                                           BVSContext::ResultText(failure));
      }
    }
    result = SaveFiles::SaveContextLogged(&file, count > 1 ? SystemArgument(arguments, 1) : nullptr, false, context);
  }
  file.CloseAll();
  return PushSystemStatus(context, result);
}

const char *SystemLoadContext(BVSContext *context, BVSArray *arguments) {
  if (SystemArgumentCount(arguments) != 1) return BVSMessage::kArgumentCount;
  EWideString path;
  if (const char *failure = SystemText(context, arguments, 0, path)) return failure;
  BVSFile file;
  if (const char *failure = file.OpenPath(SystemWide(path), 18, context)) {
    file.CloseAll();
    return PushSystemStatus(context, failure);
  }
  // This result is handed on as it is; only a failure to open the file becomes a status number for
  // the script.
  return SaveFiles::LoadContextMember(&file, context, false);
}

const char *SystemGetOptionalFuncFlag(BVSContext *context, BVSArray *) {
  return PushSystemInteger(context, SystemDefaults().optionalFunctionFlag.load());
}

const char *SystemSetOptionalFuncFlag(BVSContext *context, BVSArray *arguments) {
  int32_t value = 0;
  if (const char *failure = SystemInteger(context, arguments, 0, 0, value)) return failure;
  SystemDefaults().optionalFunctionFlag.store(value);
  return PushSystemInteger(context, 0);
}

// Without an argument the width goes back to 94, the value ResetSystemObjectDefaults also sets.
// The number is stored unchecked, as SavePreviewSize rejects what is not positive.
const char *SystemSetSavePreviewWidth(BVSContext *context, BVSArray *arguments) {
  int32_t value = 94;
  if (const char *failure = SystemInteger(context, arguments, 0, 94, value)) return failure;
  SystemDefaults().savePreviewWidth.store(value);
  return PushSystemInteger(context, 0);
}

// Answers with a Point structure holding the default display size, not the size of a window that
// is open.
const char *SystemGetScreenSize(BVSContext *context, BVSArray *) {
  int32_t width = 0, height = 0;
  GetDisplayDefaults(&width, &height);
  BVSStructure *point = context->CreateStructureOrEmpty(L"Point");
  if (point == nullptr) return SystemCode(1);
  point->SetMemberInteger(L"x", width);
  point->SetMemberInteger(L"y", height);
  context->PushObject(point);
  return nullptr;
}

const char *SystemOutputLogText(BVSContext *context, BVSArray *arguments) {
  EWideString text;
  if (const char *failure = SystemText(context, arguments, 0, text, L"")) return failure;
  // The text is passed as an argument to a fixed format, so percent signs in it are printed and
  // not interpreted.
  kestrin::platform::sdl::LogMessage(1, "LegacyLindrel", "OutputLogText: %s",
                                     BVSContextText::ToUtf8(SystemWide(text)).c_str());
  return PushSystemInteger(context, 0);
}

// The old file's bytes copied to the new one; the old file stays.
const char *SystemRenameSaveFile(BVSContext *context, BVSArray *arguments) {
  if (SystemArgumentCount(arguments) != 2) return BVSMessage::kArgumentCount;
  EWideString from, to;
  if (const char *failure = SystemText(context, arguments, 0, from)) return failure;
  if (const char *failure = SystemText(context, arguments, 1, to)) return failure;
  // The whole file is held in memory, and the inner block ends the use of the source before the
  // target is opened.
  std::vector<uint8_t> bytes;
  {
    BVSFile source;
    if (const char *failure = source.OpenPath(SystemWide(from), 18, context)) {
      source.CloseAll();
      return PushSystemStatus(context, failure);
    }
    BSLFileObject *stream = source.GetCurrentStream();
    const uint64_t length = stream != nullptr ? stream->GetLargeLength() : 0;
    // Exactly 2147483648 bytes are still accepted; a larger file answers 1 before any memory is
    // set aside for it.
    if (stream == nullptr || length > (uint64_t{1} << 31)) return PushSystemInteger(context, 1);
    bytes.resize(length);
    // An empty file counts as complete without a read, and as written below without a write, so it
    // is copied as an empty file.
    const bool complete = length == 0 || stream->Read(bytes.data(), length) == length;
    source.CloseAll();
    if (!complete) return PushSystemInteger(context, 1);
  }
  BVSFile target;
  if (const char *failure = target.OpenPath(SystemWide(to), 5, context)) {
    target.CloseAll();
    return PushSystemStatus(context, failure);
  }
  BSLFileObject *stream = target.GetCurrentStream();
  const bool written = stream != nullptr && (bytes.empty() || stream->Write(bytes.data(), bytes.size()) == bytes.size());
  // Closing can still fail to commit the data, so the file is closed before the result is worked
  // out, and 0 needs both the write and the close to succeed.
  const bool commitFailed = target.CloseAll();
  return PushSystemInteger(context, written && !commitFailed ? 0 : 1);
}

struct SystemFunctionRow {
  const wchar_t *name;
  SystemFunction function;
};

// Names are compared letter by letter, so the odd spellings must stay: scripts import them in this
// form. The entries with SystemNothing let such an import succeed although nothing happens.
const SystemFunctionRow kSystemFunctions[] = {
    {L"UpdateWindow", &SystemUpdateWindow},
    {L"WaitTime", &SystemWaitTime},
    {L"LoadObject", &SystemLoadObject},
    {L"SaveObject", &SystemSaveObject},
    {L"SaveContext", &SystemSaveContext},
    {L"LoadContext", &SystemLoadContext},
    {L"LoadContextTitle", &SystemLoadContextTitle},
    {L"GetOptionalFuncFlag", &SystemGetOptionalFuncFlag},
    {L"SetOptionalFuncFlag", &SystemSetOptionalFuncFlag},
    {L"SetCopperationLevel", &SystemNothing},
    {L"ShowCursor", &SystemNothing},
    {L"SetPerformanceFlag", &SystemNothing},
    {L"SetSavePreviewWidth", &SystemSetSavePreviewWidth},
    {L"PlayMCI", &SystemNothing},
    {L"Lock", &SystemNothing},
    {L"Unlock", &SystemNothing},
    {L"EnableIME", &SystemNothing},
    {L"OutputLogText", &SystemOutputLogText},
    {L"GetScreenSize", &SystemGetScreenSize},
    {L"RenameSaveFile", &SystemRenameSaveFile},
    {L"ShellOpenFile", &SystemNothing},
    {L"GetPuroductName", &SystemNothing},
};

}  // namespace

// Created on first use, so it is ready even for code that runs during static initialisation.
SystemObjectDefaults &SystemDefaults() {
  static SystemObjectDefaults defaults;
  return defaults;
}

void ResetSystemObjectDefaults(bool commandQueueDefault) {
  SystemDefaults().optionalFunctionFlag.store(0);
  // Keep 94 equal to the member's initial value and to the fallback in SystemSetSavePreviewWidth.
  SystemDefaults().savePreviewWidth.store(94);
  SystemDefaults().commandQueueDefault.store(commandQueueDefault);
}

void GetDisplayDefaults(int32_t *width, int32_t *height) {
  const WindowDisplayDefaults defaults = CurrentWindowDisplayDefaults();
  *width = defaults.width;
  *height = defaults.height;
}

// Scales the shorter side in proportion and rounds down: 640 x 480 with a long side of 94 gives 94
// x 70, since 94 * 480 / 640 is 70.5. A square screen takes the second branch and gives 94 x 94.
// The product is formed in 64 bits so that large sizes do not overflow. When the answer is false
// the outputs are left untouched.
bool SavePreviewSize(int32_t width, int32_t height, int32_t longSide, int32_t *previewWidth, int32_t *previewHeight) {
  if (width <= 0 || height <= 0 || longSide <= 0) return false;
  if (height < width) {
    *previewWidth = longSide;
    *previewHeight = static_cast<int32_t>(int64_t{longSide} * height / width);
  } else {
    *previewWidth = static_cast<int32_t>(int64_t{longSide} * width / height);
    *previewHeight = longSide;
  }
  return true;
}

// Expects the bare name, such as "WaitTime", without the "bvs_" prefix used for registration, and
// the case of the letters counts.
SystemFunction BVSFindPortPluginFunction(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  for (const SystemFunctionRow &row : kSystemFunctions) {
    if (std::wcscmp(row.name, name) == 0) return row.function;
  }
  return nullptr;
}

void InstallSystemFunctions() {
  for (const SystemFunctionRow &row : kSystemFunctions) {
    const std::string full = "bvs_" + BVSContextText::ToUtf8(row.name);
    // An earlier entry of the same name is removed first, so installing again replaces it.
    BVSNatives::UnregisterPluginFunction(full.c_str());
    // The table stores an untyped pointer, so a function listed here must have exactly the
    // SystemFunction signature; the compiler cannot check it past this cast.
    BVSNatives::RegisterPluginFunction(full.c_str(), reinterpret_cast<void *>(row.function));
  }
}

// WaitTime picks its wait before its first slice, so a change made during a running wait applies
// from the next call.
void SetSystemWaitSliceForTesting(SystemWaitSlice wait) { g_waitSlice.store(wait); }

}  // namespace BVSScriptObjects
