/*
 * Follows input from the C calls to the held state of the session. Calls such as pdruxal_input and
 * pdruxal_command append records to the session's input queue, and PumpHostInput later consumes
 * them in order and updates the held key and button bytes. Most tests stop halfway: they make the
 * calls, take the queue out and compare its records, with no pump involved. The last test runs the
 * pump on a fake clock, because a press may have to wait in the queue for a set time.
 */
#include <deque>

#include "host/engine_session.h"
#include "host/session_hooks.h"
#include "host/virtual_key_map.h"
#include "fake_clock.h"
#include "host_test_support.h"
#include "sdl3/internal/sdl_clock.h"

using PDRuxalTez::EngineSession;
using PDRuxalTez::InputEvent;

namespace {

class InputQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = roots_.Config();
    handle_ = pdruxal_create(&config_, host_test::LogCapture::Callback, &log_);
    ASSERT_NE(handle_, nullptr);
    session_ = EngineSession::FromHandle(handle_);
  }
  void TearDown() override { pdruxal_destroy(handle_); }
  // Swapping under the session's mutex empties the queue in one step, so a later Take sees only
  // records pushed since, and a press that was still waiting is gone too.
  std::deque<InputEvent> Take() {
    std::lock_guard<std::mutex> lock(session_->mutex);
    std::deque<InputEvent> out;
    out.swap(session_->input_queue);
    return out;
  }

  // The config points into the strings of roots_ and the session logs into log_, so both must
  // outlive the session; TearDown destroys it while the members still exist.
  host_test::Roots roots_;
  host_test::LogCapture log_;
  pdruxal_config config_{};
  pdruxal_session *handle_ = nullptr;
  EngineSession *session_ = nullptr;
};

// Letters and digits are checked at the ends of their runs: 65 to 90 give 4 to 29, 49 to 57 give
// 30 to 38, and 48 comes after them as 39. The last row has 65 in its low bits (0x41) and must
// still be refused, so the value may not be cut down before the lookup.
TEST(VirtualKeyMap, MapsTheListedKeysAndRefusesTheRest) {
  const struct {
    unsigned vk;
    bool ok, button;
    int code;
  } rows[] = {{1, true, true, 1},     {4, true, true, 2},     {2, true, true, 3},
              {65, true, false, 4},   {90, true, false, 29},  {49, true, false, 30},
              {57, true, false, 38},  {48, true, false, 39},  {112, true, false, 58},
              {123, true, false, 69}, {8, true, false, 42},   {13, true, false, 40},
              {16, true, false, 225}, {17, true, false, 224}, {18, true, false, 226},
              {37, true, false, 80},  {40, true, false, 81},  {46, true, false, 76},
              {3, false, false, 0},   {5, false, false, 0},   {19, false, false, 0},
              {41, false, false, 0},  {124, false, false, 0}, {0x1000041, false, false, 0}};
  for (const auto &row : rows) {
    PDRuxalTez::MappedKey key;
    ASSERT_EQ(PDRuxalTez::MapVirtualKey(row.vk, &key), row.ok) << row.vk;
    if (!row.ok) continue;
    EXPECT_EQ(key.is_button, row.button) << row.vk;
    EXPECT_EQ(key.code, row.code) << row.vk;
  }
}

// Eight calls leave four records: the refused key 3, the zero wheel step and the empty and null
// texts add nothing.
TEST_F(InputQueue, InputCallsQueueRecords) {
  EXPECT_EQ(pdruxal_input(handle_, 65, 1), 0);
  EXPECT_EQ(pdruxal_input(handle_, 3, 1), -1);
  pdruxal_pointer(handle_, 10, 20);
  pdruxal_wheel(handle_, 0);
  pdruxal_wheel(handle_, -2);
  pdruxal_text(handle_, "");
  pdruxal_text(handle_, nullptr);
  pdruxal_text(handle_, "あ");
  auto q = Take();
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0].type, PDRuxalTez::kInputKey);
  EXPECT_EQ(q[0].code, 4);
  EXPECT_TRUE(q[0].down);
  EXPECT_EQ(q[1].type, PDRuxalTez::kInputPointerMove);
  EXPECT_EQ(q[1].x, 10.0f);
  EXPECT_EQ(q[1].y, 20.0f);
  // The pointer call also stores the place in the session at once, before a pump has run.
  EXPECT_EQ(session_->pointer_x.load(), 10);
  EXPECT_EQ(q[2].type, PDRuxalTez::kInputWheel);
  EXPECT_EQ(q[2].y, -2.0f);
  EXPECT_EQ(q[3].type, PDRuxalTez::kInputText);
  EXPECT_EQ(q[3].text, "あ");
}

TEST_F(InputQueue, CommandsAndUnknownCommand) {
  EXPECT_EQ(pdruxal_command(handle_, 0, 0), 0);
  EXPECT_EQ(pdruxal_command(handle_, 1, 1), 0);
  EXPECT_EQ(session_->skip_held.load(), 1);
  EXPECT_EQ(pdruxal_command(handle_, 2, 0), 0);
  EXPECT_EQ(pdruxal_command(handle_, 3, 0), 0);
  EXPECT_EQ(pdruxal_command(handle_, 4, 0), 0);
  pdruxal_reset_input(handle_);
  EXPECT_EQ(session_->skip_held.load(), 0);
  auto q = Take();
  // Command 0 gives a press and release of button 1, command 1 a key press of 224, command 2 a
  // press and release of button 3, command 3 a wheel step and command 4 a record of type 5. The
  // last row comes from pdruxal_reset_input, which also cleared skip_held directly.
  const struct {
    int type, code;
    bool down;
  } expected[] = {{1, 1, true}, {1, 1, false}, {3, 224, true}, {1, 3, true},
                  {1, 3, false}, {2, 0, false}, {5, 4, false}, {6, 0, false}};
  ASSERT_EQ(q.size(), std::size(expected));
  for (std::size_t i = 0; i < q.size(); ++i) {
    EXPECT_EQ(q[i].type, expected[i].type) << i;
    EXPECT_EQ(q[i].code, expected[i].code) << i;
    EXPECT_EQ(q[i].down, expected[i].down) << i;
  }
  EXPECT_EQ(q[5].y, 1.0f);

  EXPECT_EQ(pdruxal_command(handle_, 7, 0), -1);
  EXPECT_STREQ(pdruxal_error(handle_), "Unknown command 7");
  EXPECT_EQ(pdruxal_command(handle_, -1, 0), -1);
  EXPECT_STREQ(pdruxal_error(handle_), "Unknown command -1");
  // A refused command sets the error text but must leave no record behind.
  EXPECT_TRUE(Take().empty());
}

TEST_F(InputQueue, PauseAndResumePushRecordsOnlyOnChange) {
  // The first call pauses and pushes three records; 5 also means paused, so the second call
  // changes nothing and pushes none.
  pdruxal_set_paused(handle_, 1);
  pdruxal_set_paused(handle_, 5);
  auto q = Take();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].type, PDRuxalTez::kInputReleaseAll);
  EXPECT_EQ(q[1].type, PDRuxalTez::kInputWindowCode);
  EXPECT_EQ(q[1].code, 0);
  EXPECT_EQ(q[2].code, 1);
  // Pausing raised this flag; the exchange reads and clears it in one step.
  EXPECT_EQ(session_->interval_restart.exchange(0), 1);
  pdruxal_set_paused(handle_, 0);
  q = Take();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].code, 2);
  EXPECT_EQ(q[1].code, 3);
  EXPECT_EQ(session_->paused.load(), 0);
}

TEST_F(InputQueue, AFullQueueDropsTheOldestWithOneWarning) {
  // Moves are queued one by one and not merged, so ten too many push out the records for 0 to 9
  // and leave 10 at the front. Ten drops still count as a single warning.
  for (std::size_t i = 0; i < PDRuxalTez::kInputQueueLimit + 10; ++i) {
    pdruxal_pointer(handle_, static_cast<int>(i), 0);
  }
  auto q = Take();
  ASSERT_EQ(q.size(), PDRuxalTez::kInputQueueLimit);
  EXPECT_EQ(q.front().x, 10.0f) << "the ten oldest were dropped";
  EXPECT_EQ(session_->warnings.load(), 1u);
  EXPECT_TRUE(log_.Has(1, "Host input queue is full; the oldest input is dropped"));
}

// The calls without a result only have to return; those with one must answer -1.
TEST_F(InputQueue, NullHandlesAreSilent) {
  pdruxal_pointer(nullptr, 1, 1);
  pdruxal_wheel(nullptr, 1);
  pdruxal_text(nullptr, "a");
  pdruxal_reset_input(nullptr);
  pdruxal_set_paused(nullptr, 1);
  EXPECT_EQ(pdruxal_input(nullptr, 65, 1), -1);
  EXPECT_EQ(pdruxal_command(nullptr, 0, 0), -1);
}

// The pump with no SDL window: held bytes still follow the records, and a press right after the
// pointer reached a new place waits 80 ms, with everything behind it, ahead of later input.
TEST_F(InputQueue, ThePumpHoldsAPressBackAfterAMoveAndKeepsTheOrder) {
  sdl3::SetClockSourceForTesting(&host_test::kFakeClock);
  pdruxal_pointer(handle_, 10, 20);  // the first move counts: the stored place starts at (-1, -1)
  pdruxal_command(handle_, 0, 0);    // press and release of button 1
  // This pump consumes the move, which starts the wait, and stops at the press; the release and
  // later the wheel step stay queued behind it.
  PDRuxalTez::PumpHostInput(session_);
  pdruxal_wheel(handle_, 1);  // pushed while the press waits
  PDRuxalTez::PumpHostInput(session_);
  {
    // The queue is read in place, not taken, because the same press must still be waiting at the
    // 79 ms check.
    std::lock_guard<std::mutex> lock(session_->mutex);
    const auto &q = session_->input_queue;
    ASSERT_EQ(q.size(), 3u);
    EXPECT_TRUE(q[0].type == PDRuxalTez::kInputMouseButton && q[0].down);
    EXPECT_TRUE(q[1].type == PDRuxalTez::kInputMouseButton && !q[1].down);
    EXPECT_EQ(q[2].type, PDRuxalTez::kInputWheel);
  }
  host_test::g_fake_ns.fetch_add(79 * SDL_NS_PER_MS);
  PDRuxalTez::PumpHostInput(session_);
  EXPECT_EQ(Take().size(), 3u) << "79 ms after the move the press still waits";
  // Take removed the waiting records, so a new press and release are queued. One more millisecond
  // makes 80 since the move, and the pump lets them through.
  pdruxal_command(handle_, 0, 0);
  host_test::g_fake_ns.fetch_add(1 * SDL_NS_PER_MS);
  PDRuxalTez::PumpHostInput(session_);
  EXPECT_TRUE(Take().empty());

  // A move to the same place does not arm the wait again.
  pdruxal_pointer(handle_, 10, 20);
  // Key 1 maps to mouse button 1, so this is a press, and with no wait running it reaches
  // held_buttons in the same pump.
  pdruxal_input(handle_, 1, 1);
  PDRuxalTez::PumpHostInput(session_);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(session_->held_buttons[1], 1);

  // Codes out of range are consumed without touching a held byte; release-all clears them all.
  const InputEvent out_of_range[] = {{PDRuxalTez::kInputKey, 0, 0, 0, true, {}},
                                     {PDRuxalTez::kInputKey, 0, 0, 512, true, {}},
                                     {PDRuxalTez::kInputMouseButton, 0, 0, 0, true, {}},
                                     {PDRuxalTez::kInputMouseButton, 0, 0, 6, true, {}},
                                     {PDRuxalTez::kInputKey, 0, 0, 224, true, {}}};
  // The valid key 224 comes last, so its held byte also shows that the bad codes before it did not
  // stop the pump.
  for (const InputEvent &e : out_of_range) session_->PushInputEvent(InputEvent(e));
  PDRuxalTez::PumpHostInput(session_);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(session_->held_keys[0], 0);
  EXPECT_EQ(session_->held_buttons[0] + session_->held_buttons[5], 0);
  EXPECT_EQ(session_->held_keys[224], 1);
  pdruxal_reset_input(handle_);
  PDRuxalTez::PumpHostInput(session_);
  EXPECT_EQ(session_->held_keys[224], 0);
  EXPECT_EQ(session_->held_buttons[1], 0);

  // A release is never held back itself.
  pdruxal_pointer(handle_, 30, 40);
  // The move to a new place starts the wait again, which would hold a press here.
  pdruxal_input(handle_, 1, 0);
  PDRuxalTez::PumpHostInput(session_);
  EXPECT_TRUE(Take().empty()) << "a release right after a move";
  sdl3::SetClockSourceForTesting(nullptr);
}

}  // namespace
