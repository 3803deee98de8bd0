// Ordinary Lindrel programs run as games, each next to the same program in Lua 5.4.
//
// Each program in programs/ was compiled by ruxal_lindrelc into a game folder of its own; a
// round starts a session on it through the host interface, as a host runs a game, and times
// its "main": from the runner's line that it enters main to the line that main returned (the
// log callback stamps each line as it arrives). Lua's round runs the .lua file of the same name
// in lua5.4 and times it with os.clock() around the whole chunk. Both print one result (Trace
// in Lindrel, print in Lua) and the two must agree. A side's figure is its fastest of the
// rounds (RUXAL_BENCH_ROUNDS, 3 by default); rounds alternate, so both see the same load. Pin
// the process to one core (taskset -c N): the Lua child inherits the affinity.
//
// An argument (other than an option, "--...") runs only the rows it names, separated by commas. The
// exit status is 1 when a program failed or its result differs from Lua's; a missed goal is
// only printed.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/round_timing.h"
#include "host/include/pdruxal.h"

namespace {

using Clock = std::chrono::steady_clock;

// The compiled games and the Lua peers; RUXAL_LINDREL_GAMES_DIR and RUXAL_LINDREL_LUA_DIR put
// other programs of the same row names in their place (to time programs other than these).
std::string GamesFolder() {
  const char *folder = getenv("RUXAL_LINDREL_GAMES_DIR");
  return folder != nullptr ? folder : RUXAL_LINDREL_GAMES;
}
std::string LuaFolder() {
  const char *folder = getenv("RUXAL_LINDREL_LUA_DIR");
  return folder != nullptr ? folder : RUXAL_LINDREL_GAMES_LUA;
}

struct GameRow {
  const char *name;  // program file name without extension
  const char *what;
  double goal;  // ratio ours / Lua to stay under
  // The Lua peer when it is not the file of the same name: a program shared with another row,
  // run with its size as argument (the chunk's `...`).
  const char *lua = nullptr;
  const char *luaSize = nullptr;
};

// The lines of one session's log that bound main and carry the program's result.
struct RunLog {
  std::mutex mutex;
  Clock::time_point entered{}, returned{};
  bool hasEntered = false, hasReturned = false;
  std::string result;
  std::string failure;

  static void Callback(void *user, int32_t, const char *text) {
    const Clock::time_point now = Clock::now();
    auto *self = static_cast<RunLog *>(user);
    std::lock_guard<std::mutex> lock(self->mutex);
    const std::string line = text;
    if (line.find("entering original main") != std::string::npos) {
      self->entered = now;
      self->hasEntered = true;
    } else if (line.find("Legacy main returned") != std::string::npos) {
      self->returned = now;
      self->hasReturned = true;
    } else if (line.find("failed") != std::string::npos) {
      self->failure = line;
    }
    const std::string tag = "LegacyLindrel: ";
    const size_t at = line.find(tag);
    if (at != std::string::npos && self->result.empty()) {
      std::string value = line.substr(at + tag.size());
      while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
      self->result = value;
    }
  }
};

struct Run {
  double seconds = -1;  // negative: the run failed
  std::string result;
  std::string error;
};

std::string TempFolder(const char *what) {
  std::string pattern = std::string("/tmp/ruxal_lindrel_games_") + what + "_XXXXXX";
  return mkdtemp(pattern.data());
}

// One session on the program's game folder, main timed.
Run RunOurs(const char *name) {
  Run run;
  const std::string game = GamesFolder() + "/" + name;
  const std::string save = TempFolder("save"), cache = TempFolder("cache");
  pdruxal_config config{};
  config.game_root = game.c_str();
  config.save_root = save.c_str();
  config.cache_root = cache.c_str();
  config.sample_rate = 0;
  RunLog log;
  pdruxal_session *session = pdruxal_create(&config, RunLog::Callback, &log);
  if (session == nullptr) {
    run.error = std::string("pdruxal_create: ") + pdruxal_error(nullptr);
  } else if (pdruxal_start(session) != 0) {
    run.error = std::string("pdruxal_start: ") + pdruxal_error(session);
  } else {
    for (;;) {
      pdruxal_info_record info;
      pdruxal_info(session, &info);
      if (info.running == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::lock_guard<std::mutex> lock(log.mutex);
    if (log.hasEntered && log.hasReturned) {
      run.seconds = std::chrono::duration<double>(log.returned - log.entered).count();
      run.result = log.result;
    } else {
      run.error = "main did not return: " + (log.failure.empty() ? std::string(pdruxal_error(session)) : log.failure);
    }
  }
  if (session != nullptr) pdruxal_destroy(session);
  std::filesystem::remove_all(save);
  std::filesystem::remove_all(cache);
  return run;
}

// lua5.4 on the row's .lua file: its result on stdout, the chunk's CPU time on stderr.
Run RunLua(const GameRow &row) {
  Run run;
  const std::string file = LuaFolder() + "/" + (row.lua != nullptr ? row.lua : row.name) + ".lua";
  const std::string size = row.luaSize != nullptr ? row.luaSize : "";
  const std::string command = "lua5.4 -e \"local chunk = assert(loadfile('" + file +
                              "')) local t = os.clock() chunk(" + size +
                              ") io.stderr:write(string.format('%.6f', os.clock() - t))\" 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    run.error = "lua5.4 cannot be started";
    return run;
  }
  char line[256] = {};
  std::string all;
  while (std::fgets(line, sizeof line, pipe) != nullptr) all += line;
  pclose(pipe);
  // "<result>\n<seconds>"
  const size_t feed = all.rfind('\n');
  if (feed == std::string::npos) {
    run.error = "lua5.4 printed: " + all;
    return run;
  }
  run.result = all.substr(0, feed);
  run.seconds = std::atof(all.c_str() + feed + 1);
  return run;
}

const GameRow kRows[] = {
    {"loop", "1,000,000 steps of an empty While loop", 10},
    {"fib", "fib(27), recursive calls", 10},
    {"fib_loose", "fib(27), Option loose type", 10, "fib"},
    {"intloop", "600,000 integer steps (* % >> +)", 10},
    {"realloop", "500,000 real steps", 10},
    {"sieve", "sieve of 200,000, twice (Integer array)", 10},
    {"arrays", "Array of 100,000 integers: fill, sum, reverse", 10},
    {"classes", "100 class objects, 1,000 steps of a method each", 10},
    {"frame", "600 frames of 64 sprites eased by a timer", 10},
    {"hash", "200,000 text keys in a Hash, filled and read", 2},
    {"text", "20,000 lines split and compared, a text built and searched", 2},
    {"fib_naked", "fib(27), naked", 1, "fib"},
    {"intloop_naked", "6,000,000 integer steps, naked", 1, "intloop", "6000000"},
    {"realloop_naked", "5,000,000 real steps, naked", 1, "realloop", "5000000"},
    {"sieve_naked", "sieve of 200,000, ten times, naked", 1, "sieve", "10"},
};

// Whether the comma-separated list names the row.
bool Named(const char *list, const char *name) {
  const std::string all = std::string(",") + list + ",";
  return all.find(std::string(",") + name + ",") != std::string::npos;
}

}  // namespace

int main(int argc, char **argv) {
  setenv("RUXALTEZ_LOG_PRIORITY", "debug", 1);
  const char *only = argc > 1 && std::strncmp(argv[1], "--", 2) != 0 ? argv[1] : nullptr;
  const int rounds = bench::Rounds(3);
  std::printf("%-16s %-60s %10s %10s %8s %6s\n", "program", "work", "ours ms", "Lua ms", "ratio", "goal");
  int failed = 0;
  for (const GameRow &row : kRows) {
    if (only != nullptr && !Named(only, row.name)) continue;
    if (!std::filesystem::exists(GamesFolder() + "/" + row.name + "/script.vkx")) continue;
    double ours = -1, lua = -1;
    std::string oursResult, luaResult, error;
    for (int round = 0; round < rounds && error.empty(); ++round) {
      const Run mine = RunOurs(row.name);
      const Run theirs = RunLua(row);
      if (!mine.error.empty()) error = mine.error;
      if (!theirs.error.empty()) error = theirs.error;
      if (!error.empty()) break;
      if (ours < 0 || mine.seconds < ours) ours = mine.seconds;
      if (lua < 0 || theirs.seconds < lua) lua = theirs.seconds;
      oursResult = mine.result;
      luaResult = theirs.result;
    }
    if (error.empty() && oursResult != luaResult) error = "results differ: " + oursResult + " against Lua's " + luaResult;
    if (!error.empty()) {
      std::printf("%-16s %-60s %s\n", row.name, row.what, error.c_str());
      ++failed;
      continue;
    }
    const double ratio = ours / std::max(lua, 1e-6);
    const bool met = ratio <= row.goal;
    std::printf("%-16s %-60s %10.1f %10.1f %8.2f %6.1f %s\n", row.name, row.what, ours * 1000, lua * 1000, ratio,
                row.goal, met ? "met" : "missed");
    std::fflush(stdout);
  }
  return failed == 0 ? 0 : 1;
}
