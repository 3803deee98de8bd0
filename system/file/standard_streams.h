// The process's standard output and standard input as buffered files. The engine's first
// start attaches "<stdout>" and "<stdin>" to them (Shift_JIS text); its last end flushes and
// detaches them.
#pragma once

#include "system/file/s_sync_buffered_file.h"

namespace SSystem {

extern SSyncBufferedFile StandardOutput;
extern SSyncBufferedFile StandardInput;

// The engine-start and engine-end steps.
void OpenStandardStreams();
void CloseStandardStreams();

}  // namespace SSystem
