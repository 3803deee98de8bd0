/*
 * Drives the slots of the plug-in table as a host would and checks the results in the session and
 * in the host's callbacks. The session is created but never started: the tests play the game's
 * part by writing dialogs, frames and messages straight into it, under its mutex where the field
 * is not atomic. Input goes the other way, from a host record through the slot into the session's
 * queue, which the tests drain after each step. Dialogs, URLs and the end of the game reach the
 * host only when it polls. The last case destroys the instance from within a callback, so its host
 * is a type of its own.
 */
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "host/engine_session.h"
#include "host/host_dialog.h"
#include "host/include/pd_android_engine_plugin.h"
#include "host/plugin_instance.h"
#include "host/virtual_key_map.h"
#include "host_test_support.h"

using PDRuxalTez::DialogButton;
using PDRuxalTez::EngineSession;
using PDRuxalTez::InputEvent;
using PDRuxalTez::PluginInstance;

namespace {

// Records what the host is told. URLs go into the same list as events, under the name "url", so
// one comparison covers both the content and the order.
struct HostEvents {
  std::vector<std::pair<std::string, std::string>> events;
  std::vector<std::pair<int, std::string>> logs;
  static void Event(void *user, const char *name, const char *json) {
    static_cast<HostEvents *>(user)->events.emplace_back(name, json);
  }
  static void Log(void *user, int32_t level, const char *, const char *text) {
    static_cast<HostEvents *>(user)->logs.emplace_back(level, text);
  }
  static void OpenUrl(void *user, const char *url) { static_cast<HostEvents *>(user)->events.emplace_back("url", url); }
};

// Each test gets a fresh instance, with session_ as a shortcut into it. That pointer is borrowed
// from the instance, so a test that creates another instance must fetch it again.
class PluginSlots : public ::testing::Test {
 protected:
  // The open_url callback stays null here; the URL test creates its own instance to set it.
  void SetUp() override {
    params_.game_root = roots_.game.c_str();
    params_.save_root = roots_.save.c_str();
    params_.cache_root = roots_.cache.c_str();
    callbacks_.user = &host_;
    callbacks_.event = &HostEvents::Event;
    callbacks_.log = &HostEvents::Log;
    instance_ = table_->create(&params_, &callbacks_);
    ASSERT_NE(instance_, nullptr);
    session_ = PluginInstance::From(instance_)->session;
  }
  // The last test leaves instance_ null, so this call also hands null to destroy.
  void TearDown() override { table_->destroy(instance_); }

  // Stands in for a game that opens a dialog. All fields change under one lock, so that a poll
  // cannot see half a dialog, and the answered flag is cleared so that Answer does not return an
  // earlier result.
  void PostDialog(const std::string &title, std::vector<DialogButton> buttons) {
    std::lock_guard<std::mutex> lock(session_->mutex);
    session_->dialog_pending = true;
    session_->dialog_answered = false;
    session_->dialog_title = title;
    session_->dialog_message = "m";
    session_->dialog_buttons = std::move(buttons);
  }
  // -100 means that there is no answer yet. It differs from -1, which is a real answer for a
  // dialog without buttons.
  int Answer() {
    std::lock_guard<std::mutex> lock(session_->mutex);
    return session_->dialog_answered ? session_->dialog_answer : -100;
  }
  // The last host_request event (the session is never started, so the end is reported too).
  const std::pair<std::string, std::string> *LastRequest() {
    // Searches from the back for the newest request. The pointer leads into host_.events, so it
    // holds only until another event is added or the list is cleared.
    for (auto it = host_.events.rbegin(); it != host_.events.rend(); ++it) {
      if (it->first == "host_request") return &*it;
    }
    return nullptr;
  }
  std::size_t RequestCount() {
    std::size_t n = 0;
    for (const auto &event : host_.events) n += event.first == "host_request";
    return n;
  }
  // Copies and empties the queue in one locked step, so each check sees only the input made since
  // the previous call.
  std::vector<InputEvent> TakeInput() {
    std::lock_guard<std::mutex> lock(session_->mutex);
    std::vector<InputEvent> out(session_->input_queue.begin(), session_->input_queue.end());
    session_->input_queue.clear();
    return out;
  }

  const pd_android_engine_plugin *table_ = pd_android_engine_plugin_v1();
  host_test::Roots roots_;
  HostEvents host_;
  pd_plugin_create_params params_{};
  pd_plugin_host_callbacks callbacks_{};
  pd_plugin_instance *instance_ = nullptr;
  EngineSession *session_ = nullptr;
};

// The first poll has no earlier state to compare with, so it reports text input and cursor even
// though neither has changed. The session is not running, so the same poll also reports the end.
TEST_F(PluginSlots, FirstPollReportsStatesOnceAndTheEndOnce) {
  EXPECT_EQ(table_->poll_host_requests(instance_), 0);
  ASSERT_EQ(host_.events.size(), 3u);
  EXPECT_EQ(host_.events[0], (std::pair<std::string, std::string>{"text_input_state", "{\"active\":false}"}));
  EXPECT_EQ(host_.events[1], (std::pair<std::string, std::string>{"cursor_visible", "{\"visible\":true}"}));
  EXPECT_EQ(host_.events[2].first, "request_exit");
  EXPECT_EQ(table_->poll_host_requests(instance_), 0);
  EXPECT_EQ(host_.events.size(), 3u);
  EXPECT_EQ(table_->poll_host_requests(nullptr), -1);
}

TEST_F(PluginSlots, ExitCodeEndsWithOneErrorEvent) {
  session_->exit_code.store(2);
  // The failure is returned on every poll, but the event is sent once: two state events and one
  // error make three.
  EXPECT_EQ(table_->poll_host_requests(instance_), -1);
  EXPECT_EQ(table_->poll_host_requests(instance_), -1);
  ASSERT_EQ(host_.events.size(), 3u);
  EXPECT_EQ(host_.events[2].first, "error");
  EXPECT_EQ(host_.events[2].second, "{\"message\":\"RuxalTez exited with error code 2\"}");
}

// The end is judged by how the game stopped: an error text left by an earlier host call does not
// turn a clean end into an error, while a failed stop reports its own text.
TEST_F(PluginSlots, EndReportFollowsTheStopNotAStaleErrorText) {
  // An unknown command fails and leaves an error text in the session, which is the stale text this
  // case needs.
  EXPECT_EQ(table_->command(instance_, 9999, 1), -1);
  EXPECT_STRNE(pdruxal_error(session_->Handle()), "");
  EXPECT_EQ(table_->poll_host_requests(instance_), 0);
  ASSERT_EQ(host_.events.size(), 3u);
  EXPECT_EQ(host_.events[2], (std::pair<std::string, std::string>{"request_exit", "{}"}));

  // Lets the same instance report its end again. The count then grows from three to four, because
  // the two states are not repeated.
  PluginInstance::From(instance_)->exit_reported = false;
  session_->stopped_with_error = true;
  session_->SetLastError("Script image is damaged");
  EXPECT_EQ(table_->poll_host_requests(instance_), -1);
  ASSERT_EQ(host_.events.size(), 4u);
  EXPECT_EQ(host_.events[3], (std::pair<std::string, std::string>{"error", "{\"message\":\"Script image is damaged\"}"}));
}

// The number of buttons selects the kind: none or one gives an alert, two a confirm, three a
// choice. An index in the answer JSON counts from 0, so index 2 picks the third button, with id 3.
// Index 3 is past the end and becomes -1, which falls to the cancel button.
TEST_F(PluginSlots, DialogKindsAndAnswers) {
  struct Row {
    std::vector<DialogButton> buttons;
    const char *kind;
    int choice;
    const char *answer_json;
    int expected_answer;
  } rows[] = {
      {{{4, "OK", true, false}}, "alert", 0, nullptr, 4},  // -1 reaches the session: its default
      {{{4, "Yes", true, false}, {5, "No", false, true}}, "confirm", 0, nullptr, 5},
      {{{1, "a", false, false}, {2, "b", false, false}, {3, "c", false, false}}, "choice", 0, "{\"index\":2}", 3},
      {{{1, "a", false, false}, {2, "b", false, false}, {3, "c", false, true}}, "choice", 1, "{\"index\":3}", 3},
      {{}, "alert", 0, nullptr, -1},
  };
  // Request numbers start at 1 and rise by one for each dialog, across all rows of the same
  // instance.
  std::uint64_t request_id = 0;
  for (const Row &row : rows) {
    host_.events.clear();
    // The quote in the title shows that the request is escaped; parsing it below would fail
    // otherwise.
    PostDialog("T\"1", row.buttons);
    table_->poll_host_requests(instance_);
    ASSERT_NE(LastRequest(), nullptr);
    const auto &last = *LastRequest();
    const nlohmann::json request = nlohmann::json::parse(last.second);
    EXPECT_EQ(request["request_id"].get<std::uint64_t>(), ++request_id);
    EXPECT_EQ(request["kind"], row.kind);
    EXPECT_EQ(request["title"], "T\"1");
    EXPECT_EQ(request["buttons"].size(), row.buttons.size());
    EXPECT_EQ(request["choices"].size(), row.buttons.size());
    EXPECT_EQ(last.second.find(' '), std::string::npos) << "compact";
    // The dialog is still pending here, and a second poll must not send it again.
    table_->poll_host_requests(instance_);
    EXPECT_EQ(RequestCount(), 1u) << "delivered once";
    EXPECT_EQ(table_->answer_dialog(instance_, nullptr, row.choice, row.answer_json), 0);
    // An index out of range answers -1, which the session maps to the cancel button.
    EXPECT_EQ(Answer(), row.expected_answer) << row.kind;
  }
}

TEST_F(PluginSlots, LargeDialogRequestsGrowTheBufferUpToOneMebibyte) {
  // Far more text than a small fixed buffer holds, yet below the limit, so it has to arrive whole.
  PostDialog(std::string(40000, 'x'), {{1, "OK", true, false}});
  table_->poll_host_requests(instance_);
  ASSERT_NE(LastRequest(), nullptr);
  EXPECT_EQ(nlohmann::json::parse(LastRequest()->second)["title"].get<std::string>().size(), 40000u);
  table_->answer_dialog(instance_, nullptr, 1, nullptr);

  host_.events.clear();
  // 1,100,000 characters exceed one mebibyte, 1,048,576 bytes. The request cannot be delivered,
  // and a game waiting for its answer would hang, so the poll logs a warning and cancels the
  // dialog.
  PostDialog(std::string(1100000, 'x'), {{1, "OK", true, false}});
  table_->poll_host_requests(instance_);
  for (const auto &event : host_.events) EXPECT_NE(event.first, "host_request");
  ASSERT_FALSE(host_.logs.empty());
  EXPECT_EQ(host_.logs.back(),
            (std::pair<int, std::string>{2, "pdruxal_dialog_request could not be read; cancelling dialog to avoid deadlock"}));
  EXPECT_EQ(Answer(), 1) << "cancelled (the only button answers)";
}

// The poll hands queued URLs to the host in order; one that does not fit its 2,048-byte buffer
// stays queued and holds back those behind it. Without an event callback nobody could answer a
// dialog, so every poll cancels the pending one.
TEST_F(PluginSlots, PollDeliversUrlsAndCancelsDialogsNobodyCanAnswer) {
  // The first instance was created with the other callbacks and must go before the new one, since
  // only one session may live at a time.
  table_->destroy(instance_);
  callbacks_.open_url = &HostEvents::OpenUrl;
  callbacks_.event = nullptr;
  instance_ = table_->create(&params_, &callbacks_);
  ASSERT_NE(instance_, nullptr);
  session_ = PluginInstance::From(instance_)->session;

  PDRuxalTez::QueueOpenUrl(session_, "http://example.org/a");
  PDRuxalTez::QueueOpenUrl(session_, "mailto:b@example.org");
  // The 19 characters in front and 2030 more make 2049, too long for the buffer even without the
  // terminating zero.
  PDRuxalTez::QueueOpenUrl(session_, ("http://example.org/" + std::string(2030, 'x')).c_str());
  PDRuxalTez::QueueOpenUrl(session_, "http://example.org/c");
  EXPECT_EQ(table_->poll_host_requests(instance_), 0);
  EXPECT_EQ(host_.events, (std::vector<std::pair<std::string, std::string>>{
                              {"url", "http://example.org/a"}, {"url", "mailto:b@example.org"}}));
  {
    std::lock_guard<std::mutex> lock(session_->mutex);
    EXPECT_EQ(session_->open_url_queue.size(), 2u) << "the long URL and the one behind it stay";
  }

  // Two rounds, to show that cancelling is not limited to the first poll.
  for (int round = 0; round < 2; ++round) {
    PostDialog("T", {{7, "OK", true, false}, {8, "No", false, true}});
    table_->poll_host_requests(instance_);
    EXPECT_NE(Answer(), -100) << "cancelled on poll " << round;
  }
}

TEST_F(PluginSlots, WheelRemainderAndTypedKeys) {
  // Three turns of 0.4 add up to 1.2: the first two queue nothing, the third queues one whole
  // step, and 0.2 stays for later.
  pd_plugin_input_record wheel{3, 0, 0, 0.0f, 0.0f, 0.4f};
  for (int i = 0; i < 3; ++i) table_->input_record(instance_, &wheel);
  auto events = TakeInput();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, PDRuxalTez::kInputWheel);
  EXPECT_FLOAT_EQ(events[0].y, 1.0f);

  // Without text input the characters are typed as keys. Upper and lower case share a key, and the
  // carriage return with its line feed counts as one Enter, so four keys give eight records.
  table_->key_or_text(instance_, "Ab1\r\n");
  events = TakeInput();
  std::vector<std::int32_t> codes;
  for (const InputEvent &e : events) {
    if (e.down) codes.push_back(e.code);
  }
  std::vector<std::int32_t> expected;
  // The virtual-key codes of A, B, 1 and Enter, passed through the same map as the slot uses, so
  // the test does not repeat the mapped codes.
  for (unsigned vk : {65u, 66u, 49u, 13u}) {
    PDRuxalTez::MappedKey key;
    ASSERT_TRUE(PDRuxalTez::MapVirtualKey(vk, &key));
    expected.push_back(key.code);
  }
  EXPECT_EQ(codes, expected);
  EXPECT_EQ(events.size(), 8u) << "each press is released";

  // With text input active, runs of characters arrive as text instead of keys. The line break
  // between them accounts for the two records in the middle.
  session_->text_input_active.store(1);
  table_->key_or_text(instance_, "ab\r\ncd");
  events = TakeInput();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].text, "ab");
  EXPECT_EQ(events[3].text, "cd");
}

// Each record type of the input slot, as the host's devices send them.
TEST_F(PluginSlots, InputRecordsBecomeHostInput) {
  const float nan = std::nanf("");
  // Returns only what this one record caused, because the queue is emptied after each call.
  auto send = [this](pd_plugin_input_record record) {
    table_->input_record(instance_, &record);
    return TakeInput();
  };
  auto sdl_key = [](unsigned vk) {
    PDRuxalTez::MappedKey key;
    EXPECT_TRUE(PDRuxalTez::MapVirtualKey(vk, &key)) << vk;
    return key.code;
  };

  // Before any frame a relative move stays within 0..1279 x 0..719; a NaN one is ignored.
  auto events = send({9, 0, 0, 5000.0f, -3.0f, 0.0f});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].x, 1279.0f);
  EXPECT_EQ(events[0].y, 0.0f);
  EXPECT_TRUE(send({9, 0, 0, nan, 1.0f, 0.0f}).empty());

  // With a frame, positions round halves away from zero and clamp to it; NaN counts as 0.
  session_->frame_width.store(640);
  session_->frame_height.store(480);
  events = send({0, 0, 0, 2.5f, 1000.0f, 0.0f});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].x, 3.0f);
  EXPECT_EQ(events[0].y, 479.0f);
  // -2.5 rounds to -3 and is then limited to 0; the NaN in x becomes 0 instead of discarding the
  // record.
  events = send({10, 0, 0, nan, -2.5f, 0.0f});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].x, 0.0f);
  EXPECT_EQ(events[0].y, 0.0f);

  // Touch: action 1 presses the left button, 0 and 3 release it, any other only moves.
  const struct {
    int action;
    std::size_t records;
    bool down;
  } touches[] = {{1, 2, true}, {2, 1, false}, {3, 2, false}, {0, 2, false}};
  for (const auto &touch : touches) {
    events = send({1, 0, touch.action, 10.0f, 10.0f, 0.0f});
    ASSERT_EQ(events.size(), touch.records) << "touch action " << touch.action;
    EXPECT_EQ(events[0].type, PDRuxalTez::kInputPointerMove);
    if (touch.records == 2) {
      EXPECT_EQ(events[1].type, PDRuxalTez::kInputMouseButton);
      EXPECT_EQ(events[1].code, 1);
      EXPECT_EQ(events[1].down, touch.down) << "touch action " << touch.action;
    }
  }

  // Buttons, keyboard usages and gamepad buttons: the key each one becomes; 0 = ignored.
  const struct {
    const char *name;
    int type, code;
    std::int32_t input_type, input_code;
  } keys[] = {
      {"mouse code 1 is the right button", 2, 1, PDRuxalTez::kInputMouseButton, 3},
      {"mouse code 2 is the middle button", 2, 2, PDRuxalTez::kInputMouseButton, 2},
      {"other mouse codes are the left button", 2, 7, PDRuxalTez::kInputMouseButton, 1},
      {"usage 4 is A", 4, 4, PDRuxalTez::kInputKey, sdl_key(65)},
      {"keypad Enter", 4, 88, PDRuxalTez::kInputKey, sdl_key(13)},
      {"keypad 9", 4, 97, PDRuxalTez::kInputKey, sdl_key(57)},
      {"keypad 0", 4, 98, PDRuxalTez::kInputKey, sdl_key(48)},
      {"right Shift", 4, 229, PDRuxalTez::kInputKey, sdl_key(16)},
      {"an unmapped usage", 4, 100, 0, 0},
      {"gamepad Y is the right button", 5, 3, PDRuxalTez::kInputMouseButton, 3},
      {"gamepad A by its Android code", 5, 96, PDRuxalTez::kInputKey, sdl_key(13)},
      {"right shoulder", 5, 103, PDRuxalTez::kInputKey, sdl_key(17)},
      {"d-pad left", 5, 21, PDRuxalTez::kInputKey, sdl_key(37)},
      {"an unmapped gamepad button", 5, 50, 0, 0},
  };
  for (const auto &key : keys) {
    events = send({key.type, key.code, 1, 20.0f, 20.0f, 0.0f});
    // Mouse records carry a position and so yield a move first; keyboard and gamepad records yield
    // the key or button alone.
    if (key.type == 2) {
      ASSERT_FALSE(events.empty()) << key.name;
      events.erase(events.begin());  // the pointer move before the button
    }
    if (key.input_type == 0) {
      EXPECT_TRUE(events.empty()) << key.name;
      continue;
    }
    ASSERT_EQ(events.size(), 1u) << key.name;
    EXPECT_EQ(events[0].type, key.input_type) << key.name;
    EXPECT_EQ(events[0].code, key.input_code) << key.name;
    EXPECT_TRUE(events[0].down) << key.name;
  }

  // A horizontal axis presses the left arrow past -0.5 and releases it on its way back; a
  // vertical one drives up and down.
  EXPECT_TRUE(send({6, 0, 0, 0.0f, 0.0f, -0.4f}).empty());
  events = send({6, 15, 0, 0.0f, 0.0f, -0.7f});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, sdl_key(37));
  EXPECT_TRUE(events[0].down);
  // A NaN is ignored and leaves the arrow held, which the release in the next step depends on.
  EXPECT_TRUE(send({6, 0, 0, 0.0f, 0.0f, nan}).empty());
  // Axis code 0 releases the arrow that code 15 pressed: both horizontal codes share one held
  // state.
  events = send({6, 0, 0, 0.0f, 0.0f, 0.0f});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, sdl_key(37));
  EXPECT_FALSE(events[0].down);
  // Exactly 0.5 is already enough to press the down arrow.
  events = send({6, 16, 0, 0.0f, 0.0f, 0.5f});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, sdl_key(40));

  // A wheel turn is capped at 32 steps; a command record is the command.
  events = send({3, 0, 0, 0.0f, 0.0f, 100.0f});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].y, 32.0f);
  // One command gives two records, because a click has to be released as well.
  events = send({7, 2, 0, 0.0f, 0.0f, 0.0f});
  ASSERT_EQ(events.size(), 2u) << "right click: press and release";
  EXPECT_EQ(events[0].code, 3);
  EXPECT_TRUE(send({8, 0, 0, 0.0f, 0.0f, 0.0f}).empty());
}

// The frame-pacing slot: the interval estimate of each period says what the host should worry
// about (a new longest interval, else the worst threshold crossed, else the average).
TEST_F(PluginSlots, FrameTimingEstimatesEachPeriod) {
  constexpr std::int64_t kMs = 1'000'000;
  std::int64_t now = 0;
  // Advances a running clock and records one frame at each point. The clock continues between
  // calls, so the first value of a later list is the gap since the last frame of the list before.
  auto frames = [&](std::initializer_list<std::int64_t> intervals_ms) {
    for (std::int64_t ms : intervals_ms) {
      now += ms * kMs;
      session_->timing.RecordFrame(now, 0.0, 0, false, false);
    }
  };
  auto poll = [&] {
    pd_plugin_frame_timing record;
    // Fills the record with a pattern first, so a field the slot leaves unwritten would show up as
    // a wrong value instead of an accidental zero.
    std::memset(&record, 0xAB, sizeof record);
    table_->frame_timing(instance_, &record);
    EXPECT_EQ(record.size, 72);
    return record;
  };

  pd_plugin_frame_timing r = poll();
  EXPECT_EQ(r.intervals_valid, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.interval_count, 0u);

  // Three frames make two intervals, 16 + 16 = 32 ms in total.
  frames({0, 16, 16});  // the first frame starts the timing
  session_->frames_read_back.store(3);
  r = poll();
  EXPECT_EQ(r.status, 8);
  EXPECT_EQ(r.intervals_valid, 1);
  EXPECT_EQ(r.interval_count, 2u);
  EXPECT_EQ(r.interval_total_ns, 32u * kMs);
  EXPECT_EQ(r.interval_estimate_ns, 16u * kMs) << "a new longest interval";

  // Polling ends a period: the estimate covers only the intervals since the previous poll, while
  // count and total keep adding up.
  r = poll();
  EXPECT_EQ(r.interval_estimate_ns, 0u) << "no new intervals";
  EXPECT_EQ(r.interval_total_ns, 32u * kMs);

  // The order of the rows matters, because the longest interval so far carries over from row to
  // row. {60, 10} averages 35 ms and stays below the longest, 120, but crosses 50 ms, so the
  // estimate is 50. {110, 10} is also below 120 and gives 100. {255, 5} comes after 500 and gives
  // 250.
  const struct {
    const char *name;
    std::initializer_list<std::int64_t> intervals;
    std::uint64_t estimate_ms;
  } periods[] = {
      {"steady: the average", {16, 16}, 16},
      {"a new longest interval", {120, 16}, 120},
      {"over 50 ms: at least 50 ms", {60, 10}, 50},
      {"over 100 ms, not the longest: at least 100 ms", {110, 10}, 100},
      {"over 250 ms is the longest: the longest", {300, 10}, 300},
      {"a longer one still: the longest", {260, 500}, 500},
      {"over 250 ms, not the longest: at least 250 ms", {255, 5}, 250},
  };
  // Starts at the two intervals recorded above, since the slot reports the count over the whole
  // session.
  std::uint64_t count = 2;
  for (const auto &period : periods) {
    frames(period.intervals);
    count += period.intervals.size();
    r = poll();
    EXPECT_EQ(r.interval_count, count) << period.name;
    // Allows 2 ns of rounding in the estimate.
    EXPECT_NEAR(static_cast<double>(r.interval_estimate_ns), static_cast<double>(period.estimate_ms * kMs), 2.0)
        << period.name;
  }
}

TEST_F(PluginSlots, DisplaySettingsDiagnosticsAndReleaseAll) {
  PluginInstance *instance = PluginInstance::From(instance_);
  // The scale is read under the session's mutex, unlike the frame limit, which is atomic.
  auto text_scale = [this] {
    std::lock_guard<std::mutex> lock(session_->mutex);
    return session_->text_scale;
  };
  EXPECT_EQ(table_->display_settings(instance_, 0, 0, 30, 0.0f), 0);
  EXPECT_EQ(session_->frame_rate_limit.load(), 30);
  const float scale_before = text_scale();
  EXPECT_EQ(table_->display_settings(instance_, 0, 0, -1, 0.0f), 0);
  EXPECT_EQ(session_->frame_rate_limit.load(), 30) << "a negative limit changes nothing";
  EXPECT_EQ(instance->frame_rate_request, 30);
  EXPECT_EQ(text_scale(), scale_before) << "a zero scale changes nothing";
  // A limit of 0 is not ignored like -1: it selects the default of 60. The scale 3.0 is cut to
  // 2.0.
  EXPECT_EQ(table_->display_settings(instance_, 0, 0, 0, 3.0f), 0);
  EXPECT_EQ(session_->frame_rate_limit.load(), 60);
  EXPECT_EQ(text_scale(), 2.0f);
  // Limit and scale are judged separately: the NaN leaves the scale alone while the new limit
  // still takes effect.
  EXPECT_EQ(table_->display_settings(instance_, 0, 0, 500, std::nanf("")), 0);
  EXPECT_EQ(instance->frame_rate_request, 500);
  EXPECT_EQ(session_->frame_rate_limit.load(), 240);
  EXPECT_EQ(text_scale(), 2.0f);
  EXPECT_EQ(table_->display_settings(nullptr, 0, 0, 30, 1.0f), -1);
  table_->display_settings(instance_, 0, 0, 60, 1.0f);

  // No committed message: nothing reported and nothing written.
  std::uint64_t count = 99;
  // Room for three and five characters plus the terminating zero. The texts already in them show
  // whether the slot wrote anything.
  char name[4] = "x", text[6] = "y";
  EXPECT_EQ(table_->diagnostics(instance_, &count, name, sizeof name, text, sizeof text), 0);
  EXPECT_EQ(count, 99u);
  EXPECT_STREQ(name, "x");
  {
    std::lock_guard<std::mutex> lock(session_->mutex);
    session_->message_count = 2;
    session_->message_name = "Alice";
    session_->message_text = "Hello there";
  }
  EXPECT_EQ(table_->diagnostics(instance_, &count, name, sizeof name, text, sizeof text), 1);
  EXPECT_EQ(count, 2u);
  EXPECT_STREQ(name, "Ali") << "cut to the buffer";
  EXPECT_STREQ(text, "Hello");
  // Null outputs and a size of 0 are allowed, and the result still says that there is a message.
  EXPECT_EQ(table_->diagnostics(instance_, nullptr, nullptr, 0, text, 0), 1);

  // Releasing all input forgets the held axis arrows, the wheel remainder and the skip.
  instance->axis_left = true;
  instance->wheel_remainder = 0.5f;
  session_->skip_held.store(1);
  table_->release_all_input(instance_);
  EXPECT_FALSE(instance->axis_left);
  EXPECT_EQ(instance->wheel_remainder, 0.0f);
  EXPECT_EQ(session_->skip_held.load(), 0);
  const auto events = TakeInput();
  // One record tells the session to release everything, instead of one release for each key.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, PDRuxalTez::kInputReleaseAll);
}

// A host whose input and lifecycle notices come from two threads: the axes' held arrows and the
// wheel remainder change under the instance's lock on both paths (a data race the thread
// checker reports otherwise), and after a release the next push of the axis presses its arrow.
TEST_F(PluginSlots, ConcurrentAxisRecordsAndPauseNoticesShareTheHeldInput) {
  // Holds the input thread back until the other one runs, so that the two loops overlap.
  std::atomic<bool> go{false};
  std::thread input([&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < 2000; ++i) {
      // Even rounds push the axis to the left and odd ones let it go, so the held arrow changes in
      // nearly every round. The wheel value 0.6 below keeps the remainder changing in the same
      // way.
      const pd_plugin_input_record axis{6, 0, 0, 0.0f, 0.0f, (i & 1) != 0 ? 0.0f : -1.0f};
      table_->input_record(instance_, &axis);
      const pd_plugin_input_record wheel{3, 0, 0, 0.0f, 0.0f, 0.6f};
      table_->input_record(instance_, &wheel);
    }
  });
  std::thread notices([&] {
    go = true;
    for (int i = 0; i < 2000; ++i) {
      // Alternates notices 2 and 1, pausing and resuming, while every seventh round also releases
      // all input.
      table_->lifecycle_notice(instance_, (i & 1) != 0 ? 1 : 2);
      if (i % 7 == 0) table_->release_all_input(instance_);
    }
  });
  input.join();
  notices.join();
  // Brings the instance to a known state whichever thread finished last. If the left arrow still
  // counted as held, the push below would queue nothing, and old records would spoil the count.
  table_->lifecycle_notice(instance_, 1);
  table_->release_all_input(instance_);
  TakeInput();
  const pd_plugin_input_record left{6, 0, 0, 0.0f, 0.0f, -1.0f};
  table_->input_record(instance_, &left);
  const auto events = TakeInput();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, PDRuxalTez::kInputKey);
  EXPECT_TRUE(events[0].down);
}

TEST_F(PluginSlots, CopyFramePixelsSizes) {
  int width = -1, height = -1;
  EXPECT_EQ(table_->copy_frame_pixels(instance_, nullptr, 0, &width, &height), 0) << "no frame yet";
  {
    std::lock_guard<std::mutex> lock(session_->mutex);
    // Two by three pixels of 4 bytes each make 24 bytes, all set to 7.
    session_->back_buffer.assign(2 * 3 * 4, 7);
    session_->back_width = 2;
    session_->back_height = 3;
    session_->back_sequence = 1;
  }
  // A null buffer with size 0 asks only for the size, so a host can allocate before it copies.
  EXPECT_EQ(table_->copy_frame_pixels(instance_, nullptr, 0, &width, &height), 24);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 3);
  std::vector<std::uint8_t> pixels(24);
  // One byte too few is refused with -2 instead of copying part of the frame.
  EXPECT_EQ(table_->copy_frame_pixels(instance_, pixels.data(), 23, nullptr, nullptr), -2);
  EXPECT_EQ(table_->copy_frame_pixels(instance_, pixels.data(), 24, nullptr, nullptr), 24);
  EXPECT_EQ(pixels[23], 7);
  pd_plugin_frame frame;
  EXPECT_EQ(table_->acquire_frame(instance_, &frame), 1);
  // 2 pixels of 4 bytes make one row of 8 bytes.
  EXPECT_EQ(frame.stride, 8);
  EXPECT_EQ(frame.format, 1);
  EXPECT_EQ(frame.sequence, 1u);
  EXPECT_EQ(table_->copy_frame_pixels(nullptr, nullptr, 0, nullptr, nullptr), -1);
}

// Frames of two sizes published while two host threads copy: every copy is one whole frame,
// its size and its pixels from the same frame (each frame is filled with its own width).
TEST_F(PluginSlots, CopyFramePixelsNeverPairsOneFramesSizeWithAnothersPixels) {
  std::atomic<bool> done{false}, published{false};
  std::thread publisher([&] {
    for (std::uint64_t sequence = 1; !done.load(); ++sequence) {
      // Odd frames are 8 pixels wide and even ones 16. Each is filled with its own width, so a
      // copy reveals which frame its pixels came from.
      const int side = sequence % 2 != 0 ? 8 : 16;
      {
        // Buffer, size and sequence change under one lock; releasing it in between would let a
        // copy pair old and new parts.
        std::lock_guard<std::mutex> lock(session_->mutex);
        session_->back_buffer.assign(static_cast<std::size_t>(side) * side * 4, static_cast<std::uint8_t>(side));
        session_->back_width = side;
        session_->back_height = side;
        session_->back_sequence = sequence;
      }
      published = true;
    }
  });
  std::atomic<int> torn{0}, whole{0};
  auto copier = [&] {
    // Large enough for the bigger frame, 16 * 16 * 4 = 1024 bytes, so a change of size between two
    // calls cannot make the buffer too small.
    std::vector<std::uint8_t> pixels(16 * 16 * 4);
    // The copies start once a frame is there: on a loaded machine the publisher may start last.
    while (!published.load()) std::this_thread::yield();
    for (int i = 0; i < 20000; ++i) {
      int width = 0, height = 0;
      const int bytes = table_->copy_frame_pixels(instance_, pixels.data(), pixels.size(), &width, &height);
      if (bytes <= 0) continue;
      // A frame of width 8 must have 8 * 8 * 4 = 256 bytes, all of them 8. Any other mix counts as
      // torn.
      const bool same = bytes == width * height * 4 &&
                        std::all_of(pixels.begin(), pixels.begin() + bytes,
                                    [&](std::uint8_t v) { return v == static_cast<std::uint8_t>(width); });
      ++(same ? whole : torn);
    }
  };
  std::thread first(copier), second(copier);
  first.join();
  second.join();
  // Set only after both copiers are done, so frames keep changing during all their copies.
  done = true;
  publisher.join();
  EXPECT_EQ(torn.load(), 0);
  // Without a single whole copy the zero above would prove nothing.
  EXPECT_GT(whole.load(), 0);
}

TEST_F(PluginSlots, LifecyclePauseReasonsAndMutedAudio) {
  // Notices 2 and 6 each give a reason to pause. Notice 1 takes back the first and 7 the second,
  // and the session runs again only when neither is left.
  table_->lifecycle_notice(instance_, 2);
  table_->lifecycle_notice(instance_, 6);
  table_->lifecycle_notice(instance_, 1);
  EXPECT_EQ(session_->paused.load(), 1) << "still in background";
  table_->lifecycle_notice(instance_, 7);
  EXPECT_EQ(session_->paused.load(), 0);
  // A low-memory notice is only logged.
  host_.logs.clear();
  table_->lifecycle_notice(instance_, 5);
  EXPECT_EQ(session_->paused.load(), 0);
  EXPECT_EQ(host_.logs, (std::vector<std::pair<int, std::string>>{{1, "Android low-memory notice received."}}));
  EXPECT_EQ(table_->command(instance_, 99, 1), 0);
  // Filled with ones so that zeros prove the slot wrote silence. Four frames of two channels make
  // eight samples.
  std::int16_t samples[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  table_->mix_audio(instance_, samples, nullptr, 4);
  for (std::int16_t s : samples) EXPECT_EQ(s, 0);
}

}  // namespace

// A host may destroy the instance from inside any callback it gets during a slot: the slot calls
// the host no more, and the instance goes (its session stopped) once the slot returns.
struct DestroyingHost {
  // The table and the instance are kept here because the callbacks receive only the user pointer
  // and need both to call destroy.
  const pd_android_engine_plugin *table = nullptr;
  pd_plugin_instance *instance = nullptr;
  std::string destroy_at;  // what the host hears when it destroys the instance
  std::vector<std::string> heard;
  // Notes the message first and destroys afterwards, so the list includes the one that caused it.
  // The handle is cleared before destroy runs, so a message sent during the destruction cannot
  // start a second one.
  void Hear(const std::string &what) {
    heard.push_back(what);
    if (what == destroy_at && instance != nullptr) {
      pd_plugin_instance *gone = instance;
      instance = nullptr;
      table->destroy(gone);
    }
  }
  static void Event(void *user, const char *name, const char *) { static_cast<DestroyingHost *>(user)->Hear(name); }
  // The prefix keeps log lines apart from event names in the shared list.
  static void Log(void *user, int32_t, const char *, const char *text) {
    static_cast<DestroyingHost *>(user)->Hear(std::string("log: ") + text);
  }
};

TEST_F(PluginSlots, AHostDestroyingTheInstanceInsideACallbackHearsNothingMore) {
  const std::string overflow = "log: Host input queue is full; the oldest input is dropped";
  // Each row names the message at which the host destroys the instance and the full list it may
  // hear. Anything after that message is an error.
  struct Row {
    const char *name;
    std::string destroy_at;
    bool fill_input;  // the slot that calls back is an input record past a full queue
    std::vector<std::string> heard;
  } rows[] = {
      {"first poll event", "text_input_state", false, {"text_input_state"}},
      {"second poll event", "cursor_visible", false, {"text_input_state", "cursor_visible"}},
      {"log of an input slot", overflow, true, {overflow}},
  };
  // Clearing the handle keeps TearDown from destroying the instance a second time.
  table_->destroy(instance_);  // one session at a time
  instance_ = nullptr;
  for (const Row &row : rows) {
    DestroyingHost host;
    host.table = table_;
    host.destroy_at = row.destroy_at;
    pd_plugin_host_callbacks callbacks{};
    callbacks.user = &host;
    callbacks.event = &DestroyingHost::Event;
    callbacks.log = &DestroyingHost::Log;
    host.instance = table_->create(&params_, &callbacks);
    ASSERT_NE(host.instance, nullptr) << row.name;
    if (row.fill_input) {
      const pd_plugin_input_record press{1, 0, 1, 5.0f, 5.0f, 0.0f};
      // Each touch press queues at least a button record, so one call more than the limit is sure
      // to overflow the queue. The loop ends as soon as the callback has cleared the handle,
      // because it must not be used after that.
      for (std::size_t i = 0; i <= PDRuxalTez::kInputQueueLimit && host.instance != nullptr; ++i) {
        table_->input_record(host.instance, &press);
      }
    } else {
      table_->poll_host_requests(host.instance);
    }
    EXPECT_EQ(host.instance, nullptr) << row.name;
    EXPECT_EQ(host.heard, row.heard) << row.name;
  }
  // The last one is gone for good: another game may be created.
  pd_plugin_instance *next = table_->create(&params_, &callbacks_);
  ASSERT_NE(next, nullptr);
  table_->destroy(next);
}
