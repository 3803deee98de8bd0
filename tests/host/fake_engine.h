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
  // 1: the runner reaches what a game's script thread reaches (the runtime status's error text,
  // the system paths, the save folder through the URL roots, its audio stream), keeps what it
  // read, then sets 2.
  std::atomic<int> late_reads{0};
  std::string status_read_late;
  std::string storage_root_at_start, storage_root_read_late;
  std::atomic<bool> save_folder_found_at_start{false}, save_folder_found_late{false};
  std::string audio_driver;
  std::mutex mutex;
  std::vector<SDL_Event> events;  // every event the framework was given
  SDL_Window *window = nullptr;
  SDL_GLContext context = nullptr;
};

State &Get();
// Installs the doubles (with a launch configuration) and resets the state.
void Install();
void Uninstall();
// Events of one type seen so far.
std::vector<SDL_Event> EventsOfType(Uint32 type);

}  // namespace fake_engine
