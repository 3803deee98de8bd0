// The system library's trace: one message to SDL's log (application category, info priority).
#pragma once

namespace SSystem {

// The format is UTF-8 and carries its own line end. Never pass outside text as the format.
void Trace(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace SSystem
