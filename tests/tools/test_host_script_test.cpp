// The test host's input script: every verb and time form read into its event, a line too long
// for the buffer refused with its number, and the walk through a run: waits hold what follows,
// "+MS" counts from the previous event, a wait still pending at the end has run out.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" {
#include "tools/test_host.h"
}

namespace {

std::string g_log;

}  // namespace

// What test_host.h leaves to the host's main file.
extern "C" void th_log(const char *format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_log += line;
}

extern "C" void th_out_path(char *buf, size_t size, const char *dir, const char *name) {
  snprintf(buf, size, "%s/%s", dir, name);
}

namespace {

// One folder per process, since other checkouts' test runs on the machine use the same test
// names; removed when the test ends.
class TempDir {
 public:
  TempDir()
      : path_((std::filesystem::temp_directory_path() /
               ("th_script_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(getpid())))
                  .string()) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  operator const std::string &() const { return path_; }
  const char *c_str() const { return path_.c_str(); }
  std::string operator+(const char *name) const { return path_ + name; }

 private:
  std::string path_;
};

std::string WriteScript(const std::string &dir, const std::string &text) {
  const std::string path = dir + "/input.txt";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(TestHostScript, EveryVerbAndTimeFormReadsIntoItsEvent) {
  const struct Row {
    const char *line;
    long at;
    int relative;
    const char *verb;
    int a, b;
    const char *text;
  } rows[] = {
      {"100 pointer 10 20", 100, 0, "pointer", 10, 20, ""},
      {"200 click 640 360", 200, 0, "click", 640, 360, ""},
      {"+250 click 5 6", 250, 1, "click", 5, 6, ""},
      {"300 rclick", 300, 0, "rclick", 0, 0, ""},
      {"400 key 13 1", 400, 0, "key", 13, 1, ""},
      {"500 text こんにちは world", 500, 0, "text", 0, 0, "こんにちは world"},
      {"600 wheel -3", 600, 0, "wheel", -3, 0, ""},
      {"700 command 7 1", 700, 0, "command", 7, 1, ""},
      {"800 pause", 800, 0, "pause", 0, 0, ""},
      {"900 resume", 900, 0, "resume", 0, 0, ""},
      {"0 wait-text ようこそ。これは", 0, 0, "wait-text", 0, 0, "ようこそ。これは"},
      {"+0 wait-still 300", 0, 1, "wait-still", 300, 0, ""},
      {"+10 shot after_click", 10, 1, "shot", 0, 0, "after_click"},
      {"  1000 shot title\r", 1000, 0, "shot", 0, 0, "title"},
  };
  std::string text = "# a comment\n\nnot an event\n";
  for (const Row &row : rows) text += std::string(row.line) + "\n";
  const TempDir dir;
  th_script script{};
  ASSERT_EQ(th_read_script(WriteScript(dir, text).c_str(), &script), 0);
  ASSERT_EQ(script.count, std::size(rows));
  for (size_t i = 0; i < script.count; ++i) {
    const th_event &e = script.events[i];
    const Row &row = rows[i];
    EXPECT_EQ(e.at_ms, row.at) << row.line;
    EXPECT_EQ(e.relative, row.relative) << row.line;
    EXPECT_STREQ(e.verb, row.verb) << row.line;
    EXPECT_EQ(e.a, row.a) << row.line;
    EXPECT_EQ(e.b, row.b) << row.line;
    EXPECT_STREQ(e.text, row.text) << row.line;
    EXPECT_EQ(e.line, static_cast<int>(i) + 4) << row.line;
  }
  free(script.events);
}

TEST(TestHostScript, ALineLongerThanTheBufferIsRefusedWithItsNumber) {
  const TempDir dir;
  const std::string longest(TH_SCRIPT_LINE_MAX - 1, 'x');  // with its newline it just fits
  th_script script{};
  ASSERT_EQ(th_read_script(WriteScript(dir, "100 text " + longest.substr(9) + "\n").c_str(), &script), 0);
  ASSERT_EQ(script.count, 1u);
  free(script.events);
  const std::string text = "100 click 1 2\n200 text " + std::string(TH_SCRIPT_LINE_MAX, 'y') + "\n300 click 3 4\n";
  EXPECT_EQ(th_read_script(WriteScript(dir, text).c_str(), &script), 2);
  EXPECT_EQ(script.count, 0u);
  EXPECT_EQ(script.events, nullptr);
}

// A script that opens but cannot be read (a folder) or is not there is refused, never taken
// for an empty one.
TEST(TestHostScript, AScriptThatCannotBeReadIsRefused) {
  const TempDir dir;
  th_script script{};
  EXPECT_EQ(th_read_script(dir.c_str(), &script), -1);
  EXPECT_EQ(script.count, 0u);
  EXPECT_EQ(script.events, nullptr);
  EXPECT_EQ(th_read_script((dir + "/not-there.txt").c_str(), &script), -1);
}

struct Sent {
  std::vector<std::pair<std::string, long>> events;  // verb, round time
  long now = 0;
};

int Record(void *user, const th_event *e) {
  auto *sent = static_cast<Sent *>(user);
  sent->events.emplace_back(e->verb, sent->now);
  return 0;
}

TEST(TestHostScript, WaitsHoldTheEventsAfterThemAndOneStillPendingRunsOut) {
  const TempDir dir;
  th_script script{};
  ASSERT_EQ(th_read_script(WriteScript(dir,
                                       "0 wait-text ページ1\n"
                                       "+100 click 1 1\n"
                                       "+0 wait-still 50\n"
                                       "+0 shot still\n"
                                       "0 wait-text never \"shown\"\n"
                                       "0 click 2 2\n")
                               .c_str(),
                           &script),
            0);
  Sent sent;
  th_script_run run;
  th_script_begin(&run, &script, dir.c_str(), &Record, &sent);
  const uint8_t pixel[4] = {1, 2, 3, 255};
  th_round round{};
  round.last_frame_ms = -1;
  round.frame = pixel;
  round.width = round.height = 1;
  round.stride = 4;
  auto at = [&](long ms, const char *layout, long lastFrame) {
    sent.now = round.now_ms = ms;
    round.layout = layout;
    round.last_frame_ms = lastFrame;
    th_script_step(&run, &round);
  };
  g_log.clear();
  at(10, nullptr, -1);
  at(20, R"({"text":"ページ0"})", 15);
  EXPECT_TRUE(sent.events.empty()) << "the click waits for the text";
  at(30, R"({"text":"ページ1"})", 25);
  at(120, R"({"text":"ページ1"})", 25);
  EXPECT_TRUE(sent.events.empty()) << "+100 counts from the wait's end at 30";
  at(130, R"({"text":"ページ1"})", 125);
  ASSERT_EQ(sent.events.size(), 1u);
  EXPECT_EQ(sent.events[0].second, 130);
  at(170, R"({"text":"ページ1"})", 150);
  EXPECT_FALSE(std::filesystem::exists(dir + "/still.png")) << "frames came 20 ms ago";
  at(200, R"({"text":"ページ1"})", 150);
  EXPECT_TRUE(std::filesystem::exists(dir + "/still.png"));
  std::ifstream layout(dir + "/still.text_layout.json", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(layout), {}), R"({"text":"ページ1"})")
      << "the shot's text layout lies beside its picture";
  at(5000, R"({"text":"never \"shown"})", 150);
  EXPECT_EQ(sent.events.size(), 1u) << "the last click waits for a text never shown";
  EXPECT_EQ(th_script_finish(&run, &round), 1);
  EXPECT_NE(g_log.find("script line 5: wait-text never \"shown\" ran out at 5000 ms"), std::string::npos) << g_log;
  EXPECT_NE(g_log.find("script line 2: click 1 1 at 130 ms, audio frame 0"), std::string::npos) << g_log;

  // The same text in a JSON string, its quotes escaped, ends the wait.
  th_script_begin(&run, &script, dir.c_str(), &Record, &sent);
  run.next = 4;
  at(10, R"({"text":"never \"shown\""})", 5);
  EXPECT_EQ(th_script_finish(&run, &round), 0);
  EXPECT_EQ(sent.events.size(), 2u);
  free(script.events);
}

TEST(TestHostScript, StillnessNeedsAFrameAndCountsFromTheWaitsStartWhenTheLatestFrameIsOlder) {
  // A screen restored from a save lays its text out before its picture is drawn: the black frame
  // shown before the load must not make the wait after the text over at once; and a start-up
  // slower than the wait is not a still screen.
  struct Row {
    long now;
    long lastFrame;
    bool shot;
  };
  struct Case {
    const char *name;
    std::vector<Row> rows;
  };
  const Case cases[] = {
      {"a frame older than the wait",
       {{3100, 100, false},    // the text came at 3100; the only frame is from 100
        {3300, 3200, false},   // the restored picture arrives
        {5150, 3200, false},   // still for 1,950 ms
        {5200, 3200, true}}},  // still for 2,000 ms
      {"nothing drawn yet",
       {{100, -1, false},       // the text came at 100
        {2500, -1, false},      // 2,400 ms without any frame
        {2600, 2550, false},    // the first frame
        {4550, 2550, true}}},
  };
  for (const Case &c : cases) {
    const TempDir dir;
    th_script script{};
    ASSERT_EQ(
        th_read_script(WriteScript(dir, "0 wait-text ページ2\n+0 wait-still 2000\n+0 shot restored\n").c_str(), &script),
        0);
    Sent sent;
    th_script_run run;
    th_script_begin(&run, &script, dir.c_str(), &Record, &sent);
    const uint8_t pixel[4] = {1, 2, 3, 255};
    th_round round{};
    round.frame = pixel;
    round.width = round.height = 1;
    round.stride = 4;
    for (const Row &row : c.rows) {
      round.now_ms = row.now;
      round.layout = R"({"text":"ページ2"})";
      round.last_frame_ms = row.lastFrame;
      th_script_step(&run, &round);
      EXPECT_EQ(std::filesystem::exists(dir + "/restored.png"), row.shot) << c.name << ", at " << row.now << " ms";
    }
    EXPECT_EQ(th_script_finish(&run, &round), 0) << c.name;
    free(script.events);
  }
}

}  // namespace
