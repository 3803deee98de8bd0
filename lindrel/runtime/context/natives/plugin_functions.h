// The "bvs_" functions that the library itself provides to game scripts. Nothing is ever
// looked up in loaded libraries by a name a script chose: the table is filled by engine code.
#pragma once

namespace BVSNatives {

// Adds a function under its full name ("bvs_" and the script's name) to the built-in table.
// False for a null or taken name, and for the naked-call natives ("bvs_nakedcall_"), which
// have a signature of their own and live in the register machine's native table.
bool RegisterPluginFunction(const char *name, void *function);
// Takes a name out of the table again (tests, a subsystem shutting down).
void UnregisterPluginFunction(const char *name);
// The function of a full name, or null.
void *FindBuiltInPluginFunction(const char *name);

}  // namespace BVSNatives
