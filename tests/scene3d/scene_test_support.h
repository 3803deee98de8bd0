// Shared pieces of the scene tests: the system locks, a memory stream, a saving mapper double and
// frame comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "common/movenagl/object/mgl_object.h"
#include "system/thread/s_thread.h"
#include "tests/support/system_locks_hold.h"
#include "tests/media/media_test_support.h"

namespace scene_test {

using media_test::Bytes;
using media_test::MemoryFile;

class SceneTest : public ::testing::Test {
 protected:
  void TearDown() override { SSystem::SThread::SetLocalStorage(MovenaGL::MGLObjectSavingMapper::kStorageName, nullptr); }

 private:
  // Made before and destroyed after every member of a derived fixture, which may use them.
  RuxalTest::SystemLocksHold locks_;
};

// Names objects it was told about; finds them again.
class NamingMapper : public MovenaGL::MGLObjectSavingMapper {
 public:
  std::map<std::wstring, SSystem::SObject *> objects;
  std::map<const void *, std::wstring> names;
  void Name(const std::wstring &name, MovenaGL::MGLObject *object) {
    objects[name] = object;
    names[object] = name;
  }
  const wchar_t *GetObjectName(MovenaGL::MGLObject *object) override {
    auto it = names.find(object);
    return it != names.end() ? it->second.c_str() : nullptr;
  }
  SSystem::SObject *FindObjectByName(const wchar_t *name) override {
    auto it = objects.find(name);
    return it != objects.end() ? it->second : nullptr;
  }
  void Install() { SSystem::SThread::SetLocalStorage(kStorageName, static_cast<SSystem::SObject *>(this)); }
};

inline void ExpectNear3(const double *actual, std::initializer_list<double> expected, double tolerance = 1e-9) {
  int i = 0;
  for (double e : expected) {
    EXPECT_NEAR(actual[i], e, tolerance) << "element " << i;
    ++i;
  }
}

inline void WriteU32(Bytes &b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace scene_test
