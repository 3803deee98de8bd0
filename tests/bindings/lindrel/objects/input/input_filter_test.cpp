// The input filter against a recording window: translation chains, the queue, context keys,
// consumed events, commands, the virtual joystick, documents and the saved state.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/e_description.h"
#include "base/e_description_xml_reader.h"
#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/input/bvs_input_filter.h"
#include "bindings/lindrel/objects/input/input_filter_document.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/member_call.h"
#include "system/thread/s_sharable_mutex.h"
#include "system/thread/system_locks.h"

namespace {

using FilterKeyEvent = BVSInputFilter::KeyEvent;

// A window that records what the filter asks of it.
class RecordingFilterWindow : public InputFilterWindow {
 public:
  // A different filter that is still attached is told so before it is replaced, so it does not go
  // on believing it is open. Attaching the same filter again only changes the mode.
  void AttachInputFilter(BVSInputFilter *filter, int32_t mode) override {
    if (attached != nullptr && attached != filter) attached->DetachedByWindow();
    attached = filter;
    attachedMode = mode;
  }
  // Only the attached filter can clear the pointer; a late call from a replaced one must not
  // detach its successor.
  void ForgetInputFilter(BVSInputFilter *filter) override {
    if (attached == filter) attached = nullptr;
  }
  // Commands are stored in order and never run, so a test sees exactly what the filter sent.
  void QueueCommand(const wchar_t *command, int32_t priority, bool replace) override {
    commands.push_back({command, priority, replace});
  }
  // Reports a failed move unless a test turns hasDisplay on; the subclasses below replace it to
  // fail or to block.
  bool MoveLogicalCursor(double, double) override { return hasDisplay; }
  BVSObject *GetWindowObject() override { return nullptr; }

  struct Queued {
    std::wstring command;
    int32_t priority;
    bool replace;
  };
  // Not owned: a test closes the filter before the window goes away.
  BVSInputFilter *attached = nullptr;
  // Starts at a value Open does not use in these tests: they see 0 for a second argument of false
  // and 1 for true.
  int32_t attachedMode = -1;
  bool hasDisplay = false;
  std::vector<Queued> commands;
};

// Device 0 is the keyboard and 2 the joystick. The device number and the command may stay out for
// plain keys, which then belong to device number 0.
FilterKeyEvent FilterKey(int32_t device, int32_t key, int32_t number = 0, const wchar_t *command = L"") {
  FilterKeyEvent event;
  event.device = device;
  event.key = key;
  event.deviceNumber = number;
  event.command = command;
  return event;
}

// Parses a document text into a description tree.
void ParseFilterDocument(const std::string &text, EDescription &root) {
  // The text goes through a stream buffer because the reader takes a stream. The ASSERT ends only
  // this helper, so the caller still goes on to apply the tree.
  EStreamBuffer buffer;
  buffer.Write(text.data(), static_cast<uint32_t>(text.size()));
  ASSERT_EQ(EDescription::EStreamXMLString::ResultMessage(EDescription::EStreamXMLString::LoadXML(&root, &buffer, 0, 0)),
            nullptr);
}

// Returns the filter's own code: 0 for an accepted document, another number for a refused one.
int32_t ApplyFilterText(BVSInputFilter &filter, const std::string &text) {
  EDescription root;
  ParseFilterDocument(text, root);
  return filter.ApplyDescription(root);
}

// A is assigned to itself, a chain without an end. The limit on the steps has to break it, and the
// press still arrives as A.
TEST(InputFilter, AssignmentChainsStopAfterSeventeenSteps) {
  BVSInputFilter filter;
  ASSERT_EQ(filter.SetKeyAssign(FilterKey(0, 'A'), FilterKey(0, 'A')), 0);
  // The queue limit has to be set before the event, because a filter without one queues nothing.
  ASSERT_EQ(filter.SetQueueLimit(4), 0);
  EXPECT_TRUE(filter.TranslateEvent(FilterKey(0, 'A'), true));
  FilterKeyEvent out;
  // A time-out of 0 takes what is queued and never waits, so no context is needed here.
  ASSERT_EQ(filter.WaitInputEvent(out, 0, nullptr), 0);
  EXPECT_EQ(out.key, 'A');
  // A -> B -> C arrives as C; an unassigned key passes as itself.
  filter.SetKeyAssign(FilterKey(0, 'B'), FilterKey(0, 'C'));
  filter.SetKeyAssign(FilterKey(0, 'X'), FilterKey(0, 'B'));
  // X leads to B and B to C, two steps. True tells that the key had an assignment; Z below gives
  // false, yet it is queued as well.
  EXPECT_TRUE(filter.TranslateEvent(FilterKey(0, 'X'), true));
  EXPECT_FALSE(filter.TranslateEvent(FilterKey(0, 'Z'), true));
  ASSERT_EQ(filter.WaitInputEvent(out, 0, nullptr), 0);
  EXPECT_EQ(out.key, 'C');
  ASSERT_EQ(filter.WaitInputEvent(out, 0, nullptr), 0);
  EXPECT_EQ(out.key, 'Z');
  // The queue held just these two presses: 4 is the answer when nothing came within the time
  // allowed.
  EXPECT_EQ(filter.WaitInputEvent(out, 0, nullptr), 4);
  // An invalid event is ignored.
  EXPECT_FALSE(filter.TranslateEvent(FilterKey(2, 36), true));
  // Joystick keys run from 0 to 35, four directions and 32 buttons, so 36 is invalid and must not
  // be queued as an unassigned key would be.
  EXPECT_EQ(filter.GetQueuedCount(), 0u);
}

// Three places for the presses 1, 2, 3 and 4: the 1 makes room for the 4. Had the release of 9
// been queued too, the 2 would also be gone and the first event read would be 3.
TEST(InputFilter, AFullQueueDropsItsOldestPressAndNeverQueuesReleases) {
  BVSInputFilter filter;
  ASSERT_EQ(filter.SetQueueLimit(3), 0);
  for (int32_t key : {1, 2, 3, 4}) filter.TranslateEvent(FilterKey(0, key), true);
  filter.TranslateEvent(FilterKey(0, 9), false);
  FilterKeyEvent out;
  ASSERT_EQ(filter.WaitInputEvent(out, 0, nullptr), 0);
  EXPECT_EQ(out.key, 2);
  // A limit that is too large or negative is refused with 3, where an accepted one returns 0.
  EXPECT_EQ(filter.SetQueueLimit(0x100001), 3);
  EXPECT_EQ(filter.SetQueueLimit(-1), 3);
  // Two presses are still waiting at this point; setting the limit to 0 throws them away.
  ASSERT_EQ(filter.SetQueueLimit(0), 0);
  EXPECT_EQ(filter.GetQueuedCount(), 0u);
}

// With context_key on, the held modifiers are added to the key code before the assignment is
// looked up, so one key can have a separate assignment for each combination.
TEST(InputFilter, ContextKeysCarryTheModifiersAndConsumedKeysAreHidden) {
  BVSInputFilter filter;
  ASSERT_EQ(ApplyFilterText(filter, "<filter flags=\"context_key\"><key_assign><input device=\"keyboard\" "
                                    "key=\"code:1041h\"/><output device=\"command\" command=\"go\"/></key_assign>"
                                    "</filter>"),
            0);
  RecordingFilterWindow window;
  // Applying the document does not open the filter. Without a window an assigned command would
  // have nowhere to go.
  filter.Open(&window, false);
  EXPECT_EQ(window.attached, &filter);
  EXPECT_EQ(window.attachedMode, 0);
  EXPECT_FALSE(filter.OnKeyEvent(16, 0, true));       // shift itself: plain key 16, unassigned
  EXPECT_TRUE(filter.OnKeyEvent(0x41, 0, true));      // shift + A = 0x1041, consumed
  // Exactly one command: pressing shift by itself sent nothing.
  ASSERT_EQ(window.commands.size(), 1u);
  EXPECT_EQ(window.commands[0].command, L"go");
  EXPECT_FALSE(window.commands[0].replace);
  // The release removes the shift bit again; otherwise the next A would still count as 0x1041 and
  // be consumed.
  filter.OnKeyEvent(16, 0, false);
  EXPECT_FALSE(filter.OnKeyEvent(0x41, 0, true));     // plain A: not assigned, passes to the listeners
  // A transparent filter lets even an assigned key through.
  ASSERT_EQ(ApplyFilterText(filter, "<filter flags=\"transparent\"><key_assign><input device=\"keyboard\" "
                                    "key=\"ascii:A\"/><output device=\"signal\" command=\"s\"/></key_assign>"
                                    "</filter>"),
            0);
  EXPECT_EQ(window.attached, nullptr);  // applying a document closes the filter
  filter.Open(&window, true);
  EXPECT_EQ(window.attachedMode, 1);
  // False although the key is assigned: the signal goes to the window and the key also stays
  // visible to the listeners.
  EXPECT_FALSE(filter.OnKeyEvent(0x41, 0, true));
  ASSERT_EQ(window.commands.size(), 2u);
  // A signal replaces where the plain command before it did not. The document gives no
  // cmd_priority, so the priority of 1 is the one used by default.
  EXPECT_TRUE(window.commands[1].replace);
  EXPECT_EQ(window.commands[1].priority, 1);
  // Closing makes the window forget the filter, which leaves neither with a pointer to the other.
  filter.Close();
  EXPECT_EQ(window.attached, nullptr);
}

// Caps lock toggles once per press, however long the key repeats, and a focus loss clears it.
TEST(InputFilter, CapsLockTogglesOncePerPress) {
  // Caps lock adds 0x8000 to the key code, so A under it is 0x8041. The test reads the state
  // through that: an A is consumed only while caps lock is on.
  BVSInputFilter filter;
  ASSERT_EQ(ApplyFilterText(filter, "<filter flags=\"context_key\"><key_assign><input device=\"keyboard\" "
                                    "key=\"code:8041h\"/><output device=\"command\" command=\"caps\"/>"
                                    "</key_assign></filter>"),
            0);
  filter.OnKeyEvent(20, 0, true);
  filter.OnKeyEvent(20, 0, true);  // the held key repeats
  EXPECT_TRUE(filter.OnKeyEvent(0x41, 0, true));
  // The release is what allows the next press to toggle. That press turns caps lock off, so A is
  // no longer assigned.
  filter.OnKeyEvent(20, 0, false);
  filter.OnKeyEvent(20, 0, true);
  EXPECT_FALSE(filter.OnKeyEvent(0x41, 0, true));
  filter.OnKeyEvent(20, 0, false);
  filter.OnKeyEvent(20, 0, true);
  // Caps lock has just been turned on again and its key is still down; the reset has to clear the
  // toggled state as well as the held keys.
  filter.ResetPushingState();
  EXPECT_FALSE(filter.OnKeyEvent(0x41, 0, true));
}

TEST(InputFilter, WheelsAreConsumedUnlessTransparentAndWaitsEndWhenTheContextStops) {
  ContextDouble context;
  BVSInputFilter filter;
  // A turn of the wheel is consumed even without an assignment. A turn of 0 is not, but it still
  // moves the remembered cursor, from 10.5 to 11.
  EXPECT_TRUE(filter.OnMouseWheel(-120, 10.5, 20.5));
  EXPECT_FALSE(filter.OnMouseWheel(0, 11, 21));
  BVSObject *point = nullptr;
  // The member makes a new Point for each call, and the test deletes it.
  ASSERT_EQ(CallMember(&filter, context, L"GetCursorPos", {}, &point), nullptr);
  auto *cursor = BSLCast<BVSStructure>(point);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->GetMemberInteger(L"x", 0), 11);
  delete point;
  // With no queue limit nothing is ever queued: only a stop ends an unlimited wait.
  filter.TranslateEvent(FilterKey(0, 1), true);
  // Set before the wait starts, so a wait without limit returns 2 at once and the test cannot
  // hang.
  BSLSetEvent(&context.waitAbortEvent);
  FilterKeyEvent out;
  EXPECT_EQ(filter.WaitInputEvent(out, -1, &context), 2);
  // Only -1 means no limit: 0 and other negative time-outs have run out before any wait (the
  // stopped context would answer 2 to a wait).
  for (const int32_t timeout : {0, -2, INT32_MIN}) EXPECT_EQ(filter.WaitInputEvent(out, timeout, &context), 4) << timeout;
}

// The cursor is kept as the window's real coordinates; the Point takes them truncated, and a
// position no integer holds (a NaN from the host) reads as 0 rather than whatever the cast gives.
TEST(InputFilter, TheCursorPointTakesTheLastPositionTruncated) {
  // Truncation goes towards zero: -2.7 gives -2, where rounding down would give -3. 3.0e9 lies
  // past 32 bits and wraps: 3000000000 - 4294967296 = -1294967296.
  const struct {
    double x;
    int32_t expected;
  } rows[] = {{-2.7, -2}, {639.9, 639}, {std::nan(""), 0}, {3.0e9, -1294967296}};
  for (const auto &row : rows) {
    ContextDouble context;
    BVSInputFilter filter;
    // A wheel event with no turn is the simplest way to set the position without causing an input.
    filter.OnMouseWheel(0, row.x, 1.5);
    BVSObject *point = nullptr;
    ASSERT_EQ(CallMember(&filter, context, L"GetCursorPos", {}, &point), nullptr);
    auto *cursor = BSLCast<BVSStructure>(point);
    ASSERT_NE(cursor, nullptr);
    // The fallback 7 differs from every expected value, so a missing member cannot pass for the 0
    // of the NaN row.
    EXPECT_EQ(cursor->GetMemberInteger(L"x", 7), row.expected) << row.x;
    EXPECT_EQ(cursor->GetMemberInteger(L"y", 7), 1) << row.x;
    delete point;
  }
}

TEST(InputFilter, JoystickButtonsCountPushesAndDriveTheStick) {
  ContextDouble context;
  BVSInputFilter filter;
  // From here a keyboard press acts as the stick: the joystick state follows the translated event,
  // not the key that was pressed.
  filter.SetKeyAssign(FilterKey(0, 38), FilterKey(2, 0));  // keyboard up -> joystick 0 up
  filter.TranslateEvent(FilterKey(0, 38), true);
  // Filled with 9 so that an axis the call leaves unwritten would show. Up is -1 on the second
  // axis.
  double position[3] = {9, 9, 9};
  ASSERT_EQ(filter.GetStickPosition(0, position), 0);
  EXPECT_EQ(position[0], 0.0);
  EXPECT_EQ(position[1], -1.0);
  EXPECT_EQ(position[2], 0.0);
  // There are six joysticks, 0 to 5. Number 6 is refused with 1, as opposed to 0 for a position
  // that was read.
  EXPECT_EQ(filter.GetStickPosition(6, position), 1);
  filter.TranslateEvent(FilterKey(0, 38), false);
  EXPECT_EQ(filter.GetButtonWord(0, 0), 1u);  // released, one push counted
  EXPECT_EQ(CallInteger(&filter, context, L"GetJoyButtonPushed", {new BVSInteger(0)}), 1);
  // 36 is one past the last joystick key and simply reads as not pressed, while an unknown
  // joystick number in the flush below gives 1.
  EXPECT_EQ(CallInteger(&filter, context, L"IsJoyButtonPushing", {new BVSInteger(36)}), 0);
  EXPECT_EQ(CallInteger(&filter, context, L"FlushJoyButtonPushed", {new BVSInteger(0)}), 0);
  // The flush has taken the counted push away, and since the key was released nothing is left in
  // the word.
  EXPECT_EQ(filter.GetButtonWord(0, 0), 0u);
  EXPECT_EQ(CallInteger(&filter, context, L"FlushJoyButtonPushed", {new BVSInteger(7)}), 1);
}

// A window whose cursor move fails part-way (a script's mouse listener throwing).
class FailingCursorWindow : public RecordingFilterWindow {
 public:
  // Leaves the move by an exception, the path on which a lock released only at the end of the
  // function would stay taken.
  bool MoveLogicalCursor(double, double) override { throw std::runtime_error("mouse listener failed"); }
};

TEST(InputFilter, ACursorMoveThatThrowsLeavesTheSystemLockFree) {
  ContextDouble context;  // starts the system, and with it the system lock
  ASSERT_NE(SSystem::SystemLock, nullptr);
  BVSInputFilter filter;
  FailingCursorWindow window;
  // MoveCursorPos goes through the window, so the filter has to be open for the throwing move to
  // be reached.
  filter.Open(&window, false);
  int32_t index = -1;
  ASSERT_EQ(filter.ResolveMemberFunction(&context, &index, L"MoveCursorPos"), nullptr);
  // The arguments are local variables and the call is made by hand, so the exception passes
  // through without leaving an argument behind.
  BVSInteger x(3), y(4);
  ObjectList list;
  list.Add(&filter);
  list.Add(&x);
  list.Add(&y);
  EXPECT_THROW(filter.InvokeMemberFunction(&context, index, list), std::runtime_error);
  // The window is destroyed before the filter, so the filter has to let go of it first.
  filter.Close();
  bool taken = false;
  // The attempt is made on another thread because the system lock can be taken repeatedly by the
  // thread that holds it; trying here would succeed even if the lock had been left held. The
  // time-out of 200 turns a held lock into a failed test instead of a hang.
  std::thread([&] {
    if (SSystem::SystemLock->Lock(200) == 0) {
      taken = true;
      SSystem::SystemLock->Unlock();
    }
  }).join();
  EXPECT_TRUE(taken) << "the cursor move left the system lock held for every other thread";
}

// A window whose cursor move needs the filter's lock on another thread, as a thread holding the
// window's filter lock does when it attaches another filter (it detaches this one).
class LockingCursorWindow : public RecordingFilterWindow {
 public:
  explicit LockingCursorWindow(BVSInputFilter &filter) : filter_(filter) {}
  bool MoveLogicalCursor(double, double) override {
    // The second thread is started inside the move, so it asks for the filter's lock at the very
    // moment the window is delivering it.
    other = std::thread([this] {
      filter_.GetOpenMode();  // takes the filter's lock
      reached.store(true);
    });
    // Waits for at most 100 x 5 = 500 ms. Were the lock held, an endless wait would deadlock: this
    // thread would wait for the other, and the other for the lock.
    for (int i = 0; i < 100 && !reached.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Noted before the move returns. Later the lock is free in any case and the flag would turn
    // true without proving anything.
    reachedDuringMove = reached.load();
    return true;
  }
  std::thread other;  // joined once the move has returned and the filter's lock is free again
  // Atomic because one thread sets it while the other polls it.
  std::atomic<bool> reached{false};
  bool reachedDuringMove = false;

 private:
  BVSInputFilter &filter_;
};

TEST(InputFilter, ACursorMoveDoesNotHoldTheFiltersLockWhileTheWindowDeliversIt) {
  ContextDouble context;
  BVSInputFilter filter;
  // Made after the filter, whose reference it needs, and deleted by hand once the filter is closed
  // and the thread is joined.
  auto *window = new LockingCursorWindow(filter);
  filter.Open(window, false);
  int32_t index = -1;
  ASSERT_EQ(filter.ResolveMemberFunction(&context, &index, L"MoveCursorPos"), nullptr);
  BVSInteger x(3), y(4);
  ObjectList list;
  list.Add(&filter);
  list.Add(&x);
  list.Add(&y);
  EXPECT_EQ(filter.InvokeMemberFunction(&context, index, list), nullptr);
  // Destroying a std::thread that is still joinable ends the program, so the join comes before the
  // window is deleted.
  if (window->other.joinable()) window->other.join();
  EXPECT_TRUE(window->reachedDuringMove) << "the filter's lock was held while the window delivered the move";
  filter.Close();
  delete window;
}

TEST(InputFilter, MembersCheckTheirEventsAndCounts) {
  ContextDouble context;
  BVSInputFilter filter;
  // An Integer in place of the event is refused by its type, before any key in it is looked at.
  EXPECT_STREQ(CallMember(&filter, context, L"AddFilter", {new BVSInteger(1), new BVSInteger(1)}),
               "InputFilter requires an InputEvent reference");
  EXPECT_STREQ(CallMember(&filter, context, L"CloseFilter", {new BVSInteger(1)}), "関数の引数の数が一致しません。");
  // OpenFilter may leave out the window and then looks for a default one; this context has none,
  // so the call is refused.
  EXPECT_STREQ(CallMember(&filter, context, L"OpenFilter", {new BVSInteger(0)}), "InputFilter.OpenFilter requires a Window");
  auto *input = new BVSStructure(L"InputEvent");
  input->SetMemberInteger(L"idType", 2);
  input->SetMemberInteger(L"iKeyNum", 36);  // beyond the joystick's buttons
  // A well-formed event with an impossible key gives a result code and not a message. The code is
  // carried in the returned pointer, so the pointers themselves are compared.
  EXPECT_EQ(CallMember(&filter, context, L"RemoveFilter", {input}), BVSContext::ResultCode(3));
  auto *plain = new BVSStructure(L"InputEvent");
  plain->SetMemberInteger(L"idType", 0);
  plain->SetMemberInteger(L"iKeyNum", 65);
  BVSObject *result = nullptr;
  // A key without an assignment maps to itself, so the event that comes back still has key 65.
  ASSERT_EQ(CallMember(&filter, context, L"GetFilter", {plain}, &result), nullptr);
  auto *copy = BSLCast<BVSStructure>(result);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetMemberInteger(L"iKeyNum", 0), 65);
  delete result;
}

TEST(InputFilterDocuments, ReadingFollowsTheFormatsRules) {
  // 0 means applied, 3 refused, and -1 an unknown flag word: the root element ignores case, but
  // "Normal" is not "normal". Button numbers follow the four directions, so button:31 is key 35,
  // the last one, and button:32 is refused. Adding 4 to 2147483647 would overflow a 32-bit key, so
  // that text has to be refused too.
  const struct {
    const char *name;
    std::string text;
    int32_t expected;
  } rows[] = {
      {"root in capitals", "<FILTER flags=\"normal\"/>", 0},
      {"empty flags", "<filter flags=\"\"/>", 0},
      {"Normal", "<filter flags=\"Normal\"/>", -1},
      {"no filter", "<other/>", 3},
      {"seven joysticks", "<filter joystick_count=\"7\"/>", 3},
      {"threshold 1", "<filter joystick_threshold=\"1\"/>", 0},
      {"threshold 1.5", "<filter joystick_threshold=\"1.5\"/>", 3},
      {"button:31", "<filter><key_assign><input device=\"joystick\" key=\"button:31\"/><output device=\"keyboard\" "
                    "key=\"code:65\"/></key_assign></filter>", 0},
      {"button:32", "<filter><key_assign><input device=\"joystick\" key=\"button:32\"/><output device=\"keyboard\" "
                    "key=\"code:65\"/></key_assign></filter>", 3},
      {"button past the key range", "<filter><key_assign><input device=\"keyboard\" "
                                    "key=\"button:2147483647\"/><output device=\"keyboard\" "
                                    "key=\"code:65\"/></key_assign></filter>", 3},
      {"ascii without colon", "<filter><key_assign><input device=\"keyboard\" key=\"ascii\"/><output "
                              "device=\"command\" command=\"c\"/></key_assign></filter>", 3},
      {"keyboard without key", "<filter><key_assign><input device=\"keyboard\"/><output device=\"command\" "
                               "command=\"c\"/></key_assign></filter>", 3},
      {"assignment without output", "<filter><key_assign><input device=\"mouse\" key=\"code:1\"/></key_assign>"
                                    "</filter>", 3},
      {"Key_Assign is ignored", "<filter><Key_Assign><input device=\"nothing\"/></Key_Assign></filter>", 0},
  };
  for (const auto &row : rows) {
    BVSInputFilter filter;
    // Gives each new filter one assignment, by which a refused document can be seen to have
    // changed nothing.
    filter.SetKeyAssign(FilterKey(0, 1), FilterKey(0, 2));
    EXPECT_EQ(ApplyFilterText(filter, row.text), row.expected) << row.name;
    // A refused document leaves the filter as it was.
    if (row.expected != 0) { EXPECT_EQ(filter.GetKeyMap().size(), 1u) << row.name; }
  }
}

// The key texts: direction words by device, numbers in the script text's own number syntax (a
// radix letter after the digits, a leading zero still decimal, no C prefix), and the character
// right after the colon of "ascii".
TEST(InputFilterDocuments, KeyTextsGiveTheirKeys) {
  // Examples of the number syntax: 17o is 1 x 8 + 7 = 15, and 0x1F stops at the x and leaves 0.
  // "button : 1Fh" is 31 plus the four directions, 35, with spaces allowed around the colon.
  // "ascii:" with nothing after it gives 0, not a refusal.
  const struct {
    const char *device, *key;
    int32_t value;
  } rows[] = {
      {"keyboard", "code:0Dh", 13}, {"keyboard", "code:17o", 15},  {"keyboard", "code:101b", 5},
      {"keyboard", "code:010", 10}, {"keyboard", "code: -7", -7},  {"keyboard", "code:0x1F", 0},
      {"joystick", "button : 1Fh", 35},
      {"joystick", "up", 0},        {"joystick", "down", 1},       {"joystick", "left", 2},
      {"joystick", "right", 3},     {"keyboard", "up", 38},        {"keyboard", "down", 40},
      {"keyboard", "left", 37},     {"keyboard", "right", 39},     {"keyboard", "ascii :z", 'z'},
      {"keyboard", "ascii:", 0},
  };
  for (const auto &row : rows) {
    BVSInputFilter filter;
    const std::string name = std::string(row.device) + " " + row.key;
    ASSERT_EQ(ApplyFilterText(filter, std::string("<filter><key_assign><input device=\"") + row.device +
                                          "\" key=\"" + row.key +
                                          "\"/><output device=\"command\" command=\"c\"/></key_assign></filter>"),
              0)
        << name;
    // With exactly one assignment, the first entry of the map is the one under test.
    ASSERT_EQ(filter.GetKeyMap().size(), 1u) << name;
    EXPECT_EQ(filter.GetKeyMap().begin()->first.key, row.value) << name;
  }
}

TEST(InputFilterDocuments, AWrittenDocumentReadsBackExactly) {
  BVSInputFilter filter;
  // The document uses values away from the defaults wherever it can, since a setting that got lost
  // in writing would otherwise read back correctly by chance.
  ASSERT_EQ(ApplyFilterText(filter, "<filter flags=\"transparent context_key\" joystick_count=\"3\" "
                                    "joystick_threshold=\"0.25\"><key_assign><input device=\"joystick\" "
                                    "device_number=\"2\" key=\"left\"/><output device=\"signal\" command=\"cancel\" "
                                    "cmd_priority=\"5\"/></key_assign><key_assign><input device=\"mouse\" "
                                    "key=\"code:-3\"/><output device=\"keyboard\" key=\"ascii:z\"/></key_assign>"
                                    "</filter>"),
            0);
  EDescription written;
  filter.WriteDescription(written);
  // The tree passed to WriteDescription is only a container; the filter element is its first
  // child.
  EMemoryFile text;
  text.SetBufferLength(256);
  written.GetChildren().GetAt(0)->WriteXML(&text, 0, 2, 1);
  std::string bytes(text.GetLength(), '\0');
  // Writing left the position at the end, so it goes back to the start before the read.
  text.Seek(0, 0);
  text.Read(bytes.data(), bytes.size());
  // Only commands and signals carry a priority; every key is written as a code.
  size_t priorities = 0;
  for (size_t at = bytes.find("cmd_priority"); at != std::string::npos; at = bytes.find("cmd_priority", at + 1)) {
    ++priorities;
  }
  // Of the two assignments one ends in a signal and the other in a keyboard key; only the signal
  // writes the attribute.
  EXPECT_EQ(priorities, 1u) << bytes;
  EXPECT_NE(bytes.find("\"code:2\""), std::string::npos) << "the joystick's left" << bytes;
  BVSInputFilter copy;
  ASSERT_EQ(ApplyFilterText(copy, bytes), 0) << bytes;
  EXPECT_EQ(copy.GetFilterFlags(), BVSInputFilter::kTransparent | BVSInputFilter::kContextKey);
  EXPECT_EQ(copy.GetJoystickCount(), 3);
  // 0.25 is exact in binary, so the number can be compared for equality after its way through
  // text.
  EXPECT_EQ(copy.GetJoystickThreshold(), 0.25);
  const BVSInputFilter::KeyMap original = filter.GetKeyMap(), readBack = copy.GetKeyMap();
  ASSERT_EQ(readBack.size(), original.size());
  // Both maps are sorted by the same order, so equal maps can be walked side by side.
  for (auto a = original.begin(), b = readBack.begin(); a != original.end(); ++a, ++b) {
    // Two values of which neither is less than the other count as equal. That covers only what the
    // ordering looks at, so the command's priority is compared separately.
    EXPECT_FALSE(a->first < b->first || b->first < a->first);
    EXPECT_FALSE(a->second < b->second || b->second < a->second);
    EXPECT_EQ(a->second.commandPriority, b->second.commandPriority);
  }
}

// Spaces after the element bring the text to the exact length: 0x400000 bytes, 4 MiB, are still
// read, and one more is refused with 3. Only the size differs between the two.
TEST(InputFilterDocuments, FilesAbove4MiBAreRefused) {
  const std::string head = "<filter flags=\"normal\"/>";
  for (const auto &[length, expected] : {std::pair<size_t, int32_t>{0x400000, 0}, {0x400001, 3}}) {
    std::string bytes = head + std::string(length - head.size(), ' ');
    EMemoryFile file;
    file.SetBufferLength(bytes.size());
    file.Write(bytes.data(), bytes.size());
    // ApplyStream reads from the current position, which is at the end after writing.
    file.Seek(0, 0);
    BVSInputFilter filter;
    EXPECT_EQ(InputFilterDocument::ApplyStream(filter, file), expected) << length;
  }
}

// A text with a syntax error is refused as a whole, though the reader went on past it.
TEST(InputFilterDocuments, TextsWithSyntaxErrorsChangeNothing) {
  // The closing input tag near the end has no opening one. The assignment before it is complete,
  // so applying what was read up to there would leave key 65 in the map.
  const std::string text = "<filter><key_assign><input device=\"keyboard\" key=\"code:65\"/><output "
                           "device=\"command\" command=\"c\"/></key_assign></input></filter>";
  EMemoryFile file;
  file.SetBufferLength(text.size());
  file.Write(text.data(), text.size());
  file.Seek(0, 0);
  BVSInputFilter loaded;
  loaded.SetKeyAssign(FilterKey(0, 1), FilterKey(0, 2));
  // A syntax error gives 1, unlike the 3 for a well-formed document with a wrong content.
  EXPECT_EQ(InputFilterDocument::ApplyStream(loaded, file), 1);
  ASSERT_EQ(loaded.GetKeyMap().size(), 1u);
  EXPECT_EQ(loaded.GetKeyMap().begin()->first.key, 1);

  // The same text now arrives inside a saved record, which is built by hand because a filter would
  // not write such a text itself.
  ContextDouble context;
  EMemoryFile saved;
  saved.SetBufferLength(64);
  const int32_t head[5] = {0, -1, 0, 0, 0};  // a reference to nothing, no path
  const uint8_t none = 0xFF;
  const uint32_t rest[2] = {0, static_cast<uint32_t>(text.size())};  // open mode, text length
  const uint32_t limit = 0;
  saved.Write(head, sizeof head);
  saved.Write(&none, 1);
  saved.Write(rest, sizeof rest);
  saved.Write(text.data(), text.size());
  // The record is complete up to its last field, so the refusal can only come from the text and
  // not from a record that ends too soon.
  saved.Write(&limit, sizeof limit);
  saved.Seek(0, 0);
  BVSInputFilter restored;
  EXPECT_NE(restored.Deserialize(&saved, &context), nullptr);
  // The new filter started without assignments and must not have picked up the one from the
  // refused text.
  EXPECT_TRUE(restored.GetKeyMap().empty());
}

TEST(InputFilterSaving, SavedFiltersComeBackWithTheirAssignmentsAndAnEmptyQueue) {
  ContextDouble context;
  BVSInputFilter filter;
  // The target is a command, so the text "click" has to survive saving along with the numbers.
  filter.SetKeyAssign(FilterKey(1, 1), FilterKey(4, 0, 0, L"click"));
  filter.SetQueueLimit(8);
  // One press is waiting when the filter is saved, which makes the empty queue afterwards a real
  // change.
  filter.TranslateEvent(FilterKey(0, 5), true);
  EMemoryFile file;
  file.SetBufferLength(512);
  ASSERT_EQ(filter.Serialize(&file, &context), nullptr);
  EXPECT_EQ(filter.GetQueuedCount(), 0u);  // saving empties the queue
  file.Seek(0, 0);
  BVSInputFilter restored;
  ASSERT_EQ(restored.Deserialize(&file, &context), nullptr);
  ASSERT_EQ(restored.GetKeyMap().size(), 1u);
  EXPECT_EQ(restored.GetKeyMap().begin()->second.command, L"click");
  // A text of 4 MiB is read; one byte more is refused, though the record holds it all.
  for (const uint32_t length : {0x400000u, 0x400001u}) {
    std::string text = "<filter/>";
    // The short document is filled up with spaces, so both lengths hold the same valid element and
    // only the size decides.
    text.resize(length, ' ');
    EMemoryFile saved;
    saved.SetBufferLength(64);
    const int32_t head[5] = {0, -1, 0, 0, 0};  // a reference to nothing, no path
    const uint8_t none = 0xFF;
    const uint32_t rest[2] = {0, length};  // open mode, text length
    const uint32_t limit = 0;
    saved.Write(head, sizeof head);
    saved.Write(&none, 1);
    saved.Write(rest, sizeof rest);
    saved.Write(text.data(), length);
    saved.Write(&limit, sizeof limit);
    saved.Seek(0, 0);
    BVSInputFilter read;
    // Null means the record was read, so this line expects success for exactly 4 MiB and an error
    // for the longer text.
    EXPECT_EQ(read.Deserialize(&saved, &context) == nullptr, length == 0x400000u) << length;
  }
}

}  // namespace
