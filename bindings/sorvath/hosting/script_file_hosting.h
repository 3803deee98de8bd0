// How Sorvath files open when the engine hosts the language: through the engine's file
// services first (environment, URL roots, confined plain files), then the root schemer; and
// the include path from the environment.
#pragma once

#include <cstdint>
#include <memory>

#include "sorvath/text/l_pure_file.h"

namespace Sorvath {

class LVirtualMachine;

// The open-file hook of an engine-hosted process; empty when nothing opens the path.
std::shared_ptr<LPureFile> OpenEngineFile(const char32_t *path, uint32_t mode);
// The whole-file saver of an engine-hosted process: the path resolved through the engine's
// file routes, the bytes written beside it and renamed over it; false, the path as it was,
// when the path is refused or a write, the sync or the rename fails.
bool ReplaceEngineFile(const char32_t *path, const void *bytes, uint64_t size);

// Appends one search folder per non-empty ';'-separated element of the variable, after what
// the machine's source search list holds.
void AddIncludeDirectories(LVirtualMachine &vm, const wchar_t *variableName);

}  // namespace Sorvath
