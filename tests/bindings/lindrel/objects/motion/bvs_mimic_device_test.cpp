// The script MimicDevice: argument checks, the GL parent handed to the service once, the
// renderer's readiness as its result, and no saved body.
#include <memory>
#include <string>

#include "bindings/lindrel/objects/motion/bvs_mimic_device.h"
#include "bindings/lindrel/objects/motion/install_motion_objects.h"
#include "bindings/lindrel/objects/motion/legacy_motion_service.h"
#include "bindings/lindrel/objects/sprite/motion_parent_gl.h"
#include "bindings/lindrel/objects/window/bvs_window.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "motion/runtime/motion_runtime_seams.h"
#include "motion_rig.h"
#include "system/platform/system_paths.h"
#include "tests/lindrel/runtime/support/file_test_context.h"
#include "tools/gl_rig/gl_rig.h"
#include "tests/system/log_capture.h"

namespace {

// Runs the script MimicDevice through its own method calls and checks the result codes, the window
// it refers to and the state of the motion service behind it. This pointer is the switch for the
// tests: the installed lookup hands it out as GL parent for whichever script window is passed to
// Initialize. While it is null, Initialize gives -1; with a rig's window it gives 0, and with a
// second rig's window after that 1. The fixture installs the lookup after the motion objects and
// removes it before the base tear-down.
MovenaGL::MGLAbstractWindow *g_parent_window = nullptr;
MovenaGL::MGLAbstractWindow *TestWindowOf(BVSObject *) { return g_parent_window; }

class MimicDevice : public motionrig::MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    BVSMotionObjects::InstallMotionObjects();
    // The rig's windows are not SDL windows of the registry; their parents are taken as given.
    motion::InstallGlParentCheck(nullptr);
    BVSSpriteObjects::InstallMotionParentWindowLookup(&TestWindowOf);
  }
  void TearDown() override {
    g_parent_window = nullptr;
    BVSSpriteObjects::InstallMotionParentWindowLookup(nullptr);
    MotionTest::TearDown();
  }
  // A plain substring search over the captured lines, so an expected text may leave out whatever
  // surrounds it.
  static bool Logged(ruxal_test::LogCapture &log, const std::string &text) {
    for (const auto &line : log.Texts()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(MimicDevice, MethodsCheckTheirArgumentsFirst) {
  BVSMimicDevice device(environment);
  BVSWindow window;
  EXPECT_EQ(Call(device, L"Initialize", {new BVSInteger(1)}).failure, "MimicDevice.Initialize requires Window");
  EXPECT_EQ(Call(device, L"Initialize", {}).failure, "関数の引数の数が一致しません。");
  EXPECT_EQ(Call(device, L"Release", {new BVSInteger(1)}).failure, "関数の引数の数が一致しません。");
  EXPECT_EQ(Call(device, L"Draw", {}).failure, "Unknown MimicDevice method");
  ObjectList one;
  one.Add(&device);
  // Index 7 is passed straight to the dispatcher, because a call by name cannot carry a method
  // index that does not exist.
  EXPECT_STREQ(device.InvokeMemberFunction(&records, 7, one), "Invalid MimicDevice method index");
  EXPECT_EQ(device.GetWindowReference().GetTarget(), nullptr) << "a refused call changes nothing";
  // The file is null: the refusal has to come back without anything being written.
  EXPECT_EQ(device.Serialize(nullptr, &records), std::string(BVSMimicDevice::kNoSavedBody));
  EXPECT_EQ(device.UnaryOperation(&records, 0), BVSContext::ResultCode(-1));
}

TEST_F(MimicDevice, AnUnusableParentGivesMinusOneAndKeepsTheWindow) {
  BVSMimicDevice device(environment);
  BVSWindow window;
  // No parent window is set in this test, so the lookup gives null. That is the result -1, not a
  // script failure, and the reference to the window is stored all the same.
  EXPECT_EQ(Call(device, L"Initialize", {new BVSReference(&window)}).value, -1);
  EXPECT_EQ(device.GetWindowReference().GetTarget(), &window);
  // 15 is 31 without the bit 16. The renderer test below sees 31 once a parent is bound, so 15
  // here shows that the binding never happened.
  EXPECT_EQ(device.GetService()->Capabilities(), 15u) << "GLES untouched";
  EXPECT_EQ(Call(device, L"Release", {}).value, 0);
  EXPECT_EQ(device.GetWindowReference().GetTarget(), nullptr);
}

// A copy refers to the same window; a device assigned from another takes over its window.
TEST_F(MimicDevice, CopiesAndAssignmentsCarryTheWindow) {
  BVSMimicDevice device(environment);
  BVSWindow window;
  ASSERT_EQ(Call(device, L"Initialize", {new BVSReference(&window)}).value, -1);
  std::unique_ptr<BVSObject> copy(device.Duplicate());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(static_cast<BVSMimicDevice *>(copy.get())->GetWindowReference().GetTarget(), &window);
  BVSMimicDevice other(environment);
  // Assign takes the copy over, so the unique_ptr has to let go of it first; keeping it would
  // delete the object twice.
  ASSERT_EQ(other.Assign(&records, copy.release()), nullptr);
  // The window arrives by assignment alone, as Initialize is never called on this device.
  EXPECT_EQ(other.GetWindowReference().GetTarget(), &window);
  EXPECT_EQ(other.GetService(), device.GetService());
}

TEST_F(MimicDevice, TheSameParentBindsOnceAnotherIsRefused) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.window->HasContext());
  BVSMimicDevice device(environment);
  BVSMimicDevice twin(environment);
  EXPECT_EQ(device.GetService(), twin.GetService()) << "one service per environment";
  BVSWindow window;
  g_parent_window = rig.window;
  ruxal_test::LogCapture log;
  EXPECT_EQ(Call(device, L"Initialize", {new BVSReference(&window)}).value, 0);
  EXPECT_TRUE(Logged(log, "MimicDevice.Initialize: shared GL renderer ready (caps=31)"));
  // The twin has not been initialized before, yet it succeeds with the same parent because the
  // binding belongs to the shared service and not to one device.
  EXPECT_EQ(Call(twin, L"Initialize", {new BVSReference(&window)}).value, 0) << "no second GLES set-up";

  gltest::Rig other;
  // The script window stays the same and only the GL window behind it changes, so the result 1
  // comes from comparing GL parents.
  g_parent_window = other.window;
  EXPECT_EQ(Call(device, L"Initialize", {new BVSReference(&window)}).value, 1);
  EXPECT_EQ(device.GetService()->Capabilities(), 31u) << "the first binding stays";
}

TEST_F(MimicDevice, AContextWithoutAGameEnvironmentGetsNoDeviceAndNoLogLine) {
  ruxal_test::LogCapture log;
  EXPECT_EQ(BVSRuntime::CreatePlatformObject(&records, L"MimicDevice"), nullptr);
  EXPECT_FALSE(Logged(log, "MimicDevice"));
}

TEST_F(MimicDevice, ASecondEnvironmentCannotCreateOneWhileTheFirstLives) {
  // This device has to stay alive for the whole test: it keeps the motion service tied to the
  // first environment, and the refusal below depends on that.
  BVSMimicDevice device(environment);
  FileTestContext other(records, SSystem::GetSystemPaths().game_root);
  ruxal_test::LogCapture log;
  EXPECT_EQ(BVSRuntime::CreatePlatformObject(&other, L"MimicDevice"), nullptr);
  EXPECT_TRUE(Logged(log, "MimicDevice owner creation: Motion owner belongs to another game environment"));
  // Copies stay on the device's environment and share its service.
  std::unique_ptr<BVSObject> copy(device.Duplicate());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(static_cast<BVSMimicDevice *>(copy.get())->GetService(), device.GetService());
  // The source is a temporary the context takes back.
  EXPECT_EQ(device.Assign(&records, copy.release()), nullptr);
  BVSInteger number(3);
  // An object of another type gives result code 3 instead of a message.
  EXPECT_EQ(device.Assign(&records, &number), BVSContext::ResultCode(3));
}

}  // namespace
