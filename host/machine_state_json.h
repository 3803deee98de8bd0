// The machine-state document "pondrel.engine_state.v1" for the host: compact JSON, members in a
// fixed order, every path in a text redacted.
#pragma once

#include <string>
#include <vector>

#include "host/include/pdruxal.h"
#include "host/runtime_snapshot.h"
#include "system/file/file_metrics.h"

namespace PDRuxalTez {

class EngineSession;

// Documents longer than this are written again in the compact form.
inline constexpr std::size_t kMachineStateLimit = 262144;

// "%.3f", or "0" for a value that is infinite or not a number.
std::string FormatMillis(double ms);

// Empties `out`, reserves 4 KiB and writes the document. Compact drops the recent instructions
// and keeps 16 log lines instead of 64.
void WriteMachineStateJson(std::string &out, const EngineSession *session, const pdruxal_info_record &info,
                           const pdruxal_diagnostics_record &diagnostics,
                           const pdruxal_frame_timing_stats &timing,
                           const kestrin::platform::sdl::FileMetricsRecord &metrics,
                           const RuntimeSnapshot &snapshot, const std::vector<std::string> &recent_log,
                           bool redacted, bool compact, bool truncated);

}  // namespace PDRuxalTez
