#include "host/script_thread.h"

#include <exception>

#include "host/engine_session.h"
#include "host/legacy_runtime_status.h"

namespace PDRuxalTez {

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
    Services().release_thread_storage();
  } catch (...) {
  }
  cells->finished.store(true, std::memory_order_release);
}

}  // namespace PDRuxalTez
