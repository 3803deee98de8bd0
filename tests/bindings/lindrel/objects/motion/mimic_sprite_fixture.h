// A device bound to a stand-in GL parent and sprites loading the fixture project through it.
#pragma once

#include <memory>
#include <string>

#include "bindings/lindrel/objects/motion/bvs_mimic_device.h"
#include "bindings/lindrel/objects/motion/bvs_mimic_sprite.h"
#include "bindings/lindrel/objects/motion/legacy_motion_service.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "motion_rig.h"

namespace motionrig {

class MimicSpriteTest : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    device = std::make_unique<BVSMimicDevice>(environment);
    dev = device.get();
    BVSSpriteObjects::LegacyMotionGLParent parent;
    parent.window = &glWindow;
    parent.context = &glContext;
    parent.majorVersion = 3;
    ASSERT_TRUE(device->GetService()->InitializeGLES(parent));
  }
  void TearDown() override {
    device.reset();
    MotionTest::TearDown();
  }
  // LoadPlayer's result.
  int64_t Load(BVSMimicSprite &sprite, const std::string &path = kProjectPath) {
    const std::wstring wide(path.begin(), path.end());
    return Call(sprite, L"LoadPlayer", {new BVSReference(dev), new BVSString(wide.c_str())}).value;
  }
  static BVSString *Text(const wchar_t *text) { return new BVSString(text); }
  static BVSInteger *Int(int64_t v) { return new BVSInteger(v); }
  static BVSReal *Real(double v) { return new BVSReal(v); }
  // The runtime's count of live players.
  uint32_t LivePlayers() {
    return dev->GetService()->Call([](KestrinMotionRuntime *runtime) {
      KestrinMotionStats stats{};
      kestrin_motion_get_stats(runtime, &stats);
      return stats.players;
    });
  }

  int glWindow = 0;
  int glContext = 0;
  std::unique_ptr<BVSMimicDevice> device;
  BVSMimicDevice *dev = nullptr;  // the device, also when a test gave it to the context's globals
};

}  // namespace motionrig
