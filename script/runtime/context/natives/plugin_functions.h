// The "bvs_" functions that the library itself provides to game scripts, and the exports of
// the script environment's plug-in modules. Nothing is ever looked up in loaded libraries by a
// name a script chose: both come from tables that engine code fills.
#pragma once

namespace BVSMovena2 {
class EnvironmentVM;
}

namespace BVSNatives {

// Adds a function under its full name ("bvs_" and the script's name) to the built-in table.
// False for a null or taken name, and for the naked-call natives ("bvs_nakedcall_"), which
// have a signature of their own and live in the register machine's native table.
bool RegisterPluginFunction(const char *name, void *function);
// Takes a name out of the table again (tests, a subsystem shutting down).
void UnregisterPluginFunction(const char *name);
// The function of a full name, or null.
void *FindBuiltInPluginFunction(const char *name);

// What the plug-in modules of a script environment export. Windows modules never load on
// this platform, so only tests install a lookup; without one nothing is found.
using ModuleExportLookup = void *(*)(BVSMovena2::EnvironmentVM *environment, const char *name);
// Replaces the lookup (null removes it); returns the previous one.
ModuleExportLookup InstallModuleExportLookup(ModuleExportLookup lookup);
void *FindModuleExport(BVSMovena2::EnvironmentVM *environment, const char *name);

}  // namespace BVSNatives
