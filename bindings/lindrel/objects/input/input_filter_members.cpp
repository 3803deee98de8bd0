// The input filter's 18 script members.
#include <cwchar>
#include <mutex>

#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "bindings/lindrel/objects/input/bvs_input_filter.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/pointers/element_types.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "system/thread/system_locks.h"
#include "lindrel/runtime/objects/script_type_part.h"

namespace {

const wchar_t *const kFilterMembers[BVSInputFilter::kMemberCount] = {
    L"LoadInputFilter", L"DeleteInputFilter", L"OpenFilter",          L"CloseFilter",
    L"GetInputEvent",   L"FlushInputQueue",   L"GetCapturedJoyStick", L"GetStickPosition",
    L"IsJoyButtonPushing", L"GetJoyButtonPushed", L"FlushJoyButtonPushed", L"ResetJoyButtonPushing",
    L"GetCursorPos",    L"MoveCursorPos",     L"AddFilter",           L"RemoveFilter",
    L"GetFilter",       L"DispatchEvent",
};

// Script argument counts (the object not counted).
const uint8_t kFilterCounts[BVSInputFilter::kMemberCount][2] = {
    {1, 1}, {0, 0}, {1, 2}, {0, 0}, {2, 2}, {1, 1}, {0, 0}, {1, 2}, {1, 2},
    {1, 2}, {0, 2}, {0, 2}, {0, 0}, {2, 2}, {2, 2}, {1, 1}, {1, 1}, {2, 2},
};

const char kFilterNeedsEvent[] = "InputFilter requires an InputEvent reference";

const char *PushFilterInteger(BVSContextServices *context, int64_t value) {
  BVSInteger *integer = BVSInteger::Create(context, value, BVSInteger::kFull);
  if (integer == nullptr) return BVSContext::ResultCode(1);
  context->PushObject(integer);
  return nullptr;
}

const char *FilterInteger(ObjectList &arguments, uint32_t index, int64_t fallback, int64_t &out) {
  out = fallback;
  BVSObject *object = FollowReferences(arguments.GetAt(index));
  if (object == nullptr) return nullptr;
  if (object->GetKind() == BVSKind::kInteger) {
    out = static_cast<BVSInteger *>(object)->GetValue();
    return nullptr;
  }
  return object->ToInteger(&out) == nullptr ? nullptr : BVSMessage::kIntegerArgument;
}

BVSStructure *FilterStructure(ObjectList &arguments, uint32_t index) {
  return BSLCast<BVSStructure>(FollowReferences(arguments.GetAt(index)));
}

BVSInputFilter::KeyEvent ReadInputEvent(BVSStructure &structure) {
  BVSInputFilter::KeyEvent event;
  event.device = structure.GetMemberInteger(L"idType", 0);
  event.deviceNumber = structure.GetMemberInteger(L"iDevNum", 0);
  event.key = structure.GetMemberInteger(L"iKeyNum", 0);
  const EWideString command = structure.GetMemberText(L"strCommand", L"");
  event.command = command.GetText() != nullptr ? command.GetText() : L"";
  event.commandPriority = event.device == BVSInputFilter::kSignal ? 1 : 0;
  return event;
}

void WriteInputEvent(const BVSInputFilter::KeyEvent &event, BVSStructure &structure) {
  structure.SetMemberInteger(L"idType", event.device);
  structure.SetMemberInteger(L"iDevNum", event.deviceNumber);
  structure.SetMemberInteger(L"iKeyNum", event.key);
  structure.SetMemberText(L"strCommand", event.command.c_str());
}

BVSStructure *NewFilterStructure(BVSContextServices *context, const wchar_t *name) {
  BVSContext *execution = BVSFile::ExecutionContextOf(context);
  return execution != nullptr ? execution->CreateStructureOrEmpty(name) : new (std::nothrow) BVSStructure(name);
}

}  // namespace

int32_t BVSInputFilter::FindMember(const wchar_t *name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < kMemberCount; ++i) {
    if (std::wcscmp(kFilterMembers[i], name) == 0) return i;
  }
  return -1;
}

const char *BVSInputFilter::ResolveMemberFunction(BVSContextServices *, int32_t *functionIndex, const wchar_t *name) {
  *functionIndex = FindMember(name);
  return *functionIndex < 0 ? "Unknown InputFilter method" : nullptr;
}

const char *BVSInputFilter::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                                 ObjectList &arguments) {
  if (functionIndex < 0 || functionIndex >= kMemberCount) return "Unknown InputFilter method";
  const uint32_t count = arguments.count > 0 ? arguments.count - 1 : 0;
  if (count < kFilterCounts[functionIndex][0] || count > kFilterCounts[functionIndex][1]) {
    return BVSMessage::kArgumentCount;
  }
  int64_t a = 0, b = 0;
  switch (functionIndex) {
    case 0: {
      EWideString path;
      if (const char *failure = context->GetStringArgument(path, arguments, 1, nullptr)) return failure;
      return PushFilterInteger(context, LoadFilterFile(path.GetText() != nullptr ? path.GetText() : L"", context));
    }
    case 1:
      Close();
      {
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        keyAssign_.clear();
      }
      return PushFilterInteger(context, 0);
    case 2: {
      if (const char *failure = FilterInteger(arguments, 1, 0, a)) return failure;
      const InputFilterWindowResolver resolver = GetWindowResolver();
      InputFilterWindow *window = nullptr;
      BVSObject *given = AsScriptType(arguments.GetAt(2), L"Window");
      if (resolver != nullptr && given != nullptr) window = resolver(given);
      if (window == nullptr && resolver != nullptr) {
        BVSContext *execution = BVSFile::ExecutionContextOf(context);
        BVSExecutionImage *image = execution != nullptr ? execution->GetImage() : nullptr;
        BVSObject *screen = image != nullptr ? FollowReferences(image->FindGlobalObject(L"screen")) : nullptr;
        if (screen != nullptr) window = resolver(screen);
      }
      if (window == nullptr) return "InputFilter.OpenFilter requires a Window";
      Open(window, a != 0);
      return PushFilterInteger(context, 0);
    }
    case 3:
      Close();
      return PushFilterInteger(context, 0);
    case 4: {
      BVSStructure *out = FilterStructure(arguments, 1);
      if (out == nullptr) return "InputFilter.GetInputEvent requires an InputEvent reference";
      if (const char *failure = FilterInteger(arguments, 2, -1, a)) return failure;
      KeyEvent event;
      const int32_t code = WaitInputEvent(event, static_cast<int32_t>(a), context);
      if (code == 0) WriteInputEvent(event, *out);
      return PushFilterInteger(context, code);
    }
    case 5:
      if (const char *failure = FilterInteger(arguments, 1, 0, a)) return failure;
      return PushFilterInteger(context, SetQueueLimit(a));
    case 6: {
      std::lock_guard<std::recursive_mutex> hold(mutex_);
      return PushFilterInteger(context, capturedJoysticks_);
    }
    case 7: {
      BVSStructure *out = FilterStructure(arguments, 1);
      if (out == nullptr) return "InputFilter.GetStickPosition requires a vector reference";
      if (const char *failure = FilterInteger(arguments, 2, 0, a)) return failure;
      double position[3] = {};
      const int32_t code = GetStickPosition(static_cast<int32_t>(a), position);
      if (code == 0) {
        out->SetMemberReal(L"x", position[0]);
        out->SetMemberReal(L"y", position[1]);
        out->SetMemberReal(L"z", position[2]);
      }
      return PushFilterInteger(context, code);
    }
    case 8:
    case 9: {
      if (const char *failure = FilterInteger(arguments, 1, 0, a)) return failure;  // key
      if (const char *failure = FilterInteger(arguments, 2, 0, b)) return failure;  // joystick
      std::lock_guard<std::recursive_mutex> hold(mutex_);
      if (a < 0 || a >= kJoyButtons || b < 0 || b >= joystickCount_) return PushFilterInteger(context, 0);
      const uint32_t word = joyButtons_[b][a];
      return PushFilterInteger(context, functionIndex == 8 ? ((word & 0x80000000u) != 0 ? -1 : 0) : (word & 0x7FFFFFFFu));
    }
    case 10:
    case 11: {
      if (const char *failure = FilterInteger(arguments, 1, 0, a)) return failure;   // joystick
      if (const char *failure = FilterInteger(arguments, 2, -1, b)) return failure;  // key
      std::lock_guard<std::recursive_mutex> hold(mutex_);
      if (a < 0 || a >= joystickCount_) return PushFilterInteger(context, 1);
      const uint32_t keep = functionIndex == 10 ? 0x80000000u : 0x7FFFFFFFu;
      for (int32_t key = 0; key < kJoyButtons; ++key) {
        if (b < 0 || b >= kJoyButtons || b == key) joyButtons_[a][key] &= keep;
      }
      return PushFilterInteger(context, 0);
    }
    case 12: {
      BVSStructure *point = NewFilterStructure(context, L"Point");
      if (point == nullptr) return BVSContext::ResultCode(1);
      std::lock_guard<std::recursive_mutex> hold(mutex_);
      // Truncated through 64 bits, then cut as the member takes an int: a NaN the host sent
      // reads as 0, a far position keeps its low bits.
      point->SetMemberInteger(L"x", static_cast<int32_t>(BVSElementType::TruncateToInteger(cursorX_)));
      point->SetMemberInteger(L"y", static_cast<int32_t>(BVSElementType::TruncateToInteger(cursorY_)));
      context->PushObject(point);
      return nullptr;
    }
    case 13: {
      if (const char *failure = FilterInteger(arguments, 1, 0, a)) return failure;
      if (const char *failure = FilterInteger(arguments, 2, 0, b)) return failure;
      int32_t result = 1;
      {
        // The move reaches the sprites' mouse listeners, which may throw: both locks are scoped.
        // The system lock is held throughout, so the window cannot finish going away meanwhile;
        // the filter's own lock is not: the move takes the window's filter lock, which comes
        // before the filter's (a thread holding it may be waiting for the filter's lock).
        BVSSpriteObjects::SpriteSystemLockHold system;
        InputFilterWindow *window = nullptr;
        double oldX = 0, oldY = 0;
        {
          std::lock_guard<std::recursive_mutex> hold(mutex_);
          window = window_;
          oldX = cursorX_;
          oldY = cursorY_;
          if (window != nullptr) {
            cursorX_ = static_cast<double>(a);
            cursorY_ = static_cast<double>(b);
          }
        }
        if (window != nullptr) {
          if (window->MoveLogicalCursor(static_cast<double>(a), static_cast<double>(b))) {
            result = 0;
          } else {
            std::lock_guard<std::recursive_mutex> hold(mutex_);
            cursorX_ = oldX;
            cursorY_ = oldY;
          }
        }
      }
      return PushFilterInteger(context, result);
    }
    default: {
      BVSStructure *input = FilterStructure(arguments, 1);
      if (input == nullptr) return kFilterNeedsEvent;
      const KeyEvent in = ReadInputEvent(*input);
      if (!in.IsValid()) return BVSContext::ResultCode(3);
      if (functionIndex == 14) {
        BVSStructure *output = FilterStructure(arguments, 2);
        if (output == nullptr) return "InputFilter.AddFilter requires an output InputEvent reference";
        return PushFilterInteger(context, SetKeyAssign(in, ReadInputEvent(*output)));
      }
      if (functionIndex == 15) {
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        keyAssign_.erase(in);
        return PushFilterInteger(context, 0);
      }
      if (functionIndex == 16) {
        KeyEvent out = in;
        {
          std::lock_guard<std::recursive_mutex> hold(mutex_);
          const auto found = keyAssign_.find(in);
          if (found != keyAssign_.end()) out = found->second;
        }
        BVSStructure *result = NewFilterStructure(context, L"InputEvent");
        if (result == nullptr) return BVSContext::ResultCode(1);
        WriteInputEvent(out, *result);
        context->PushObject(result);
        return nullptr;
      }
      if (const char *failure = FilterInteger(arguments, 2, 0, a)) return failure;
      return PushFilterInteger(context, TranslateEvent(in, a != 0) ? -1 : 0);
    }
  }
}
