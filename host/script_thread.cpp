#include "host/script_thread.h"

#include <exception>

#include "host/engine_session.h"
#include "host/legacy_runtime_status.h"
#include "system/platform/port_log.h"
#include "system/thread/script_thread_census.h"

namespace PDRuxalTez {

namespace {

// How long one round of the wait below lasts before it says so in the log and asks again.
constexpr std::uint64_t kLeftThreadsReportMs = 10000;

// Script threads of any language that the game left running are stopped and waited for before
// the script thread reads as finished: until then the SDL thread keeps serving them, and a host
// stop that times out keeps the session (and what they reach of it) alive.
void AwaitScriptThreadsLeftBehind() {
  if (SSystem::StopAndAwaitScriptThreads(kLeftThreadsReportMs)) return;
  kestrin::platform::sdl::LogMessage(3, "KestrinVantle", "%u script threads still run after the game; waiting for them",
                                     SSystem::LiveScriptThreadCount());
  while (!SSystem::StopAndAwaitScriptThreads(kLeftThreadsReportMs)) {
  }
}

}  // namespace

void ScriptThreadBody(const std::shared_ptr<ScriptThreadCells> &cells, EngineSession *session,
                      const std::shared_ptr<const LaunchConfig> &config) {
  try {
    // Whatever runs the game reads no failure text of an earlier run.
    LegacyStatus().ResetForRun();
    cells->exit_code = Services().run_game(L"", config.get());
    cells->stop_message = LegacyStatus().RuntimeError();
  } catch (const std::exception &e) {
    cells->stop_message = e.what();
    session->stopped_with_error = true;
    ReportScriptThreadException(cells->stop_message);
  } catch (...) {
    cells->stop_message = "Unhandled non-standard C++ exception on Lindrel script thread";
    session->stopped_with_error = true;
    ReportScriptThreadException(cells->stop_message);
  }
  try {
    AwaitScriptThreadsLeftBehind();
  } catch (...) {
  }
  try {
    Services().release_thread_storage();
  } catch (...) {
  }
  cells->finished.store(true, std::memory_order_release);
}

}  // namespace PDRuxalTez
