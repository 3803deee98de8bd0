// The engine as a script tool starts it: what a game's start installs (file roots, codecs,
// audio decoders, fonts, the process-wide locks, the Sorvath and Calmeth hosting, a silent
// audio output that takes samples at the real rate, or as the tool steps it) and a frame loop on the clock, on a thread
// of its own that is SDL's main thread, as the session's SDL thread is. The program runs on the
// caller's thread meanwhile, as a game's script thread does. The engine's start installs the
// Calmeth and Sorvath hosting of the bindings a tool links (whole, or by naming their install
// functions: the start only finds what is linked).
//
//   ToolEngine engine(options);
//   if (!engine.Start(error)) ...;      // everything installed, the loop running
//   engine.AddTimeLimitStop(...);       // how the time limit stops each machine
//   ... run the program's top level ...
//   engine.RunFrames();                 // --frames N: its windows' frames, timers, listeners
//   ... end the program's machines ...  // before the engine goes
//   // the destructor tears everything down and removes a temporary save root
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tools/engine_setup/tool_engine_options.h"

namespace RuxalTools {

class ToolEngine {
 public:
  explicit ToolEngine(const ToolEngineOptions &options);
  ~ToolEngine();
  ToolEngine(const ToolEngine &) = delete;
  ToolEngine &operator=(const ToolEngine &) = delete;

  // Installs everything and starts the loop, and makes the program's environment current, as a
  // game's: a relative name opens in the save folder first and, reading, then in the game root.
  // False with the reason in error (nothing is left installed then). Once per object. A folder of SORVATH_INCLUDE_PATH outside the program's
  // and the save folder is named on stderr as refused: scripts open nothing there.
  bool Start(std::string &error);

  // The absolute game root (the program's folder) and save root.
  const std::string &GameRoot() const;
  const std::string &SaveRoot() const;

  // Called once, on the loop's thread, when the time limit passes (in the order added).
  void AddTimeLimitStop(std::function<void()> stop);
  // Forgets them (before what they stop goes away); waits for one under way to return. Not to
  // be called from a stop.
  void ClearTimeLimitStops();
  // True once the time limit has passed.
  bool TimedOut() const;

  // The program's top level has returned: with --frames N the loop runs N frames now, a frame
  // every 1/60 s, each one ticking and painting every window (timers, listeners and posted
  // commands fire in them, and --out writes them). Returns when they ran or the time limit
  // passed; at once without --frames. False when the time limit passed.
  bool RunFrames();
  int64_t FramesRun() const;

  // With steppedAudio: plays ns of the tool's time on the audio output, on the caller's thread,
  // and then gives every sound its turn, so that a sound whose last frame played in this step
  // has ended when it returns. Nothing otherwise.
  void StepAudio(uint64_t ns);

  // The first of the tool's own failures during the run (a frame --out could not write), for
  // the tool to report on stderr and fail with; empty when there was none. Engine traces are
  // not among them: they stay behind --trace.
  std::string RunError() const;

 private:
  struct Loop;
  std::unique_ptr<Loop> loop_;
};

// The program's exit code as the tool ends with it: the tool's own failure during the run
// ("TOOL: reason" on stderr) fails a run that would have passed, and so does a standard output
// that could not take everything printed; a run the time limit ended says "time-out" on stderr.
int EndOfRun(const char *tool, int code, const ToolEngine &engine);

// Flushes what the tool printed (its help, the program's lines): false, with "TOOL: cannot write
// the standard output" on stderr, when the standard output could not take it all.
bool StandardOutputWritten(const char *tool);

}  // namespace RuxalTools
