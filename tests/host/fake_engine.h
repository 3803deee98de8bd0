// Test doubles of the engine services: a window framework that makes one GL window at the canvas
// size and draws a changing pattern, and a game runner that loops until it is told to stop.
#pragma once

#include <SDL3/SDL.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "host/engine_services.h"

namespace fake_engine {

// What a game's script thread reaches of the library, as the runner reads it.
struct GameReach {
  std::string runtime_error;           // the runtime status
  std::string storage_root;            // the system paths
  bool save_folder_found = false;      // through the default opener's URL roots
  std::string sdk_version;             // a system property
  bool resampling_stream_made = false;  // SDL's audio streams and their shared tables
  std::vector<std::string> mounted_archives;  // the runtime's list of mounted archives
  bool operator==(const GameReach &) const = default;
};

struct State {
  std::atomic<bool> quit_seen{false};
  std::atomic<bool> quit_ends_game{true};  // false: a game that ignores quit requests
  std::atomic<bool> static_picture{false};
  std::atomic<bool> ignore_stop{false};    // a game that does not even honour a forced stop
  std::atomic<int> ticks{0};
  std::atomic<int> canvas_w{64}, canvas_h{48};
  std::atomic<int> exit_code{0};
  std::atomic<bool> runner_started{false};
  std::atomic<bool> end_game{false};
  std::atomic<bool> motion_fault{false};  // the game's motion service cannot be built
  // 1: the runner reaches again what it reached at its start, keeps it in reach_late, then
  // sets 2.
  std::atomic<int> late_reach{0};
  // true: the runner logs kHostLine once, on its own thread, when it starts.
  std::atomic<bool> log_at_start{false};
  // Not 0: the runner returns leaving a script thread (counted as every language counts its
  // own) that runs on; 1: it ends when asked to stop, 2: it ends only once `left_thread_released`.
  std::atomic<int> leave_thread{0};
  std::atomic<bool> left_thread_asked{false};
  std::atomic<bool> left_thread_released{false};
  std::atomic<bool> runner_returned{false};
  GameReach reach_at_start, reach_late;
  std::string audio_driver;
  std::mutex mutex;
  std::vector<SDL_Event> events;  // every event the framework was given
  SDL_Window *window = nullptr;
  SDL_GLContext context = nullptr;
};

inline constexpr const char kHostLine[] = "Fake game: a line for the host";

State &Get();
// Installs the doubles (with a launch configuration) and resets the state.
void Install();
void Uninstall();
// Events of one type seen so far.
std::vector<SDL_Event> EventsOfType(Uint32 type);

}  // namespace fake_engine
