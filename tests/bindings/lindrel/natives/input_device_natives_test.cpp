/*
 * Calls the joystick, vibrator and clipboard natives by name and checks two results for each call:
 * the returned message, empty when the machine reports no error, and register 0, which holds the
 * native's answer. Where a native changes its object, the test also reads the C++ object behind
 * the address. The fixture installs the natives first and swaps in a window resolver that accepts
 * buffer objects, so captures work without a real window. The last test checks the native tables
 * directly, without a machine.
 */
#include <gtest/gtest.h>

#include "vm/memory/buffer_object.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/input_device_objects.h"
#include "vm/natives/native_tables.h"
#include "system/file/s_smart_buffer.h"
#include "tests/vm/natives/native_call_fixture.h"

namespace {

// Windows stand in as buffer objects here: the device never touches the window it is given.
uint8_t deviceTestWindow;
MovenaGL::MGLWindow *BufferAsWindow(BVSMovena2::Object *object) {
  return BSLCast<BVSMovena2::BufferObject>(static_cast<BSLObject *>(object)) != nullptr
             ? reinterpret_cast<MovenaGL::MGLWindow *>(&deviceTestWindow)
             : nullptr;
}

class InputDeviceNativesTest : public vmtest::NativeCallTest {
 protected:
  void SetUp() override {
    NativeCallTest::SetUp();
    BVSMovena2::InstallGraphicsNatives();
    // The resolver is set through a free function and would outlast this fixture, so the old one
    // is kept for TearDown to put back.
    previous_ = BVSMovena2::SetCaptureWindowResolver(&BufferAsWindow);
  }
  void TearDown() override {
    BVSMovena2::SetCaptureWindowResolver(previous_);
    NativeCallTest::TearDown();
  }
  BVSMovena2::CaptureWindowResolver previous_ = nullptr;
};

TEST_F(InputDeviceNativesTest, TheJoystickRecordsItsWindowAndCapturesItAgainAfterALoad) {
  const uint64_t joystick = New(L"MovenaGL_UI_JoyStick");
  const uint64_t window = ExactBlock(8);
  EXPECT_EQ(Call(L"MovenaGL_UI_JoyStick_BeginCapture", {joystick, window, 5}), L"");
  EXPECT_EQ(R0(), ~uint64_t{0});
  auto *object = ObjectAt<BVSMovena2::JoyStickObject>(joystick);
  // The object records the window's selector, not a host pointer, which is what lets a loaded copy
  // look the window up again.
  EXPECT_EQ(object->GetCaptureWindow(), BVSMovena2::SelectorOf(window));

  SSystem::SSmartBuffer stream;
  ASSERT_EQ(object->SaveObject(&stream, machine_.get(), Context()), 0);
  // Saving leaves the stream at its end, so it is rewound before the load.
  stream.Seek(0, SSystem::SeekBegin);
  BVSMovena2::JoyStickObject loaded;
  ASSERT_EQ(loaded.LoadObject(&stream, machine_.get(), Context()), 0);
  EXPECT_EQ(loaded.FixUpPointers(machine_.get(), Context()), -1);  // captured again
  EXPECT_EQ(loaded.GetCaptureFlags(), 5u);
  // With the window's object removed, the recorded selector no longer leads to a buffer and the
  // same fix-up answers 0 instead of -1.
  machine_->RemoveObject(window, Context());
  EXPECT_EQ(loaded.FixUpPointers(machine_.get(), Context()), 0);  // no window there any more

  // Releasing clears the record, with a window (-1) or without one (1).
  for (const uint64_t given : {uint64_t{0}, ExactBlock(8)}) {
    // Each pass captures afresh, so the release has a record to clear; the second pass would
    // otherwise start with none.
    EXPECT_EQ(Call(L"MovenaGL_UI_JoyStick_BeginCapture", {joystick, ExactBlock(8), 5}), L"");
    EXPECT_NE(object->GetCaptureWindow(), 0u);
    EXPECT_EQ(Call(L"MovenaGL_UI_JoyStick_ReleaseCapture", {joystick, given}), L"");
    EXPECT_EQ(R0(), given != 0 ? ~uint64_t{0} : 1u);
    EXPECT_EQ(object->GetCaptureWindow(), 0u);
  }

  // A null window is no machine error: the native answers 1 and records nothing.
  EXPECT_EQ(Call(L"MovenaGL_UI_JoyStick_BeginCapture", {joystick, 0, 5}), L"");
  EXPECT_EQ(R0(), 1u);
  EXPECT_EQ(object->GetCaptureWindow(), 0u);
  EXPECT_EQ(Call(L"MovenaGL_UI_JoyStick_WaitReadyCapture", {joystick, 10}), L"");
  EXPECT_EQ(R0(), ~uint64_t{0});
  // A block of 55 bytes is refused with a message, while a null joyState passes the pointer check
  // and answers -1.
  EXPECT_EQ(Call(L"MovenaGL_UI_JoyStick_PollJoyStick", {joystick, ExactBlock(55), 0}),
            L"invalid pointer for joyState at JoyStick::PollJoyStick");
  EXPECT_EQ(Call(L"MovenaGL_UI_JoyStick_PollJoyStick", {joystick, 0, 0}), L"");
  EXPECT_EQ(R0(), ~uint64_t{0});

  SSystem::SSmartBuffer cut;
  // The length is given because the text holds zero bytes; the record breaks off after five bytes
  // and the load must answer 1.
  cut.Write("\1\0\0\0\2", 5);
  cut.Seek(0, SSystem::SeekBegin);
  EXPECT_EQ(loaded.LoadObject(&cut, machine_.get(), Context()), 1);
}

TEST_F(InputDeviceNativesTest, TheVibratorKeepsItsPatternAndNeverStarts) {
  const uint64_t vibrator = New(L"MovenaGL_UI_Vibrator");
  const uint64_t pattern = ExactBlock(12);
  const uint32_t values[3] = {10, 20, 30};
  std::memcpy(vmtest::Bytes(Context(), pattern, 12), values, 12);
  // SetPattern leaves register 0 alone, which shows only if a known value was there before the
  // call.
  SetR0(42);
  EXPECT_EQ(Call(L"MovenaGL_UI_Vibrator_SetPattern", {vibrator, pattern, 3, 1, 7}), L"");
  EXPECT_EQ(R0(), 42u);
  auto *device = ObjectAt<MovenaGL::UI::MGLVibrator>(vibrator);
  ASSERT_EQ(device->GetPatternCount(), 3u);
  EXPECT_EQ(device->GetPattern()[2], 30u);
  // Three values need 12 bytes, but only 8 remain from pattern + 4, so the call is refused.
  EXPECT_EQ(Call(L"MovenaGL_UI_Vibrator_SetPattern", {vibrator, pattern + 4, 3, 1, 7}),
            L"invalid pointer for Vibrator::SetPattern");
  // A null pattern empties the stored one even though the count passed is 3.
  EXPECT_EQ(Call(L"MovenaGL_UI_Vibrator_SetPattern", {vibrator, 0, 3, 0, 0}), L"");
  EXPECT_EQ(device->GetPatternCount(), 0u);
  EXPECT_EQ(Call(L"MovenaGL_UI_Vibrator_Start", {vibrator}), L"");
  EXPECT_EQ(R0(), 1u);
  EXPECT_EQ(Call(L"MovenaGL_UI_Vibrator_IsInstalled", {vibrator}), L"");
  EXPECT_EQ(R0(), 0u);
  // The address is valid but belongs to a buffer, so the check of the object's type must refuse
  // it.
  EXPECT_EQ(Call(L"MovenaGL_UI_Vibrator_Stop", {pattern}), L"invalid this pointer at Vibrator::Stop");
}

TEST_F(InputDeviceNativesTest, TheClipboardNeverHoldsText) {
  EXPECT_EQ(Call(L"MovenaGL_UI_Clipboard_SetPlaneText", {0, Text(u"copied")}), L"");
  EXPECT_EQ(Call(L"MovenaGL_UI_Clipboard_HasPlaneText"), L"");
  EXPECT_EQ(R0(), 0u);
  const uint64_t record = Block(16);
  // The marker value shows that GetPlaneText leaves the record untouched when it answers 0.
  vmtest::PutQuad(Context(), record, 0x77);
  EXPECT_EQ(Call(L"MovenaGL_UI_Clipboard_GetPlaneText", {record}), L"");
  EXPECT_EQ(R0(), 0u);
  EXPECT_EQ(vmtest::Quad(Context(), record), 0x77u);
  EXPECT_EQ(Call(L"MovenaGL_UI_Clipboard_GetPlaneText", {ExactBlock(8)}),
            L"invalid pointer for strText at UI::Clipboard::GetPlaneText");
  // Rows of names the tables do not have are not installed.
  EXPECT_FALSE(BVSMovena2::InstallSystemCallRow(L"MovenaGL_UI_Clipboard_Clear", nullptr));
}

}  // namespace

namespace {

// Only the machine's own rows can be filled: a name outside them is refused.
TEST(GraphicsNativeRowsTest, NamesOutsideTheBuiltInRowsAreRefused) {
  // This test has no fixture to install the natives, so it does so itself and can run alone.
  BVSMovena2::InstallGraphicsNatives();
  EXPECT_FALSE(BVSMovena2::InstallSystemCallRow(L"MovenaGL_Image_NoSuchNative", nullptr));
  EXPECT_FALSE(BVSMovena2::InstallClassNativeRow(L"MovenaGL_NoSuchClass", nullptr));
  EXPECT_NE(BVSMovena2::FindSystemCallRow(L"MovenaGL_Image_LockBuffer"), nullptr);
  EXPECT_NE(BVSMovena2::FindClassNativeRow(L"MovenaGL_WindowMenu"), nullptr);
  // The refused install above must not have added a row under that name.
  EXPECT_EQ(BVSMovena2::FindSystemCallRow(L"MovenaGL_Image_NoSuchNative"), nullptr);
}

}  // namespace
