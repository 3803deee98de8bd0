// The virtual input device: queues, the input map and its lookup, commands and the joystick
// table.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/input/mglx_virtual_input.h"
#include "system/thread/system_locks.h"

namespace {

using MovenaGL::MGLVirtualInput;
using VIEvent = MGLVirtualInput::InputEvent;

// The device needs SSystem's process-wide locks, and the check makes SetUp harmless when an
// earlier test in the same process has already created them.
class VirtualInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  }
};

// The code goes in unmasked, so modifier bits above the key value, as in 0x100041, travel with it
// into the queue and the map.
VIEvent VIKey(int64_t code) {
  VIEvent e;
  e.typeDevice = MGLVirtualInput::deviceKeyboard;
  e.codeKey = code;
  return e;
}

// The order here is joystick number, then key. The device's queries take the key first, so
// VIJoy(6, 4) is asked about as IsJoyButtonPushing(4, 6).
VIEvent VIJoy(int64_t number, int64_t key) {
  VIEvent e;
  e.typeDevice = MGLVirtualInput::deviceJoyStick;
  e.numDevice = number;
  e.codeKey = key;
  return e;
}

// The text is converted because the device's strings hold UTF-16, while wchar_t is 32 bits wide on
// some platforms.
VIEvent VICommand(const wchar_t *text) {
  VIEvent e;
  e.typeDevice = MGLVirtualInput::deviceCommand;
  e.strCommand = MGLVirtualInput::WideToUTF16(text);
  return e;
}

// A string without a buffer becomes an empty one here, since building a std::u16string from a null
// pointer is undefined. The length comes from the string itself, not from a search for a
// terminator.
std::u16string VIText(const SSystem::SString &s) {
  return s.GetText() != nullptr ? std::u16string(s.GetText(), s.GetLength()) : std::u16string();
}

TEST_F(VirtualInputTest, QueueKeepsTheNewestPressesUpToItsLimit) {
  MGLVirtualInput device;
  // Seventeen presses meet a default limit of 16, so the oldest one, 100, is dropped and 101 to
  // 116 are read back in order.
  for (int64_t i = 0; i < 17; ++i) device.PressInputEvent(VIKey(100 + i));
  VIEvent out;
  for (int64_t i = 1; i < 17; ++i) {
    ASSERT_EQ(device.GetInputEvent(out), 0);
    EXPECT_EQ(out.codeKey, 100 + i);
  }
  // A marker that no press uses, so that a write by the failing read would show.
  out.codeKey = -7;
  EXPECT_EQ(device.GetInputEvent(out), 1);
  EXPECT_EQ(out.codeKey, -7) << "an empty queue leaves the output alone";

  // Zero does not become the limit: the getter still answers 16 after it.
  device.SetInputQueueLimit(0);
  EXPECT_EQ(device.GetInputQueueLimit(), 16u);
  device.SetInputQueueLimit(1);
  // With room for one event each press pushes out the one before it: 0 and 1 are lost and 2 is
  // left.
  for (int64_t i = 0; i < 3; ++i) device.PressInputEvent(VIKey(i));
  EXPECT_EQ(device.GetInputQueueCount(), 1u);
  ASSERT_EQ(device.GetInputEvent(out), 0);
  EXPECT_EQ(out.codeKey, 2);
}

TEST_F(VirtualInputTest, InputMapFallsBackFromContextBitsAndChainsWithoutHanging) {
  // The value is 0x100041: a modifier bit above the key value 0x41, which is the letter A.
  const int64_t shiftA = 0x100000 | 0x41;
  {
    MGLVirtualInput device;
    device.AddInputMap(VIKey(shiftA), VIJoy(6, 4));
    device.PressInputEvent(VIKey(shiftA));
    EXPECT_TRUE(device.IsJoyButtonPushing(4, 6));
    device.ReleaseInputEvent(VIKey(shiftA));
    EXPECT_FALSE(device.IsJoyButtonPushing(4, 6));
    // The fallback runs one way. An event with modifier bits may use the entry of the plain key,
    // but a plain key does not find an entry made with modifier bits.
    device.PressInputEvent(VIKey(0x41));
    EXPECT_FALSE(device.IsJoyButtonPushing(4, 6)) << "plain A has no entry";
    // The count still holds the first press: releasing the button clears its pushed state but not
    // this number, and the unmapped plain A adds nothing.
    EXPECT_EQ(device.GetJoyButtonPushed(4, 6), 1u);
    // The queue reports the physical presses.
    VIEvent out;
    ASSERT_EQ(device.GetInputEvent(out), 0);
    EXPECT_EQ(out.codeKey, shiftA);
    EXPECT_EQ(out.typeDevice, MGLVirtualInput::deviceKeyboard);
  }
  {
    MGLVirtualInput device;
    device.AddInputMap(VIKey(0x41), VIJoy(6, 4));
    device.PressInputEvent(VIKey(shiftA));
    EXPECT_TRUE(device.IsJoyButtonPushing(4, 6)) << "Shift+A falls back to the entry of A";
  }
  {
    // Two entries that lead to each other, so a lookup that follows the chain to its end would
    // loop for ever.
    MGLVirtualInput device;
    device.AddInputMap(VIKey('A'), VIKey('B'));
    device.AddInputMap(VIKey('B'), VIKey('A'));
    // The answer is a pointer, not a copy owned by the test, so it is read before Unlock. Keep
    // reads of it inside the locked stretch.
    device.Lock(-1);
    const VIEvent *mapped = device.GetInputMapAs(VIKey('A'));
    ASSERT_NE(mapped, nullptr);
    // The chain goes from A to B and stops there, because the next step would lead back to the
    // event it began with.
    EXPECT_EQ(mapped->codeKey, 'B');
    device.Unlock();
    device.AddInputMap(VIKey('C'), VIKey('C'));
    EXPECT_EQ(device.GetInputMap().size(), 2u) << "an entry mapping an event to itself is not added";
    device.AddFilter(VIKey('C'), VIKey('C'));
    EXPECT_TRUE(device.GetPrefilterMap().empty());
  }
}

TEST_F(VirtualInputTest, MapStaysSortedAndAnEqualInputReplacesTheOutput) {
  MGLVirtualInput device;
  // The value 10 comes twice, so these six codes make five entries and the second 10 replaces the
  // output of the first.
  const int64_t codes[] = {50, 10, 40, 20, 30, 10};
  // The remainder keeps the joystick key within 0 to 35, the range of the joystick table; 50
  // becomes 14.
  for (int64_t c : codes) device.AddInputMap(VIKey(c), VIJoy(0, c % 36));
  device.AddInputMap(VICommand(L"b"), VIKey(1));
  device.AddInputMap(VICommand(L"ab"), VIKey(2));
  device.AddInputMap(VICommand(L"a"), VIKey(3));
  device.AddInputMap(VIJoy(-1, 0), VIKey(4));
  // This is a reference to the device's own map, so the removals further down show in map.size()
  // without fetching it again.
  const auto &map = device.GetInputMap();
  // Five keys, three commands and one joystick entry.
  ASSERT_EQ(map.size(), 9u);
  // Strictly less for each neighbouring pair proves two things at once: the map is in order, and
  // no two entries have an equal input.
  for (size_t i = 1; i < map.size(); ++i) {
    EXPECT_LT(MGLVirtualInput::CompareEvents(map[i - 1].input, map[i].input), 0) << "entry " << i;
  }
  // Commands are ordered by their text and a prefix comes before the longer string, although "ab"
  // was added before "a".
  EXPECT_EQ(VIText(map[6].input.strCommand), u"a");
  EXPECT_EQ(VIText(map[7].input.strCommand), u"ab");
  device.RemoveInputMap(VIKey(40));
  // There is no entry for 41, so this call changes nothing and the size goes from 9 to 8 through
  // the removal of 40 alone.
  device.RemoveInputMap(VIKey(41));
  EXPECT_EQ(map.size(), 8u);
  // The count is cut to what is there: from index 6 of 8 entries, two are removed rather than 100.
  MGLVirtualInput::RemoveMapEntries(device.GetInputMap(), 6, 100);
  EXPECT_EQ(map.size(), 6u);
  // Index 6 is now one past the last entry, so there is nothing to remove.
  MGLVirtualInput::RemoveMapEntries(device.GetInputMap(), 6, 1);
  EXPECT_EQ(map.size(), 6u);
}

TEST_F(VirtualInputTest, CommandsQueueByPriorityAndOverwriteOnlyTheirKind) {
  MGLVirtualInput device;
  // The arguments after the name are the parameter, the code, the priority and whether a later
  // command may overwrite this one.
  device.AddCommand(L"first0", 1, 0, 0, false);
  device.AddCommand(L"high", 2, 0, 5, false);
  device.AddCommand(L"second0", 3, 0, 0, false);
  device.AddCommand(L"low", 4, 0, -5, false);
  // Higher priority comes first, and equal priorities keep their order of arrival, so "first0"
  // precedes "second0".
  const std::u16string order[] = {u"high", u"first0", u"second0", u"low"};
  MGLVirtualInput::Command out;
  for (const auto &expected : order) {
    ASSERT_EQ(device.GetCommand(out), 0);
    EXPECT_EQ(VIText(out.strFullID), expected);
  }
  EXPECT_EQ(device.GetCommand(out), 1);

  // The short ID is what follows the last separator, and both slashes count as one: "A/B\C" gives
  // "C". The full ID keeps the whole text.
  device.AddCommand(L"Menu\\Save", 0, 0, 0, false);
  device.AddCommand(L"A/B\\C", 0, 0, 0, false);
  // A null name still queues a command, one with an empty full ID.
  device.AddCommand(nullptr, 0, 0, 0, false);
  ASSERT_EQ(device.GetCommand(out), 0);
  EXPECT_EQ(VIText(out.strFullID), u"Menu\\Save");
  EXPECT_EQ(VIText(out.strID), u"Save");
  ASSERT_EQ(device.GetCommand(out), 0);
  EXPECT_EQ(VIText(out.strID), u"C");
  ASSERT_EQ(device.GetCommand(out), 0);
  EXPECT_TRUE(out.strFullID.IsEmpty());

  // The first "Save" may not be overwritten, so the second is queued beside it even though the
  // names match.
  device.AddCommand(L"Save", 1, 1, 0, false);
  device.AddCommand(L"Save", 2, 2, 0, true);
  device.AddCommand(L"Save", 3, 3, 5, true);  // updates the overwritable one, keeps its priority
  // Three calls leave two commands, because the third went into the second one's place.
  EXPECT_EQ(device.GetCommandCount(), 2u);
  ASSERT_EQ(device.GetCommand(out), 0);
  EXPECT_EQ(out.nParam, 1);
  ASSERT_EQ(device.GetCommand(out), 0);
  EXPECT_EQ(out.nParam, 3);
  EXPECT_EQ(out.nCode, 3);
  // Had the update taken the new priority 5, this command would have come out before the one with
  // parameter 1.
  EXPECT_EQ(out.nPriority, 0);
  EXPECT_TRUE(out.fOverwritable);
}

// A queue of many thousands drains in time linear in its length, in priority order and in
// arrival order within a priority; the ranges RemoveCommands takes count in that order too.
TEST_F(VirtualInputTest, LongCommandQueuesDrainInOrderAndInLinearTime) {
  MGLVirtualInput device;
  constexpr int kCount = 40000;
  const int32_t priorities[] = {0, 5, -5};
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < kCount; ++i) device.AddCommand(L"c", i, 0, priorities[i % 3], false);
  // The limit is still 16 here, so these presses leave just the last 16 in the queue.
  for (int i = 0; i < kCount; ++i) device.PressInputEvent(VIKey(i));
  MGLVirtualInput::Command out;
  // One entry for each priority, starting below the smallest parameter, since the first command of
  // priority 0 carries 0.
  int64_t last[3] = {-1, -1, -1};
  int32_t lastPriority = 5;
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(device.GetCommand(out), 0);
    ASSERT_LE(out.nPriority, lastPriority);
    const int slot = out.nPriority == 0 ? 0 : out.nPriority == 5 ? 1 : 2;
    // Parameters were handed out in rising order, so a strict rise within one priority proves that
    // arrival order was kept.
    ASSERT_GT(out.nParam, last[slot]);
    last[slot] = out.nParam;
    lastPriority = out.nPriority;
  }
  EXPECT_EQ(device.GetCommand(out), 1);
  // With the larger limit the next 40000 presses push out the 16 left from before, so exactly that
  // many reads succeed.
  device.SetInputQueueLimit(kCount);
  for (int i = 0; i < kCount; ++i) device.PressInputEvent(VIKey(i));
  VIEvent event;
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(device.GetInputEvent(event), 0);
  // Quadratic draining took over ten seconds for this many.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));

  // Parameters 0 and 3 get priority 0, 1 and 4 get 5, and 2 and 5 get -5. Just the command with
  // parameter 2 may be overwritten.
  for (int i = 0; i < 6; ++i) device.AddCommand(L"r", i, 0, priorities[i % 3], i == 2);
  // Handed out as 1 4 | 0 3 | 2 5: remove 4, 0 and 3.
  device.RemoveCommands(1, 3);
  // A start beyond the end of the queue removes nothing.
  device.RemoveCommands(9, 1);
  EXPECT_EQ(device.GetCommandCount(), 3u);
  // The command with parameter 2 becomes 9 where it stands and keeps priority -5, ahead of 5,
  // which arrived later. That gives 1, 9, 5.
  device.AddCommand(L"r", 9, 0, 0, true);  // overwrites the queued overwritable one
  for (int64_t expected : {1, 9, 5}) {
    ASSERT_EQ(device.GetCommand(out), 0);
    EXPECT_EQ(out.nParam, expected);
  }
  EXPECT_EQ(device.GetCommand(out), 1);
}

TEST_F(VirtualInputTest, MappedCommandIsAddedOncePerPressAndTheKeyQueued) {
  MGLVirtualInput device;
  device.AddInputMap(VIKey(13), VICommand(L"Menu/Ok"));
  // The press does two things: the map turns it into a command, and the key itself goes into the
  // input queue. The release adds to neither.
  device.PressInputEvent(VIKey(13));
  device.ReleaseInputEvent(VIKey(13));
  EXPECT_EQ(device.GetCommandCount(), 1u);
  MGLVirtualInput::Command out;
  ASSERT_EQ(device.GetCommand(out), 0);
  EXPECT_EQ(VIText(out.strID), u"Ok");
  EXPECT_EQ(device.GetInputQueueCount(), 1u);
}

TEST_F(VirtualInputTest, JoystickTableIgnoresOutOfRangeNumbersAndKeys) {
  MGLVirtualInput device;
  // Each event is just outside the table: 36 is one past the last key, 10 one past the last
  // joystick and -1 one before the first.
  device.PressInputEvent(VIJoy(0, 36));
  device.PressInputEvent(VIJoy(10, 0));
  device.PressInputEvent(VIJoy(-1, 0));
  EXPECT_FALSE(device.IsJoyButtonPushing(36, 0));
  EXPECT_FALSE(device.IsJoyButtonPushing(0, 10));
  MGLVirtualInput::JoyStickState state;
  // Filling the state with a non-zero pattern first shows that a failed query clears the whole
  // structure rather than leaving it alone.
  std::memset(&state, 0xAB, sizeof state);
  EXPECT_FALSE(device.GetJoyStickState(state, 0));
  const MGLVirtualInput::JoyStickState zero{};
  EXPECT_EQ(std::memcmp(&state, &zero, sizeof state), 0);
  EXPECT_EQ(device.GetInputQueueCount(), 3u) << "out-of-range events are still queued";

  device.PressInputEvent(VIJoy(2, 35));
  // A second press without a release between them is counted too.
  device.PressInputEvent(VIJoy(2, 35));
  EXPECT_EQ(device.GetJoyButtonPushed(35, 2), 2u);
  // The reset clears the count alone: the button still reads as held until it is released.
  device.ResetJoyButtonPushed(35, 2);
  EXPECT_TRUE(device.IsJoyButtonPushing(35, 2));
  EXPECT_EQ(device.GetJoyButtonPushed(35, 2), 0u);
  ASSERT_TRUE(device.GetJoyStickState(state, 2));
  // The one must be 64 bits wide before the shift, as shifting a 32-bit value by 35 is undefined.
  EXPECT_EQ(state.buttons, uint64_t{1} << 35);
  device.ReleaseInputEvent(VIJoy(2, 35));  // the count stays, the key and its button bit go
  EXPECT_FALSE(device.IsJoyButtonPushing(35, 2));
  ASSERT_TRUE(device.GetJoyStickState(state, 2));
  EXPECT_EQ(state.buttons, 0u);

  // The values 2 and -1 come back unchanged below, so a software position is not clamped to a
  // range of 0 to 1.
  const float pos[4] = {0.5f, -1.0f, 0.25f, 2.0f};
  float got[4] = {9, 9, 9, 9};
  // Joystick 5 does not take a software position while 6 does. The failed query also overwrites
  // the nines in the output with zeros.
  device.SetSoftwareAnalogPosition(pos, 5);
  EXPECT_FALSE(device.GetAnalogJoyPosition(got, 5));
  EXPECT_EQ(got[0], 0.0f);
  device.SetSoftwareAnalogPosition(pos, 6);
  ASSERT_TRUE(device.GetAnalogJoyPosition(got, 6));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], pos[i]);
  EXPECT_EQ(device.PollJoyStick(), 1);
}

TEST_F(VirtualInputTest, DeviceIsCreatableByName) {
  const BSLClassRecord *record = &MGLVirtualInput::kClassRecord;
  // The class record is how a device is made without naming its type. The caller owns the object
  // that create returns and deletes it through the base class.
  ASSERT_NE(record->create, nullptr);
  BSLObject *made = record->create();
  EXPECT_TRUE(made->IsKindOf(&MovenaGL::MGLObject::kClassRecord));
  delete made;
  ASSERT_NE(MGLVirtualInput::PollingTimer::kClassRecord.create, nullptr);
}

}  // namespace
