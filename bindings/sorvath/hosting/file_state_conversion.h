// File states between the engine's status record and Sorvath's File.State record.
#pragma once

#include "sorvath/stdlib/file/l_file_state.h"
#include "system/file/s_file_status.h"

namespace Sorvath {

// Fills state from scratch with what status announces.
void FileStateOfStatus(const SSystem::FileStatus &status, LFileState &state);
// Sets status's flags from scratch; fields that state does not announce stay as they were.
void StatusOfFileState(const LFileState &state, SSystem::FileStatus &status);

}  // namespace Sorvath
