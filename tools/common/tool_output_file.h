// Writes a tool's whole output file. A regular file (or a new name) is written beside its
// place through the engine's replacing file (a temporary of its own, synced and renamed over
// it), so a failed run never leaves a half-written file and a name planted beside the output
// leads the bytes nowhere else; a device or a pipe named as the output ("-o /dev/null", a
// FIFO) is written in place, because renaming over it would replace the node itself.
#pragma once

#include <cstddef>
#include <string>

namespace tool_output {

// False when the output cannot be written; `failedPath` then names the file that failed.
bool WriteWholeFile(const std::string& path, const void* data, std::size_t size, std::string& failedPath);

}  // namespace tool_output
