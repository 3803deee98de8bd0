#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "host/engine_services.h"
#include "host/engine_session.h"
#include "host/include/pd_android_engine_plugin.h"
#include "host/legacy_runtime_status.h"
#include "host/plugin_instance.h"
#include "host/plugin_summary.h"
#include "host_test_support.h"

using nlohmann::ordered_json;
using PDRuxalTez::EngineSession;
using PDRuxalTez::PluginInstance;

namespace {

int g_context_object = 0;
int FailingSafepoint(void *, int) { throw std::bad_alloc(); }

class Summary : public ::testing::Test {
 protected:
  void SetUp() override {
    // An earlier case in this process may have left a runtime error behind: no run yet here.
    PDRuxalTez::LegacyStatus().ResetForRun();
    params_.game_root = roots_.game.c_str();
    params_.save_root = roots_.save.c_str();
    params_.cache_root = roots_.cache.c_str();
    instance_ = table_->create(&params_, &callbacks_);
    ASSERT_NE(instance_, nullptr);
    session_ = PluginInstance::From(instance_)->session;
  }
  void TearDown() override {
    PDRuxalTez::UnregisterGameContext();
    table_->destroy(instance_);
    PDRuxalTez::SetEngineServices(nullptr);
  }
  std::string Text() {
    std::vector<char> buffer(1 << 20);
    const int n = table_->copy_summary_json(instance_, buffer.data(), buffer.size());
    EXPECT_GT(n, 0);
    return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
  }

  const pd_android_engine_plugin *table_ = pd_android_engine_plugin_v1();
  host_test::Roots roots_;
  pd_plugin_create_params params_{};
  pd_plugin_host_callbacks callbacks_{};
  pd_plugin_instance *instance_ = nullptr;
  EngineSession *session_ = nullptr;
};

const std::vector<std::string> kSummaryKeys = {
    "title",    "game_id",      "entry_script",   "config_source", "compatibility_profile",
    "renderer", "last_error",   "last_warning",   "windows",       "exit_code",
    "script_running", "cursor_visible", "dialog_pending", "text_input", "target_fps",
    "requires_process_restart", "frames", "changed_frames", "audio_frames", "saves",
    "line_serial", "warnings", "errors", "frame_timing"};

std::vector<std::string> Keys(const ordered_json &object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST_F(Summary, JoinsTheMachineStateAndTheSummaryMembers) {
  {
    std::lock_guard<std::mutex> lock(session_->mutex);
    session_->title = "Ti\"tle";
    session_->last_error_line = "cannot open /storage/emulated/0/Games/Foo/save.dat, giving up";
  }
  const std::string text = Text();
  const ordered_json doc = ordered_json::parse(text);
  std::vector<std::string> keys = Keys(doc);
  ASSERT_EQ(keys.size(), 12u + kSummaryKeys.size());
  EXPECT_EQ(keys.front(), "schema");
  EXPECT_EQ(keys[11], "engineSpecific");
  EXPECT_EQ(std::vector<std::string>(keys.begin() + 12, keys.end()), kSummaryKeys);
  EXPECT_EQ(doc["engineSpecific"]["redacted"], true);
  EXPECT_EQ(doc["capture"]["status"], "offline");
  EXPECT_EQ(doc["title"], "Ti\"tle");
  EXPECT_EQ(doc["last_error"], "cannot open <path>/save.dat, giving up");
  EXPECT_NE(text.find(R"("cursor_visible":1,"dialog_pending":0,)"), std::string::npos);
  EXPECT_NE(text.find(R"("requires_process_restart":false,)"), std::string::npos);
  EXPECT_NE(text.find(R"("p99_ms":0.000,)"), std::string::npos);
  EXPECT_EQ(Keys(doc["frame_timing"]),
            (std::vector<std::string>{"intervals", "captures", "mean_interval_ms", "p50_ms", "p95_ms", "p99_ms",
                                      "max_interval_ms", "max_interval_at", "over_50ms", "over_100ms",
                                      "over_250ms", "mean_capture_ms", "max_capture_ms", "cpu_frames",
                                      "cpu_over_16ms", "cpu_over_33ms", "cpu_mean_ms", "cpu_p95_ms",
                                      "cpu_max_ms"}));
  EXPECT_EQ(text.substr(text.size() - 2), "}}");  // frame_timing, then the root
}

TEST_F(Summary, BufferSizes) {
  const std::string text = Text();
  std::vector<char> buffer(text.size() + 1, 'x');
  EXPECT_EQ(table_->copy_summary_json(instance_, buffer.data(), 0), -1);
  EXPECT_EQ(table_->copy_summary_json(instance_, nullptr, 100), -1);
  EXPECT_EQ(table_->copy_summary_json(nullptr, buffer.data(), buffer.size()), -1);
  EXPECT_EQ(table_->copy_summary_json(instance_, buffer.data(), text.size()), -2);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(table_->copy_summary_json(instance_, buffer.data(), buffer.size()), static_cast<int>(text.size()));
  EXPECT_EQ(buffer[text.size()], '\0');
}

TEST_F(Summary, FailedMachineStateLeavesTheSummaryAlone) {
  PDRuxalTez::EngineServices services = PDRuxalTez::DefaultEngineServices();
  services.enter_safepoint = FailingSafepoint;
  PDRuxalTez::SetEngineServices(&services);
  PDRuxalTez::RegisterGameContext(&g_context_object);
  const ordered_json doc = ordered_json::parse(Text());
  EXPECT_EQ(Keys(doc), kSummaryKeys);
}

TEST(SummaryMembers, RealsFlagsAndCounters) {
  pdruxal_diagnostics_record d{};
  d.exitCode = -3;
  d.messageCount = 12;
  PDRuxalTez::SummaryFlags flags;
  flags.restart_pending = true;
  flags.cursor_visible = 0;
  flags.dialog_pending = true;
  pdruxal_frame_timing_stats t{};
  t.interval_p99_ms = std::nan("");
  t.interval_max_ms = std::numeric_limits<double>::infinity();
  t.interval_max_at_s = 12.3456;
  t.cpu_over_33_4ms = 4;
  const std::string text = "{" + PDRuxalTez::WriteSummaryMembers(d, flags, t) + "}";
  for (const char *part : {R"("exit_code":-3,)", R"("cursor_visible":0,"dialog_pending":1,)",
                           R"("requires_process_restart":true,)", R"("line_serial":12,)", R"("p99_ms":0.000,)",
                           R"("max_interval_ms":0.000,"max_interval_at":12.346,)", R"("cpu_over_33ms":4,)"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  }
  EXPECT_TRUE(ordered_json::accept(text));
}

// An independent parser: Python's json, strict about NaN/Infinity and duplicate members.
TEST_F(Summary, ParsesWithPython) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is missing";
  {
    std::lock_guard<std::mutex> lock(session_->mutex);
    session_->title = std::string("ctl\x01\x1f tab\t nl\n quote\" back\\ é€ 日本");
    session_->entry_script = "scr\x7fipt.vkx";
    session_->recent_log.push_back("line \x02 " + roots_.save + "/x.sav");
  }
  PDRuxalTez::LegacyStatus().RecordInstruction(7, 0xFF, 1);
  const std::string text = Text();
  const std::string dir = roots_.dir.path();
  std::ofstream(dir + "/doc.json", std::ios::binary) << text;
  std::ofstream(dir + "/check.py") << R"PY(import json, sys
def pairs(items):
    keys = [k for k, _ in items]
    if len(keys) != len(set(keys)):
        raise ValueError("duplicate member")
    return dict(items)
def constant(name):
    raise ValueError("not JSON: " + name)
with open(sys.argv[1], encoding="utf-8") as f:
    doc = json.load(f, object_pairs_hook=pairs, parse_constant=constant)
assert doc["schema"] == "pondrel.engine_state.v1"
assert doc["title"].startswith("ctl\x01\x1f tab\t nl\n quote\" back\\ \u00e9\u20ac \u65e5\u672c"), doc["title"]
assert doc["faultContext"]["recentLogs"][-1] == "line \x02 <save>/x.sav", doc["faultContext"]["recentLogs"]
assert doc["execution"]["recentOps"][-1]["op"] == "0xFF"
)PY";
  const std::string command = "python3 " + dir + "/check.py " + dir + "/doc.json";
  EXPECT_EQ(std::system(command.c_str()), 0) << text;
}

}  // namespace
