// Helpers of the basic-form tests: memory images and image sets, a host sprite that records the
// commands and captures it is asked for, and an item listener that logs its calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/form/mglx_basic_form.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_image_set.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_item.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "tests/movenaglx_sprite/sprite/sprite_test_support.h"

namespace form_test {

using MovenaGL::MGLBasicForm;

// Notes when the form it is listed in ends.
class FormEndProbe : public MGLBasicForm::TimerListener {
 public:
  explicit FormEndProbe(bool *ended) : ended_(ended) {}
  int32_t OnTimer(MGLBasicForm *, uint32_t) override { return MGLBasicForm::disposeKeep; }
  int32_t OnFormReleased(MGLBasicForm *) override {
    *ended_ = true;
    return MGLBasicForm::disposeDelete;
  }
  int32_t Stop(MGLBasicForm *) override { return MGLBasicForm::disposeKeep; }

 private:
  bool *ended_;
};

class FormTest : public sprite_test::SpriteTest {
 protected:
  // Images live as long as the test.
  MovenaGL::MGLImage *Solid(uint32_t width, uint32_t height, uint32_t argb = 0xFFFFFFFF) {
    MovenaGL::MGLImage *image = sprite_test::MakeSolidImage(width, height, argb);
    EXPECT_NE(image, nullptr);
    images_.emplace_back(image);
    return image;
  }
  // A set of (frame name, image) entries; the image may be null.
  MovenaGL::MGLBasicFormImageSet *Set(std::vector<std::pair<std::wstring, MovenaGL::MGLImageObject *>> entries) {
    auto *set = new MovenaGL::MGLBasicFormImageSet();
    for (auto &[name, image] : entries) set->AddEntry(name.c_str(), image, name.c_str());
    sets_.emplace_back(set);
    return set;
  }
  std::vector<std::unique_ptr<MovenaGL::MGLImage>> images_;
  std::vector<std::unique_ptr<MovenaGL::MGLBasicFormImageSet>> sets_;
};

struct PostedCommand {
  std::wstring name;
  int64_t param, code;
  int32_t priority;
  bool overwritable;
  bool operator==(const PostedCommand &) const = default;
};

// The sprite that shows a form: records what reaches it.
class RecordingHost : public MovenaGL::MGLSpriteFormed {
 public:
  bool PostCommand(const wchar_t *command, int64_t param, int64_t code, int32_t priority, bool overwritable) override {
    posted.push_back({command, param, code, priority, overwritable});
    return true;
  }
  bool OnCommand(const wchar_t *command, int64_t param, int64_t code, int32_t priority, bool overwritable) override {
    received.push_back({command, param, code, priority, overwritable});
    return true;
  }
  int32_t SetMouseCapture() override {
    ++captures;
    return 0;
  }
  int32_t ReleaseMouseCapture() override {
    ++releases;
    return 0;
  }
  std::vector<PostedCommand> posted;
  std::vector<PostedCommand> received;
  int captures = 0, releases = 0;
};

// Logs every listener call as a short text.
class LoggingItemListener : public MGLBasicForm::ItemListener {
 public:
  bool OnItemCommand(MGLBasicForm::Item *item, uint32_t value, const wchar_t *) override {
    log.push_back("command " + Name(item) + " " + std::to_string(value));
    return takeCommands;
  }
  void OnItemMouseLeave(MGLBasicForm::Item *item) override { log.push_back("leave " + Name(item)); }
  bool OnItemButtonDown(MGLBasicForm::Item *item, const float[2], uint32_t button) override {
    log.push_back("down " + Name(item) + " " + std::to_string(button));
    return answerDown;
  }
  static std::string Name(MGLBasicForm::Item *item) {
    std::string text;
    if (item != nullptr && item->name != nullptr) {
      for (const wchar_t *c = item->name; *c != 0; ++c) text.push_back(static_cast<char>(*c));
    }
    return text;
  }
  std::vector<std::string> log;
  bool takeCommands = false;
  bool answerDown = false;
};

// An image item at (x, y) showing an image, hit testable.
inline MGLBasicForm::Image *PlacedImage(MovenaGL::MGLImageObject *image, float x, float y) {
  auto *item = new MGLBasicForm::Image();
  item->SetImage(image);
  item->hitTestable = true;
  item->position[0] = x;
  item->position[1] = y;
  return item;
}

}  // namespace form_test
