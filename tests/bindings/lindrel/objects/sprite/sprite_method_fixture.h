// Calling Sprite methods directly, the way the execution context does: by name to an index,
// then the call by index with the receiver in entry 0. The runtime is set up for the test's
// span; log lines are kept for the cases that check them.
#pragma once

#include <gtest/gtest.h>

#include <SDL3/SDL_log.h>

#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_settings.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "tests/lindrel/compiler/support/whole_program.h"

namespace spritetest {

// Every SDL log line while it lives.
class SpriteLogCapture {
 public:
  SpriteLogCapture() {
    SDL_GetLogOutputFunction(&previous_, &previousData_);
    SDL_SetLogOutputFunction(&SpriteLogCapture::Write, this);
    SDL_SetLogPriorities(SDL_LOG_PRIORITY_TRACE);
  }
  ~SpriteLogCapture() {
    SDL_ResetLogPriorities();
    SDL_SetLogOutputFunction(previous_, previousData_);
  }
  SpriteLogCapture(const SpriteLogCapture &) = delete;
  SpriteLogCapture &operator=(const SpriteLogCapture &) = delete;

  static void SDLCALL Write(void *self, int, SDL_LogPriority priority, const char *text) {
    auto *capture = static_cast<SpriteLogCapture *>(self);
    std::lock_guard<std::mutex> lock(capture->mutex_);
    capture->lines_.push_back({priority, text != nullptr ? text : ""});
  }
  // Whether a line at that priority contains the text (priority 0: any).
  bool Has(const std::string &text, int priority = 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &line : lines_) {
      if ((priority == 0 || line.first == priority) && line.second.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string All() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (const auto &line : lines_) all += std::to_string(line.first) + " " + line.second + "\n";
    return all;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<int, std::string>> lines_;
  SDL_LogOutputFunction previous_ = nullptr;
  void *previousData_ = nullptr;
};

// A dynamic structure of a script class name with Integer members.
inline BVSStructure *MakeRecord(const wchar_t *typeName, std::initializer_list<std::pair<const wchar_t *, int32_t>> members) {
  auto *record = new BVSStructure(typeName);
  for (const auto &member : members) record->SetMemberInteger(member.first, member.second);
  return record;
}

class SpriteMethodFixture : public ::testing::Test {
 public:
  struct MethodResult {
    const char *error = nullptr;  // null, a message or a small code
    BVSObject *value = nullptr;   // the pushed result (owned by the fixture until the next call)
    int64_t Integer() const {
      BVSObject *object = FollowReferences(value);
      return object != nullptr && object->GetKind() == BVSKind::kInteger ? static_cast<BVSInteger *>(object)->GetValue()
                                                                          : INT64_MIN;
    }
    std::string Error() const {
      if (error == nullptr) return "";
      if (BVSContext::IsResultCode(error)) return "code " + std::to_string(reinterpret_cast<intptr_t>(error));
      return error;
    }
  };

 protected:
  SpriteMethodFixture() { BVSSpriteObjects::ApplySpriteCompatibility(false, false); }
  ~SpriteMethodFixture() override {
    DropValue();
    for (BVSObject *object : owned_) delete object;
  }

  std::unique_ptr<BVSSprite> NewSprite() { return std::unique_ptr<BVSSprite>(BVSSprite::CreateWithCallbackNative()); }

  // Keeps an argument object alive for the test.
  template <class T>
  T *Keep(T *object) {
    owned_.push_back(object);
    return object;
  }
  BVSInteger *Int(int64_t value) { return Keep(new BVSInteger(value)); }
  BVSReal *Real(double value) {
    auto *real = new BVSReal();
    real->SetValue(value);
    return Keep(real);
  }
  BVSString *Text(const wchar_t *text) { return Keep(new BVSString(text)); }

  // Calls the method by name with the arguments (not taken); the value stays until the next call.
  MethodResult Call(BVSSprite &sprite, const wchar_t *name, std::initializer_list<BVSObject *> arguments = {}) {
    DropValue();
    MethodResult result;
    int32_t index = -1;
    if (const char *failed = sprite.ResolveMemberFunction(&context, &index, name)) {
      result.error = failed;
      return result;
    }
    return CallIndex(sprite, index, arguments);
  }
  MethodResult CallIndex(BVSSprite &sprite, int32_t index, std::initializer_list<BVSObject *> arguments = {}) {
    DropValue();
    MethodResult result;
    ObjectList list;
    list.Add(nullptr);
    for (BVSObject *argument : arguments) list.Add(argument);
    const uint32_t depth = context.objectStack.GetCount();
    result.error = sprite.InvokeMemberFunction(&context, index, list);
    list.Clear();
    if (context.objectStack.GetCount() > depth) value_ = context.PopAboveFrame();
    result.value = value_;
    return result;
  }

  compilertest::ProgramRuntime runtime;
  BVSContext context;
  SpriteLogCapture log;

 private:
  void DropValue() {
    if (value_ != nullptr) context.ReleaseTemporary(value_);
    value_ = nullptr;
  }
  BVSObject *value_ = nullptr;
  std::vector<BVSObject *> owned_;
};

}  // namespace spritetest
