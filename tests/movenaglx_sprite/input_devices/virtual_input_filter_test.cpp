// The virtual input device's window side: the input filter called by a window's tree mouse and
// key interfaces (a double records where the window's references point) and the polling timer.
#include <gtest/gtest.h>

#include <string>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/input/mglx_virtual_input.h"
#include "system/object/s_smart_reference.h"
#include "system/thread/system_locks.h"

namespace {

using MovenaGL::MGLVirtualInput;
using VFEvent = MGLVirtualInput::InputEvent;

// The window's two listener references, as the tree interfaces hold them.
SSystem::SSmartReference<MovenaGL::MGLObject> filterTestMouseRef;
// A smart reference turns null when its object is destroyed; the last test relies on this after
// the devices are gone.
SSystem::SSmartReference<MovenaGL::MGLObject> filterTestKeyRef;

// The window argument is ignored, since one pair of references stands for the only window a test
// uses. A null listener clears the reference.
void FilterTestSetMouse(MovenaGL::MGLSprite *, MovenaGL::MGLObject *listener) { filterTestMouseRef = listener; }
void FilterTestSetKey(MovenaGL::MGLSprite *, MovenaGL::MGLObject *listener) { filterTestKeyRef = listener; }

class VirtualInputFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    // The hooks are shared by the whole process and must be in place before a device attaches to a
    // window. TearDown puts empty ones back and drops both references, so no listener reaches the
    // next test.
    MovenaGL::MGLVirtualInputWindowHooks hooks;
    hooks.setTreeMouseListener = FilterTestSetMouse;
    hooks.setTreeKeyListener = FilterTestSetKey;
    MovenaGL::mglxSetVirtualInputWindowHooks(hooks);
  }
  void TearDown() override {
    MovenaGL::mglxSetVirtualInputWindowHooks(MovenaGL::MGLVirtualInputWindowHooks{});
    filterTestMouseRef = nullptr;
    filterTestKeyRef = nullptr;
  }
};

// Empties the queue, oldest event first; GetInputEvent answers nonzero once nothing is left.
std::vector<VFEvent> FilterTestDrain(MGLVirtualInput &device) {
  std::vector<VFEvent> events;
  VFEvent e;
  while (device.GetInputEvent(e) == 0) events.push_back(e);
  return events;
}

TEST_F(VirtualInputFilterTest, WheelButtonsAndKeysBecomeInputEvents) {
  MGLVirtualInput device;
  MGLVirtualInput::InputFilter &filter = device.GetInputFilter();
  VFEvent wheelUp;
  wheelUp.typeDevice = MGLVirtualInput::deviceMouse;
  wheelUp.codeKey = 38;
  device.AddFilter(wheelUp, VFEvent{MGLVirtualInput::deviceJoyStick, 6, 4, {}});  // not consulted for the wheel
  // Three wheel calls queue two events: code 38 for delta -1 and 40 for delta 1, nothing for 0.
  // False means the window goes on handling the input.
  EXPECT_FALSE(filter.OnMouseWheel(nullptr, -1, 0, 0, 0));
  EXPECT_FALSE(filter.OnMouseWheel(nullptr, 0, 0, 0, 0));
  EXPECT_FALSE(filter.OnMouseWheel(nullptr, 1, 0, 0, 0));
  EXPECT_FALSE(filter.OnRButtonDown(nullptr, 0, 0, 0));
  // The flags are combined with the key, 0x41 | 0x100000 = 0x100041. The key-up that follows
  // queues no event of its own.
  EXPECT_FALSE(filter.OnKeyDown(nullptr, 0x41, 0x100000));
  EXPECT_FALSE(filter.OnKeyUp(nullptr, 0x41, 0x100000));
  EXPECT_FALSE(device.IsJoyButtonPushing(4, 6));
  const auto events = FilterTestDrain(device);
  struct FilterExpected {
    int32_t type;
    int64_t code;
  };
  const FilterExpected expected[] = {{1, 38}, {1, 40}, {1, 2}, {0, 0x100041}};
  ASSERT_EQ(events.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(events[i].typeDevice, expected[i].type) << i;
    EXPECT_EQ(events[i].numDevice, 0) << i;
    EXPECT_EQ(events[i].codeKey, expected[i].code) << i;
  }
}

TEST_F(VirtualInputFilterTest, PrefilterPushesJoysticksButNeverAddsCommands) {
  MGLVirtualInput device;
  MGLVirtualInput::InputFilter &filter = device.GetInputFilter();
  // An event lists type, device number and code, so this is button code 4 on joystick 6. The
  // button queries take the code first, hence (4, 6) below.
  device.AddFilter(VFEvent{0, 0, 13, {}}, VFEvent{MGLVirtualInput::deviceJoyStick, 6, 4, {}});
  VFEvent toCommand;
  toCommand.typeDevice = MGLVirtualInput::deviceCommand;
  toCommand.strCommand = MGLVirtualInput::WideToUTF16(L"Go");
  device.AddFilter(VFEvent{0, 0, 27, {}}, toCommand);

  filter.OnKeyDown(nullptr, 13, 0);
  EXPECT_TRUE(device.IsJoyButtonPushing(4, 6));
  filter.OnKeyUp(nullptr, 13, 0);
  EXPECT_FALSE(device.IsJoyButtonPushing(4, 6));
  filter.OnKeyDown(nullptr, 27, 0);
  // The filter for key 27 leads to a command, which is dropped here; the key itself is still
  // queued.
  EXPECT_EQ(device.GetCommandCount(), 0u);
  const auto events = FilterTestDrain(device);
  // Key 13 yields the joystick event and its own, key 27 only its own, and the key-up adds none.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].typeDevice, MGLVirtualInput::deviceJoyStick) << "the joystick event comes first";
  EXPECT_EQ(events[1].codeKey, 13);
  EXPECT_EQ(events[2].codeKey, 27);
}

TEST_F(VirtualInputFilterTest, CommandsAreConsumedAndThePollCommandIsNotQueued) {
  MGLVirtualInput device;
  MGLVirtualInput::InputFilter &filter = device.GetInputFilter();
  // True although both queues stay empty: the poll command is swallowed, so the window does not
  // handle it further.
  EXPECT_TRUE(filter.OnCommand(nullptr, L"ID_WINDOW_POLL_JOY_STICK", 1, 2, 3, false));
  EXPECT_EQ(device.GetCommandCount(), 0u);
  EXPECT_EQ(device.GetInputQueueCount(), 0u);
  EXPECT_TRUE(filter.OnCommand(nullptr, L"Menu/Save", 7, 8, 5, true));
  MGLVirtualInput::Command out;
  ASSERT_EQ(device.GetCommand(out), 0);
  EXPECT_EQ(out.nParam, 7);
  EXPECT_EQ(out.nCode, 8);
  EXPECT_EQ(out.nPriority, 5);
  EXPECT_TRUE(out.fOverwritable);

  // A command is momentary: a joystick button it is filtered to is pushed once and let go.
  VFEvent jump;
  jump.typeDevice = MGLVirtualInput::deviceCommand;
  jump.strCommand = MGLVirtualInput::WideToUTF16(L"Jump");
  device.AddFilter(jump, VFEvent{MGLVirtualInput::deviceJoyStick, 6, 4, {}});
  EXPECT_TRUE(filter.OnCommand(nullptr, L"Jump", 0, 0, 0, false));
  // The push count remembers the press after the button is released, so a program that looks only
  // later still notices it.
  EXPECT_EQ(device.GetJoyButtonPushed(4, 6), 1u);
  EXPECT_FALSE(device.IsJoyButtonPushing(4, 6));
  // Filtering to a button does not use the command up; it is queued as well.
  ASSERT_EQ(device.GetCommand(out), 0);
  EXPECT_EQ(std::u16string(out.strFullID.GetText(), out.strFullID.GetLength()), u"Jump");
}

TEST_F(VirtualInputFilterTest, AttachDetachAndDestructionLeaveTheWindowClean) {
  // Declared outside the inner block so that it outlives both devices and can be inspected after
  // they are destroyed.
  MovenaGL::MGLSprite window;
  {
    MGLVirtualInput other;
    other.AttachPostListenerToWindow(&window);
    MGLVirtualInput device;
    // The second device takes over both listener references, but each device keeps its own timer
    // in the window, hence the count of 2 below.
    device.AttachPostListenerToWindow(&window);
    // The reference holds a base pointer, so it is cast through the class record before the
    // addresses are compared.
    EXPECT_EQ(filterTestMouseRef.Get()->DynamicCast(&MGLVirtualInput::InputFilter::kClassRecord),
              static_cast<void *>(&device.GetInputFilter()));
    auto *keyListener = static_cast<MovenaGL::MGLSpriteKeyListener *>(
        filterTestKeyRef.Get()->DynamicCast(&MovenaGL::MGLSpriteKeyListener::kClassRecord));
    EXPECT_EQ(keyListener, device.GetInputFilter().GetKeyFace());
    EXPECT_EQ(window.GetTimerCount(), 2u);
    // Detaching clears the window's listeners even when they belong to another device.
    other.DetachPostListenerToWindow(&window);
    EXPECT_EQ(filterTestMouseRef.Get(), nullptr);
    EXPECT_EQ(filterTestKeyRef.Get(), nullptr);
    EXPECT_EQ(window.GetTimerCount(), 1u);
    EXPECT_EQ(other.GetPollingTimer(), nullptr);
    window.OnTimer(16);
    EXPECT_EQ(window.GetTimerCount(), 1u) << "a live device keeps its timer";
    // Attaching again adds a timer while the earlier one is still listed: 1 + 1 = 2.
    device.AttachPostListenerToWindow(&window);
    EXPECT_EQ(window.GetTimerCount(), 2u);
  }
  // Both devices are gone: the references died with the filter, the timers on the next tick.
  EXPECT_EQ(filterTestMouseRef.Get(), nullptr);
  EXPECT_EQ(filterTestKeyRef.Get(), nullptr);
  // Destroying a device does not take its timers out of the window. They go when the window next
  // ticks and finds their device gone.
  window.OnTimer(16);
  EXPECT_EQ(window.GetTimerCount(), 0u);
}

}  // namespace
