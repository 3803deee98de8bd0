/*
 * Checks the JSON description of an engine session and the instruction trace ring that feeds it.
 * The fixture puts script runtime doubles into the service table, creates a session through the C
 * interface, and each of its tests arranges session fields, process-wide status or the doubles'
 * answers before reading the exported text back, mostly as parsed JSON. The ring tests skip the
 * session and work on the process-wide status directly, so they reset it before they record
 * anything. Two of them run a writer thread against a reading test thread and compare exact totals
 * only after joining it.
 */
#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "host/engine_services.h"
#include "host/engine_session.h"
#include "host/legacy_runtime_status.h"
#include "host/machine_state_json.h"
#include "host/recent_ops.h"
#include "host/runtime_snapshot.h"
#include "host_test_support.h"
#include "system/file/file_metrics.h"
#include "system/file/game_file_miss_log.h"

using nlohmann::ordered_json;
using PDRuxalTez::EngineSession;

namespace {

// What the script runtime doubles answer, and what they saw.
struct RuntimeDouble {
  // Enter's answer: with 0 the context counts as held and is read. The unheld cases use 4 for a
  // timeout and 1 for a halted context.
  int safepoint_result = 0;
  // Makes the failure fall between entering and leaving the safepoint, which is where a leaked
  // hold would show.
  bool throw_on_read = false;
  PDRuxalTez::ScriptContextFacts facts;
  std::vector<std::string> archives;
  std::uint32_t live_threads = 0;
  // timeout_seen starts at -1 so that a safepoint that was never entered differs from one entered
  // with a timeout of 0.
  int entered = 0, left = 0, reads = 0, timeout_seen = -1;
};
// The doubles are free functions that carry no state of their own, so their answers and counters
// live in this one object.
RuntimeDouble g_runtime;
int g_context_object = 0;  // the registered context is only an address to the doubles

std::vector<std::string> Archives() { return g_runtime.archives; }
std::uint32_t LiveThreads() { return g_runtime.live_threads; }
// Counts the attempt and notes the timeout even when the answer refuses the hold, so entered can
// be larger than left.
int Enter(void *context, int timeout_ms) {
  EXPECT_EQ(context, &g_context_object);
  ++g_runtime.entered;
  g_runtime.timeout_seen = timeout_ms;
  return g_runtime.safepoint_result;
}
void Leave(void *) { ++g_runtime.left; }
// The count goes up before the throw, so a failed read is still seen as a read.
void Read(void *, PDRuxalTez::ScriptContextFacts &facts) {
  ++g_runtime.reads;
  if (g_runtime.throw_on_read) throw std::bad_alloc();
  facts = g_runtime.facts;
}

class MachineState : public ::testing::Test {
 protected:
  void SetUp() override {
    // Replacing the whole object also clears the counters and archive names of the test before.
    g_runtime = RuntimeDouble{};
    // No run yet: earlier cases in this process may have left an error or missed files behind.
    PDRuxalTez::LegacyStatus().ResetForRun();
    kestrin::platform::sdl::ClearRecentFileMisses();
    // Starting from the default table keeps every service that is not replaced below at its
    // default.
    services_ = PDRuxalTez::DefaultEngineServices();
    services_.copy_mounted_archives = Archives;
    services_.live_script_thread_count = LiveThreads;
    services_.enter_safepoint = Enter;
    services_.leave_safepoint = Leave;
    services_.read_held_context = Read;
    // The table is a fixture member, which is why TearDown passes null again before the fixture is
    // destroyed.
    PDRuxalTez::SetEngineServices(&services_);
    pdruxal_config c = roots_.Config();
    handle_ = pdruxal_create(&c, nullptr, nullptr);
    // A fatal failure in SetUp skips the test body, so no test runs with a null handle.
    ASSERT_NE(handle_, nullptr);
    session_ = EngineSession::FromHandle(handle_);
  }
  // The order mirrors SetUp: the context goes first, and the doubles stay installed until the
  // session has been destroyed, so teardown still runs against them.
  void TearDown() override {
    PDRuxalTez::UnregisterGameContext();
    pdruxal_destroy(handle_);
    PDRuxalTez::SetEngineServices(nullptr);
  }

  // The returned count is the text length without the terminator, hence the string is built from
  // exactly n characters. A failed export gives an empty string, on which the parse in Doc throws,
  // so the test fails rather than carrying on with an empty document.
  std::string Text(int flags = 0) {
    std::vector<char> buffer(1 << 20);
    const int n = pdruxal_copy_machine_state_json(handle_, flags, buffer.data(), buffer.size());
    EXPECT_GT(n, 0);
    return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
  }
  ordered_json Doc(int flags = 0) { return ordered_json::parse(Text(flags)); }
  // Both texts are replaced under the session's mutex. Leaving out the profile clears it, it does
  // not keep the earlier one.
  void SetTexts(const std::string &entry_script, const std::string &profile = "") {
    std::lock_guard<std::mutex> lock(session_->mutex);
    session_->entry_script = entry_script;
    session_->compatibility_profile = profile;
  }

  host_test::Roots roots_;
  PDRuxalTez::EngineServices services_{};
  pdruxal_session *handle_ = nullptr;
  EngineSession *session_ = nullptr;
};

// ordered_json iterates in the order of the text, so comparing these lists checks the order of the
// members as well as their presence. The default json type would sort them by name.
std::vector<std::string> Keys(const ordered_json &object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Unset texts and codes must come out as null, while empty lists stay arrays. A reader of the
// document can therefore count on each member being there, even before the first run.
TEST_F(MachineState, NeverStartedSessionIsOfflineWithMembersInOrder) {
  const ordered_json doc = Doc();
  EXPECT_EQ(Keys(doc), (std::vector<std::string>{"schema", "engineId", "engineVariant", "engineVersion",
                                                  "abiVersion", "capture", "execution", "data", "media", "io",
                                                  "faultContext", "engineSpecific"}));
  EXPECT_EQ(doc["schema"], "pondrel.engine_state.v1");
  EXPECT_EQ(doc["engineVariant"], "lindrel");
  EXPECT_EQ(doc["engineVersion"], pdruxal_version());
  EXPECT_EQ(doc["capture"]["status"], "offline");
  EXPECT_EQ(doc["capture"]["safepoint"], "cached");
  EXPECT_EQ(doc["capture"]["truncated"], false);
  // Milliseconds since the epoch do not fit 32 bits, so the value is read as 64. The bound would
  // catch a timestamp given in seconds or counted from process start.
  EXPECT_GT(doc["capture"]["timestampMs"].get<std::int64_t>(), 1600000000000LL);
  const ordered_json &ex = doc["execution"];
  EXPECT_EQ(Keys(ex), (std::vector<std::string>{"phase", "frameCount", "stepCount", "activeScript", "activeLabel",
                                                 "programCounter", "lineNumber", "waitState", "callStack",
                                                 "recentOps"}));
  EXPECT_EQ(ex["phase"], "halted");
  EXPECT_TRUE(ex["activeScript"].is_null());
  EXPECT_EQ(ex["activeLabel"], "halt");
  EXPECT_TRUE(ex["waitState"].is_null());
  EXPECT_EQ(ex["callStack"], ordered_json::array());
  EXPECT_EQ(ex["recentOps"], ordered_json::array());
  EXPECT_TRUE(doc["io"]["compatibilityProfile"].is_null());
  EXPECT_TRUE(doc["faultContext"]["lastErrorCode"].is_null());
  EXPECT_TRUE(doc["faultContext"]["lastErrorMessage"].is_null());
  const ordered_json &es = doc["engineSpecific"];
  EXPECT_EQ(Keys(es),
            (std::vector<std::string>{"gameId", "configSource", "rendererDevice", "windows", "exitCode",
                                      "scriptRunning", "safepointAcquired", "vmStatus", "subThreadCount",
                                      "stackDepth", "imageSize", "imageVersion", "entryPoint", "classCount",
                                      "moduleCount", "dialogPending", "textInput", "cursorVisible", "targetFps",
                                      "changedFrames", "audioFrames", "saves", "warnings", "errors", "hasPsbKey",
                                      "hasDiscRoot", "redacted", "frameTiming", "fileMetrics"}));
  EXPECT_EQ(es["cursorVisible"], true);
  EXPECT_EQ(es["targetFps"], 60);
  EXPECT_EQ(es["redacted"], false);
  EXPECT_EQ(es["frameTiming"]["p99Ms"], 0.0);
  EXPECT_EQ(g_runtime.entered, 0);  // no context, no safepoint
  // Flag value 1 switches the redacted mark on; the check above shows that 0 leaves it off.
  EXPECT_EQ(Doc(1)["engineSpecific"]["redacted"], true);
}

// Error codes of the copy: -2 for a buffer that is null or too small, -1 for a null handle. The
// text is all or nothing, so a caller never gets a cut document.
TEST_F(MachineState, CopyOutSizes) {
  const std::string text = Text();
  const int length = static_cast<int>(text.size());
  // One byte more than the text is the smallest size that works. The filler makes a stray write by
  // a refused call visible.
  std::vector<char> buffer(text.size() + 1, 'x');
  EXPECT_EQ(pdruxal_copy_machine_state_json(handle_, 0, nullptr, 1 << 20), -2);
  // The capacity equals the text length and leaves no room for the terminator, so it is one byte
  // short.
  EXPECT_EQ(pdruxal_copy_machine_state_json(handle_, 0, buffer.data(), text.size()), -2);
  EXPECT_EQ(buffer[0], 'x');  // nothing copied
  EXPECT_EQ(pdruxal_copy_machine_state_json(nullptr, 0, buffer.data(), buffer.size()), -1);
  // The timestamp may move on between calls; the length of the rest stays.
  const int n = pdruxal_copy_machine_state_json(handle_, 0, buffer.data(), buffer.size());
  EXPECT_EQ(n, length);
  EXPECT_EQ(buffer[text.size()], '\0');
}

// Pins which condition wins when several hold. A fault beats a pause, a requested stop turns a
// nonzero exit code into a plain halt, and a dialog turns running into waiting. The error flag
// with exit code 0 is still a fault and reports -1, as 0 would read as success.
TEST_F(MachineState, StatusPhaseAndFaultWords) {
  struct Row {
    const char *name;
    int running, script_running, paused, exit_code, dialog;
    bool stopped_with_error, stop_requested;
    const char *status, *safepoint, *phase;
    // JSON values let one column hold null, a word or a number, and null must match null, not an
    // empty string or 0.
    ordered_json wait_state, last_error_code;
  };
  const Row rows[] = {
      {"paused", 1, 1, 1, 0, 0, false, false, "paused", "cached", "paused", nullptr, nullptr},
      {"exit 3 unrequested", 0, 0, 0, 3, 0, false, false, "fault_cached", "fault_handler", "faulted", nullptr, 3},
      {"exit 3 requested", 0, 0, 0, 3, 0, false, true, "offline", "cached", "halted", nullptr, nullptr},
      {"error flag exit 0", 0, 0, 0, 0, 0, true, false, "fault_cached", "fault_handler", "faulted", nullptr, -1},
      {"paused and faulted", 1, 1, 1, 5, 0, false, false, "fault_cached", "fault_handler", "faulted", nullptr, 5},
      {"dialog", 1, 1, 0, 0, 1, false, false, "ok", "cached", "waiting", "dialog", nullptr},
      {"running", 1, 1, 0, 0, 0, false, false, "ok", "cached", "running", nullptr, nullptr},
      {"booting", 1, 0, 0, 0, 0, false, false, "ok", "cached", "booting", nullptr, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // All rows share one session, so each row sets every field it depends on. A field left out
    // would keep the value of the row before.
    session_->running = row.running;
    session_->script_running = row.script_running;
    session_->paused = row.paused;
    session_->exit_code = row.exit_code;
    session_->stopped_with_error = row.stopped_with_error;
    session_->stop_requested = row.stop_requested ? 1 : 0;
    {
      // The block ends before Doc() is called, so the test does not hold the session mutex during
      // the export.
      std::lock_guard<std::mutex> lock(session_->mutex);
      session_->dialog_pending = row.dialog != 0;
    }
    const ordered_json doc = Doc();
    EXPECT_EQ(doc["capture"]["status"], row.status);
    EXPECT_EQ(doc["capture"]["safepoint"], row.safepoint);
    EXPECT_EQ(doc["execution"]["phase"], row.phase);
    EXPECT_EQ(doc["execution"]["waitState"], row.wait_state);
    EXPECT_EQ(doc["faultContext"]["lastErrorCode"], row.last_error_code);
  }
}

// With a registered context and an Enter that answers 0, the values come from the context itself.
// The facts are distinct numbers, so a member filled from the wrong field shows up.
TEST_F(MachineState, HeldContextIsReadLiveAndThreadsAreCapped) {
  g_runtime.safepoint_result = 0;
  PDRuxalTez::ScriptContextFacts &f = g_runtime.facts;
  f.instruction_position = 0x1234;
  f.execution_state = 1;
  f.stack_depth = 9;
  f.error_text = "context says no";
  f.has_image = true;
  f.image_size = 4096;
  f.image_version = 7;
  f.entry_point = 16;
  f.class_count = 3;
  f.string_count = 11;
  f.module_count = 2;
  // 40 threads are more than the call stack shows, so the list is cut while the reported count is
  // not.
  f.thread_count = 40;
  for (std::uint32_t i = 0; i < 40; ++i) f.thread_positions.push_back(0x100 + i);
  session_->running = 1;
  session_->script_running = 1;
  SetTexts("script.vkx");
  // Registering the context is what makes the export try for a safepoint; without it Enter is not
  // called at all.
  PDRuxalTez::RegisterGameContext(&g_context_object);

  const ordered_json doc = Doc();
  EXPECT_EQ(g_runtime.timeout_seen, 100);
  // One hold, one release: the context must be let go exactly once per export.
  EXPECT_EQ(g_runtime.left, 1);
  EXPECT_EQ(doc["capture"]["status"], "ok");
  EXPECT_EQ(doc["capture"]["safepoint"], "tick_boundary");
  const ordered_json &ex = doc["execution"];
  EXPECT_EQ(ex["phase"], "running");
  EXPECT_EQ(ex["programCounter"], 0x1234);
  EXPECT_EQ(ex["activeLabel"], "execution");
  // The limit of 32 includes the primary entry, which leaves 31 places for threads 0 to 30. Index
  // 31 is therefore subthread_30, with position 0x100 + 30 = 286, and threads 31 to 39 are left
  // out.
  ASSERT_EQ(ex["callStack"].size(), 32u);
  EXPECT_EQ(ex["callStack"][0], ordered_json::parse(R"({"script":"script.vkx","label":"primary","pc":4660,"line":0})"));
  EXPECT_EQ(ex["callStack"][31]["label"], "subthread_30");
  EXPECT_EQ(ex["callStack"][31]["pc"], 0x100 + 30);
  // The numeric count is the context's stack depth, and the string count below is its
  // string_count.
  EXPECT_EQ(doc["data"]["numericVarCount"], 9);
  EXPECT_EQ(doc["data"]["stringVarCount"], 11);
  // An error text held by the context is passed on, yet it does not by itself turn the "ok" status
  // above into a fault.
  EXPECT_EQ(doc["faultContext"]["lastErrorMessage"], "context says no");
  const ordered_json &es = doc["engineSpecific"];
  EXPECT_EQ(es["safepointAcquired"], true);
  EXPECT_EQ(es["subThreadCount"], 40);
  EXPECT_EQ(es["imageSize"], 4096);
  EXPECT_EQ(es["imageVersion"], 7);
  EXPECT_EQ(es["entryPoint"], 16);
  EXPECT_EQ(es["classCount"], 3);
  EXPECT_EQ(es["moduleCount"], 2);
  // A live read also refreshes the process-wide cache, with the full 40 and not the 31 listed.
  EXPECT_EQ(PDRuxalTez::LegacyStatus().cached_thread_count.load(), 40u);
}

// When the hold is refused, the export falls back to the cached position, state and image size.
// The two status columns differ for a halted context without an error: the snapshot itself is
// "ok", but the session is not running, so the document says "offline".
TEST_F(MachineState, UnheldContextUsesCachedFacts) {
  struct Row {
    const char *name;
    int result;
    const char *runtime_error;
    const char *snapshot_status, *capture_status;
  };
  const Row rows[] = {
      {"timed out", 4, "", "timed_out_engine_hung", "timed_out_engine_hung"},
      {"halted", 1, "", "ok", "offline"},
      {"halted with error", 1, "boom", "fault_cached", "fault_cached"},
  };
  PDRuxalTez::LegacyRuntimeStatus &st = PDRuxalTez::LegacyStatus();
  st.StoreCachedPosition(0x42, 2);
  // The cached count differs from the 5 live threads set below, so the check on threadCount shows
  // that the live count wins when the context cannot be held.
  st.cached_thread_count = 3;
  st.image_code_size = 100;
  g_runtime.live_threads = 5;
  PDRuxalTez::RegisterGameContext(&g_context_object);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    g_runtime.safepoint_result = row.result;
    {
      std::lock_guard<std::mutex> lock(st.mutex);
      st.runtime_error = row.runtime_error;
    }
    // Capturing directly shows the snapshot's own status, before the session's state is mixed in
    // by the export.
    const PDRuxalTez::RuntimeSnapshot snap = PDRuxalTez::CaptureRuntimeSnapshot(0);
    EXPECT_EQ(snap.status, row.snapshot_status);
    EXPECT_TRUE(snap.contextPresent);
    EXPECT_FALSE(snap.safepointAcquired);
    EXPECT_EQ(snap.threadCount, 5u);
    EXPECT_EQ(snap.imageSize, 100u);
    const ordered_json doc = Doc();
    EXPECT_EQ(doc["capture"]["status"], row.capture_status);
    EXPECT_EQ(doc["capture"]["safepoint"], "cached");
    EXPECT_EQ(doc["execution"]["programCounter"], 0x42);
    EXPECT_EQ(doc["execution"]["phase"], "waiting");  // the cached state is "suspend"
    EXPECT_EQ(doc["execution"]["waitState"], "suspend");
    ASSERT_EQ(doc["execution"]["callStack"].size(), 1u);  // a context is present: the primary entry
  }
  EXPECT_EQ(g_runtime.timeout_seen, 100);  // 0 means 100
  // A refused safepoint was never held, so the context must be neither read nor left, whatever the
  // reason for the refusal.
  EXPECT_EQ(g_runtime.reads, 0);
  EXPECT_EQ(g_runtime.left, 0);
  // Without a context no safepoint is tried, but an error text kept in the status still makes the
  // document a fault. The session has no exit code to give, so the code is -1.
  PDRuxalTez::UnregisterGameContext();
  {
    std::lock_guard<std::mutex> lock(st.mutex);
    st.runtime_error = "kept from the last run";
  }
  const ordered_json doc = Doc();
  EXPECT_EQ(doc["capture"]["status"], "fault_cached");
  EXPECT_EQ(doc["faultContext"]["lastErrorMessage"], "kept from the last run");
  EXPECT_EQ(doc["faultContext"]["lastErrorCode"], -1);
}

// An exception during the read must not cross the C interface: the caller gets -1, and the
// safepoint is left all the same, since a hold kept here would never be released.
TEST_F(MachineState, FailureWhileHeldLeavesTheSafepointAndReturnsMinusOne) {
  g_runtime.safepoint_result = 0;
  g_runtime.throw_on_read = true;
  PDRuxalTez::RegisterGameContext(&g_context_object);
  // The call is made directly because Text() expects a positive length.
  std::vector<char> buffer(1 << 20);
  EXPECT_EQ(pdruxal_copy_machine_state_json(handle_, 0, buffer.data(), buffer.size()), -1);
  EXPECT_EQ(g_runtime.left, 1);
}

// Covers what may appear in the text and in which form. Flags are 0 here, so the shortening of
// paths does not depend on the redaction flag.
TEST_F(MachineState, TextsAreEscapedAndRedactedAndTheKeyStaysOut) {
  session_->has_psb_key = true;
  session_->psb_key = 0x5EC12E7u;
  // Mixes a control character, which JSON must escape, with a non-ASCII letter, which passes
  // through as UTF-8.
  SetTexts(std::string("a\x01") + "é.vkx", "kestrin-vantle-r18");
  // A path below the session's game root keeps its tail behind "<game>", whereas the absolute path
  // in the log line further down loses its directories to "<path>" and keeps only the file name.
  g_runtime.archives = {roots_.game + "/data.kva"};
  kestrin::platform::sdl::RecordFileMiss("storage://game/missing\tfile.png");
  {
    std::lock_guard<std::mutex> lock(session_->mutex);
    session_->recent_log.push_back("open /data/user/0/app/files/x.log failed");
  }
  // The counters are set directly, each to a different number, so two swapped members would be
  // noticed. The length count of 5 has no member in the expected object.
  kestrin::platform::sdl::FileMetrics &m = kestrin::platform::sdl::GetFileMetrics();
  m.duplicate.calls = 1;
  m.read.calls = 2;
  m.read.bytes = 3;
  m.seek.calls = 4;
  m.length.calls = 5;

  const std::string text = Text();
  // The escape is looked for in the raw text, because parsing would turn it back into the
  // character.
  EXPECT_NE(text.find(R"("activeScript":"a\u0001é.vkx")"), std::string::npos) << text;
  // The key is searched for in hexadecimal, in both letter cases, and in decimal below. Only the
  // hasPsbKey flag may tell that one is set.
  EXPECT_EQ(text.find("0x5EC12E7"), std::string::npos);
  EXPECT_EQ(text.find("5ec12e7"), std::string::npos);
  EXPECT_EQ(text.find(std::to_string(0x5EC12E7u)), std::string::npos);
  const ordered_json doc = ordered_json::parse(text);
  // A profile that is set takes the place of the default variant name as well as filling its own
  // member.
  EXPECT_EQ(doc["engineVariant"], "kestrin-vantle-r18");
  EXPECT_EQ(doc["io"]["compatibilityProfile"], "kestrin-vantle-r18");
  EXPECT_EQ(doc["engineSpecific"]["hasPsbKey"], true);
  EXPECT_EQ(doc["engineSpecific"]["hasDiscRoot"], false);
  EXPECT_EQ(doc["io"]["mountedArchives"], ordered_json::parse(R"(["<game>/data.kva"])"));
  EXPECT_EQ(doc["io"]["missingResources"], ordered_json::parse(R"(["storage://game/missing\tfile.png"])"));
  EXPECT_EQ(doc["faultContext"]["recentLogs"], ordered_json::parse(R"(["open <path>/x.log failed"])"));
  EXPECT_EQ(doc["engineSpecific"]["fileMetrics"],
            ordered_json::parse(R"({"enabled":false,"readCalls":2,"readBytes":3,"seekCalls":4,"duplicateCalls":1})"));
}

// The limit applies to the escaped text. 64 log lines of 500 control characters come to about 64 *
// 3000 = 192,000 characters, so the export falls back to a shorter form that drops the recent
// instructions and most log lines but remains valid JSON.
TEST_F(MachineState, OversizedDocumentIsWrittenCompact) {
  SetTexts(std::string(255, '\x01'));  // every byte escapes to six
  for (std::uint32_t i = 0; i < 100; ++i) PDRuxalTez::LegacyStatus().RecordInstruction(i, 0xAB, i);
  {
    std::lock_guard<std::mutex> lock(session_->mutex);
    // The leading number identifies each line after the cut: keeping 16 of 64 leaves 48 to 63.
    for (int i = 0; i < 64; ++i) session_->recent_log.push_back(std::to_string(i) + std::string(500, '\x02'));
  }
  const std::string text = Text();
  EXPECT_LE(text.size(), PDRuxalTez::kMachineStateLimit);
  const ordered_json doc = ordered_json::parse(text);
  EXPECT_EQ(doc["capture"]["truncated"], true);
  EXPECT_EQ(doc["execution"]["recentOps"], ordered_json::array());
  const ordered_json &logs = doc["faultContext"]["recentLogs"];
  ASSERT_EQ(logs.size(), 16u);
  EXPECT_EQ(logs[0].get<std::string>().substr(0, 2), "48");  // the newest 16
  EXPECT_EQ(logs[15].get<std::string>().substr(0, 2), "63");

  // Without the long logs the full form fits: the newest 64 instructions, oldest first.
  {
    std::lock_guard<std::mutex> lock(session_->mutex);
    session_->recent_log.clear();
  }
  // The long script name and the 100 instructions are still there, so the logs alone had pushed
  // the text over the limit. Of positions 0 to 99 the newest 64 are 36 to 99.
  const ordered_json full = Doc();
  EXPECT_EQ(full["capture"]["truncated"], false);
  const ordered_json &ops = full["execution"]["recentOps"];
  ASSERT_EQ(ops.size(), 64u);
  EXPECT_EQ(ops[0]["pc"], 36);
  EXPECT_EQ(ops[63]["pc"], 99);
  EXPECT_EQ(ops[63]["op"], "0xAB");
  EXPECT_EQ(ops[63]["line"], 0);
}

// JSON has no form for NaN or infinity, so these become a plain 0, while finite values get three
// decimals.
TEST(MachineStateJson, MillisecondValues) {
  struct Row {
    double value;
    const char *text;
  };
  const Row rows[] = {{1.5, "1.500"},
                      {0.0, "0.000"},
                      {std::nan(""), "0"},
                      {std::numeric_limits<double>::infinity(), "0"},
                      {-std::numeric_limits<double>::infinity(), "0"},
                      {1e300, nullptr}};
  for (const Row &row : rows) {
    const std::string text = PDRuxalTez::FormatMillis(row.value);
    if (row.text != nullptr) {
      EXPECT_EQ(text, row.text) << row.value;
    } else {
      // 301 digits, the point and three decimals make 305, so a long value is not cut to a fixed
      // width.
      EXPECT_EQ(text.size(), 305u);  // all 301 digits and the fraction
    }
  }
  // The records start zeroed, so only the two timing values set below differ from zero.
  pdruxal_info_record info{};
  pdruxal_diagnostics_record diagnostics{};
  pdruxal_frame_timing_stats timing{};
  timing.interval_p99_ms = std::nan("");
  timing.cpu_max_ms = 2.25;
  std::string out;
  PDRuxalTez::WriteMachineStateJson(out, nullptr, info, diagnostics, timing, {}, PDRuxalTez::RuntimeSnapshot{}, {},
                                    false, false, false);
  // The raw text is compared because the difference between 0 and 0.000 is lost on a numeric
  // comparison after parsing. The brace in the next check also pins cpuMaxMs as the last member of
  // its object.
  EXPECT_NE(out.find(R"("p99Ms":0,)"), std::string::npos);
  EXPECT_NE(out.find(R"("cpuMaxMs":2.250})"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 2), "}}");
}

// The hook stores no position or state of its own: while steps run, the newest trace slot and the
// state they run in are the cached values; a position stored where the game ended holds until
// a step runs again. The step count is the trace's write counter.
TEST(RecentOpsRing, CachedPositionFollowsTheNewestStep) {
  PDRuxalTez::LegacyRuntimeStatus &st = PDRuxalTez::LegacyStatus();
  st.ResetForRun();
  st.stepping_state = 1;
  // An empty ring gives position 0 and state 0, even though a stepping state is already set.
  EXPECT_EQ(st.CachedIp(), 0u);
  EXPECT_EQ(st.CachedState(), 0u);
  // 300 steps are more than the ring's 128 slots, so the count must go on past a full lap and the
  // position must come from the newest slot, 0x100 + 299.
  for (std::uint32_t i = 0; i < 300; ++i) st.RecordInstruction(0x100 + i, 2, i);
  EXPECT_EQ(st.StepCount(), 300u);
  EXPECT_EQ(st.CachedIp(), 0x100u + 299);
  EXPECT_EQ(st.CachedState(), 1u);
  st.StoreCachedPosition(0x42, 4);
  EXPECT_EQ(st.CachedIp(), 0x42u);
  EXPECT_EQ(st.CachedState(), 4u);
  // One new step is enough to displace the stored position, and the state goes back from 4 to the
  // stepping state 1.
  st.RecordInstruction(0x77, 9, 1);
  EXPECT_EQ(st.CachedIp(), 0x77u);
  EXPECT_EQ(st.CachedState(), 1u);
  st.ResetForRun();
  EXPECT_EQ(st.StepCount(), 0u);
  EXPECT_EQ(st.CachedIp(), 0u);
  EXPECT_TRUE(PDRuxalTez::CopyRecentOps(16).empty());
}

// The ring is written by the script thread while host threads read it: every entry read must come
// from one write (its three fields agree), and the newest ones come back in order once it rests.
// A step joined to the one before it widens the newest slot only when that slot is known to
// end with that step: a single instruction ends with itself, an extension where it said, a run
// written whole nowhere known; and nothing is extended in an empty ring.
TEST(RecentOpsRing, AJoinedStepExtendsOnlyASlotEndingWithTheStepBefore) {
  PDRuxalTez::LegacyRuntimeStatus &st = PDRuxalTez::LegacyStatus();
  struct Case {
    const char *name;
    // Lambdas without captures convert to plain function pointers, so each case carries the writes
    // that prepare its ring.
    void (*write)(PDRuxalTez::LegacyRuntimeStatus &);
    // The step that the extension claims to follow; it is compared with the known end of the
    // newest slot, not with its start.
    std::uint32_t before;
    bool extends;
  };
  const Case cases[] = {
      {"empty ring", [](PDRuxalTez::LegacyRuntimeStatus &) {}, 0, false},
      {"one instruction", [](PDRuxalTez::LegacyRuntimeStatus &t) { t.RecordInstruction(0x20, 2, 0); }, 0x20, true},
      {"another instruction", [](PDRuxalTez::LegacyRuntimeStatus &t) { t.RecordInstruction(0x20, 2, 0); }, 0x21, false},
      {"a run of three", [](PDRuxalTez::LegacyRuntimeStatus &t) { t.RecordSteps(0x20, 2, 3); }, 0x20, false},
      {"a run of one", [](PDRuxalTez::LegacyRuntimeStatus &t) { t.RecordSteps(0x20, 6, 1); }, 0x20, false},
      {"a loop's round", [](PDRuxalTez::LegacyRuntimeStatus &t) { t.RecordRun(0x20, 6, 4); }, 0x20, false},
      {"extended to a known last",
       [](PDRuxalTez::LegacyRuntimeStatus &t) { t.RecordInstruction(0x20, 2, 0), t.ExtendNewest(0x20, 1, 0x30); }, 0x30,
       true},
      {"extended to an unknown last",
       [](PDRuxalTez::LegacyRuntimeStatus &t) { t.RecordInstruction(0x20, 2, 0), t.ExtendNewest(0x20, 2); }, 0x20, false},
      {"an instruction after a run",
       [](PDRuxalTez::LegacyRuntimeStatus &t) { t.RecordSteps(0x10, 2, 3), t.RecordInstruction(0x20, 2, 0); }, 0x20,
       true},
  };
  for (const Case &c : cases) {
    st.ResetForRun();
    c.write(st);
    // Taken after the writes, since a run of three has already counted 3. The extension must then
    // add exactly 1, or nothing if it is refused.
    const std::uint64_t steps = st.StepCount();
    EXPECT_EQ(st.ExtendNewest(c.before, 1), c.extends) << c.name;
    EXPECT_EQ(st.StepCount(), steps + (c.extends ? 1 : 0)) << c.name;
  }
  // A cleared ring forgets what the last lap's newest slot ended with.
  st.ResetForRun();
  st.RecordInstruction(0x10, 2, 0);
  // The third argument names the step the slot now ends with, so 0x40 would be a valid predecessor
  // until the reset.
  ASSERT_TRUE(st.ExtendNewest(0x10, 1, 0x40));
  st.ResetForRun();
  st.RecordInstruction(0x50, 2, 0);
  // The reused slot must answer to its own instruction at 0x50 and not to the 0x40 remembered from
  // before the reset.
  EXPECT_FALSE(st.ExtendNewest(0x40, 1));
  EXPECT_TRUE(st.ExtendNewest(0x50, 1));
  st.ResetForRun();
}

TEST(RecentOpsRing, ConsistentUnderAConcurrentWriter) {
  PDRuxalTez::LegacyRuntimeStatus &st = PDRuxalTez::LegacyStatus();
  st.ResetForRun();
  EXPECT_TRUE(PDRuxalTez::CopyRecentOps(64).empty());
  // The writer runs until the reader has seen 2,000 non-empty copies, so every counted copy
  // overlapped the writes.
  constexpr std::uint64_t kReads = 2000;
  std::atomic<std::uint64_t> reads{0};
  std::atomic<bool> done{false};
  // Not atomic: the writer sets it before it finishes, and this thread reads it only after the
  // join.
  std::uint32_t kWrites = 0;
  std::thread writer([&] {
    std::uint32_t n = 0;
    // The minimum of 1000 writes laps the 128 slots several times. Opcode and tick are both
    // computed from the position, so an entry put together from two writes gives itself away.
    for (; reads.load() < kReads || n < 1000; ++n) {
      st.RecordInstruction(n, static_cast<std::uint8_t>(n * 7), n ^ 0x5A5A5A5Au);
    }
    kWrites = n;
    done = true;
  });
  bool consistent = true;
  while (!done.load()) {
    const std::vector<PDRuxalTez::RecentOp> ops = PDRuxalTez::CopyRecentOps(64);
    // Copies that come back empty prove nothing and are not counted, so the writer keeps going
    // until enough real ones were seen.
    if (ops.empty()) continue;
    reads.fetch_add(1);
    if (ops.size() > 64) consistent = false;
    for (const PDRuxalTez::RecentOp &op : ops) {
      if (op.opcode != static_cast<std::uint8_t>(op.position * 7) || op.tick != (op.position ^ 0x5A5A5A5Au)) {
        consistent = false;
      }
    }
  }
  // From here on the ring is at rest, so exact contents can be compared.
  writer.join();
  EXPECT_TRUE(consistent);
  EXPECT_GE(reads.load(), kReads);

  const std::vector<PDRuxalTez::RecentOp> all = PDRuxalTez::CopyRecentOps(1000);
  ASSERT_EQ(all.size(), 128u);
  // Asking for 1000 gives the whole ring, oldest first: after 1000 writes, positions 872 to 999.
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].position, kWrites - 128 + i);
  char text[64];
  // The formatted text starts 16 writes back. With up to 27 characters an entry, 16 of them do not
  // fit 64 bytes, so only the first entry is compared.
  PDRuxalTez::FormatRecentOps(text, sizeof text);
  char first[32];
  std::snprintf(first, sizeof first, "0x%08x:0x%02x@%u,", kWrites - 16, static_cast<std::uint8_t>((kWrites - 16) * 7),
                (kWrites - 16) ^ 0x5A5A5A5Au);
  EXPECT_EQ(std::string(text).rfind(first, 0), 0u) << text;
}

// Runs and extended slots while a reader copies the ring and counts its steps: every entry read is
// one write's, the count never goes back, and once the writer rests it is every step written.
TEST(RecentOpsRing, TheStepCountOfRunsNeverGoesBackUnderAConcurrentWriter) {
  PDRuxalTez::LegacyRuntimeStatus &st = PDRuxalTez::LegacyStatus();
  st.ResetForRun();
  const auto opcodeOf = [](std::uint32_t n) { return static_cast<std::uint8_t>(n * 7); };
  const auto tickOf = [](std::uint32_t n) { return n ^ 0x5A5A5A5Au; };
  constexpr std::uint64_t kReads = 2000;
  std::atomic<std::uint64_t> reads{0};
  std::atomic<bool> done{false};
  std::uint64_t written = 0;
  std::thread writer([&] {
    std::uint64_t steps = 0;
    // The loop ends only after 2,000 non-empty copies and at least 3000 writes, 1000 of each of
    // the three kinds.
    for (std::uint32_t n = 0; reads.load() < kReads || n < 3000; ++n) {
      switch (n % 3) {
        case 0:  // an instruction and the two steps a handler joined to it
          st.RecordInstruction(n, opcodeOf(n), tickOf(n));
          // Steps are added only if the extension was accepted, so the expected total follows what
          // the ring really took.
          if (st.ExtendNewest(n, 2)) steps += 2;
          steps += 1;
          break;
        case 1:  // a loop's round
          // Runs take no tick argument; theirs comes from trace_ms, which must therefore be stored
          // before the run is recorded.
          st.trace_ms.store(tickOf(n), std::memory_order_relaxed);
          st.RecordRun(n, opcodeOf(n), 1 + n % 200);
          // The length passed to RecordRun leaves out one step, while RecordSteps counts all of
          // its steps. For n = 4 the run is given 5 and counts 6; for n = 5 RecordSteps is given 1
          // and counts 1.
          steps += 2 + n % 200;
          break;
        default:
          st.trace_ms.store(tickOf(n), std::memory_order_relaxed);
          st.RecordSteps(n, opcodeOf(n), 1 + n % 5);
          steps += 1 + n % 5;
      }
    }
    written = steps;
    done = true;
  });
  bool whole = true;
  bool forward = true;
  std::uint64_t last = 0;
  while (!done.load()) {
    const std::uint64_t count = PDRuxalTez::LegacyStatus().StepCount();
    // Once false it stays false, so a single step backwards at any time fails the test after the
    // join.
    forward = forward && count >= last;
    last = count;
    // Without the image's code a run gives its first step only: each one a slot's.
    const std::vector<PDRuxalTez::RecentOp> ops = PDRuxalTez::CopyRecentOps(64);
    if (ops.empty()) continue;
    reads.fetch_add(1);
    for (const PDRuxalTez::RecentOp &op : ops) {
      whole = whole && op.opcode == opcodeOf(op.position) && op.tick == tickOf(op.position);
    }
  }
  writer.join();
  EXPECT_TRUE(whole);
  EXPECT_TRUE(forward);
  // Exact equality is possible only now: during the run, the count and the writer's own sum could
  // not be read at the same moment.
  EXPECT_EQ(st.StepCount(), written);
  // The status is shared by the whole process, so the recorded steps are not left for later tests.
  st.ResetForRun();
}

}  // namespace
