// The machine-state document of the C interface.
#include <cstring>
#include <string>
#include <vector>

#include "host/engine_session.h"
#include "host/session_call_scope.h"
#include "host/include/pdruxal.h"
#include "host/machine_state_json.h"
#include "host/runtime_snapshot.h"
#include "system/file/file_metrics.h"

using PDRuxalTez::EngineSession;
using PDRuxalTez::SessionCallScope;

extern "C" {

// Collects the info and diagnostics records, frame timing, file metrics, a runtime snapshot and
// the recent log, and writes them as one JSON document. It returns the length without the
// terminator, -2 when the buffer is null or too small, and -1 without a session or on an
// exception.
PDRUXAL_API int pdruxal_copy_machine_state_json(pdruxal_session *handle, int flags, char *buffer, size_t size) {
  SessionCallScope scope(handle);
  EngineSession *s = scope.session();
  if (s == nullptr) return -1;
  try {
    pdruxal_info_record info;
    pdruxal_diagnostics_record diagnostics;
    pdruxal_frame_timing_stats timing;
    pdruxal_info(handle, &info);
    pdruxal_diagnostics(handle, &diagnostics);
    pdruxal_frame_timing(handle, &timing);
    const kestrin::platform::sdl::FileMetricsRecord metrics = kestrin::platform::sdl::CopyFileMetrics();
    const PDRuxalTez::RuntimeSnapshot snapshot = PDRuxalTez::CaptureRuntimeSnapshot(100);
    std::vector<std::string> recent_log;
    {
      // Taken only now because pdruxal_info and pdruxal_diagnostics lock the same mutex
      // themselves; holding it across them would deadlock. Copying the log lets the JSON be
      // written without the lock.
      std::lock_guard<std::mutex> lock(s->mutex);
      recent_log.assign(s->recent_log.begin(), s->recent_log.end());
    }
    const bool redacted = flags != 0;
    std::string json;
    PDRuxalTez::WriteMachineStateJson(json, s, info, diagnostics, timing, metrics, snapshot, recent_log,
                                      redacted, false, false);
    // A document over the limit is written a second time with the last two switches on.
    if (json.size() > PDRuxalTez::kMachineStateLimit) {
      PDRuxalTez::WriteMachineStateJson(json, s, info, diagnostics, timing, metrics, snapshot, recent_log,
                                        redacted, true, true);
    }
    // Nothing is kept between calls, so a retry after -2 gathers everything anew and may need a
    // different size.
    if (buffer == nullptr || size < json.size() + 1) return -2;
    std::memcpy(buffer, json.c_str(), json.size() + 1);
    return static_cast<int>(json.size());
  } catch (...) {
    return -1;
  }
}

}  // extern "C"
