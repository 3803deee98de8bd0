// The members of the plug-in's session summary (snake_case), written after the machine-state
// members in one object.
#pragma once

#include <cstdint>
#include <string>

#include "host/include/pdruxal.h"

namespace PDRuxalTez {

struct SummaryFlags {
  bool restart_pending = false;
  std::int32_t cursor_visible = 0;
  std::int32_t text_input_active = 0;
  std::int32_t frame_rate_limit = 0;
  bool dialog_pending = false;
};

// The members from "title" to the "frame_timing" object, without the enclosing braces.
std::string WriteSummaryMembers(const pdruxal_diagnostics_record &diagnostics, const SummaryFlags &flags,
                                const pdruxal_frame_timing_stats &timing);

}  // namespace PDRuxalTez
