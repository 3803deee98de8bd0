// The scene tool's --time-ms, as a user runs it: a scene whose script never returns (its item's
// update, or an expression of the scenario the tool steps) is stopped at the limit, never
// earlier, and within the stop margin after it, and the tool then exits timed out. The process
// is killed if it outlives that by far, so that a hang fails the test rather than the run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/stop_margin.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;

constexpr int64_t kLimitMs = 2000;
// Far past any margin: a run still going then has hung.
constexpr int64_t kKillAfterMs = kLimitMs + 20000;
// The engine's teardown and the process's exit, after the stop: the instrumented builds'
// leak check takes most of it there.
constexpr int64_t kTeardownMs = 10 * RuxalTest::kStopMarginMs;
// What the tool says once its scripts are stopped, before it tears the engine down.
const char kTimedOutLine[] = "time-out after 2000 ms";

struct Ended {
  int status = -1;        // the exit status; -1 when it had to be killed
  int64_t stoppedMs = -1;  // when the tool said it timed out, from its start; -1: never
  int64_t exitedMs = 0;
  std::string err;
};

// Runs the tool with the arguments, reading its stderr as it comes.
Ended RunTool(const std::vector<std::string> &arguments) {
  std::vector<std::string> words = {RUXAL_SCENE_RENDER_TOOL};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  Ended ended;
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return ended;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    ended.err = "cannot start the tool";
    return ended;
  }
  const auto elapsed = [&start] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  // Until its stderr closes (the process ended) or the run is taken for hung.
  for (;;) {
    const int64_t left = kKillAfterMs - elapsed();
    pollfd readable{pipeEnds[0], POLLIN, 0};
    if (left <= 0 || poll(&readable, 1, static_cast<int>(left)) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    char chunk[4096];
    const ssize_t got = read(pipeEnds[0], chunk, sizeof chunk);
    if (got <= 0) break;
    ended.err.append(chunk, static_cast<size_t>(got));
    if (ended.stoppedMs < 0 && ended.err.find(kTimedOutLine) != std::string::npos) ended.stoppedMs = elapsed();
  }
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ended.exitedMs = elapsed();
  if (WIFEXITED(status)) ended.status = WEXITSTATUS(status);
  return ended;
}

// The item of the scripted scene, its update looping for ever; the words the scenario asks it
// for stay.
const char kLoopingItem[] =
    "class Swinger extends RuxalTez4.SceneCustomItem {\n"
    "  public Swinger() : SceneCustomItem(\"swinger\") { }\n"
    "  public static String words() { return \"loop\"; }\n"
    "  public void onExtendNotify(String a, String b, Object data, ulong n) { }\n"
    "  public void onTimer(Object scene, uint ms) {\n"
    "    if (ms != 0) { while (true) { } }\n"
    "  }\n"
    "  public void onUpdateFrame(double position, int mode) { }\n"
    "  public void onPrepareToRender(Object device, uint value) { }\n"
    "  public void onItemRenderEvent(Object scene, uint phase) { }\n"
    "  public void onItemRenderCollision(Object scene, Object collision) { }\n"
    "  public void beforeItemRenderModel(Object scene, Object context, ulong pass) { }\n"
    "  public void onItemRenderModel(Object scene, Object context, ulong pass) { }\n"
    "  public void afterItemRenderModel(Object scene, Object context, ulong pass) { }\n"
    "}\n"
    "RuxalTez4.SceneManager.getCurrent().setItemClass(\"swinger\", Swinger);\n";

// Words a scenario's message asks for, which never come: the kernel evaluates the message's
// text at once, inside its step.
const char kLoopingWords[] =
    "class Spinner {\n"
    "  public static String words() { while (true) { } return \"late\"; }\n"
    "}\n";
const char kLoopingScenario[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<nglx_script>\n<code>\n<msg text=\"%(Spinner.words())\"/>\n</code>\n</nglx_script>\n";

TEST(SceneToolStop, TheTimeLimitEndsAScriptThatNeverReturnsWithinTheMargin) {
  const fs::path source = fs::path(RUXAL_FIXTURE_DIR) / "scene3d" / "scripted";
  struct Row {
    const char *name;
    bool loopingItem;
    std::vector<std::string> options;
  } rows[] = {
      {"an item's update", true, {}},
      {"an item's update, a scenario stepped", true, {"--scenario", "welcome.xmlngl", "--sorvath"}},
      {"a scenario's expression", false, {"--scenario", "loop.xmlngl", "--sorvath"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path folder = fs::temp_directory_path() / ("ruxal_scene_stop_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto &entry : fs::directory_iterator(source)) fs::copy_file(entry.path(), folder / entry.path().filename());
    if (row.loopingItem) std::ofstream(folder / "swing.svs", std::ios::trunc) << kLoopingItem;
    std::ofstream(folder / "spin.svs") << kLoopingWords;
    std::ofstream(folder / "loop.xmlngl") << kLoopingScenario;
    // The scene holds them as it holds its other script and module.
    std::ifstream in(folder / "scene.xml");
    std::ostringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    const std::string anchor = "\t</assets>";
    xml.insert(xml.find(anchor),
               "\t\t<script_sorvath id=\"spin\" src=\"spin.svs\"/>\n\t\t<script_sellundra id=\"loop\" src=\"loop.xmlngl\"/>\n");
    std::ofstream(folder / "scene.xml", std::ios::trunc) << xml;

    std::vector<std::string> arguments = {(folder / "scene.xml").string(), "--time-ms", std::to_string(kLimitMs),
                                          "--out", (folder / "frames").string()};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    const Ended ended = RunTool(arguments);
    EXPECT_EQ(ended.status, 124) << ended.err;
    // The scripts stopped at the limit, not before it, and within the margin after it; the
    // engine's teardown and the process's exit follow.
    EXPECT_GE(ended.stoppedMs, kLimitMs) << ended.err;
    EXPECT_LT(ended.stoppedMs, kLimitMs + RuxalTest::kStarvedStopMarginMs) << ended.err;
    EXPECT_LT(ended.exitedMs, ended.stoppedMs + kTeardownMs);
    fs::remove_all(folder);
  }
}

}  // namespace
