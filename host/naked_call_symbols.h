// The names by which compiled game code imports the runtime's naked-call functions.
#pragma once

namespace PDRuxalTez {

inline constexpr int kNakedCallCount = 26;
extern const char *const kNakedCallNames[kNakedCallCount];

// The address of the named function (exact name), null when unknown. Process symbol resolver of
// the file services; the user value is not used. Never a general symbol lookup.
void *ResolveNakedCallSymbol(const char *name, void *user);

}  // namespace PDRuxalTez
