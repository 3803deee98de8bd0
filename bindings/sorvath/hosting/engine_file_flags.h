// The two words of open flags: the Sorvath File class's modes and the engine's open flags.
// Each bit contributes on its own; bits without a counterpart are dropped.
#pragma once

#include <cstdint>

#include "sorvath/text/l_string.h"

namespace Sorvath {

uint64_t EngineFlagsOfMode(uint32_t mode);
uint32_t ModeOfEngineFlags(uint64_t flags);

// Sorvath paths are UTF-32, as the engine's wide texts are on this platform.
static_assert(sizeof(wchar_t) == sizeof(char32_t));
inline const wchar_t *EnginePath(const char32_t *path) {
  return reinterpret_cast<const wchar_t *>(path != nullptr ? path : U"");
}
inline const char32_t *SorvathPath(const wchar_t *path) {
  return reinterpret_cast<const char32_t *>(path != nullptr ? path : L"");
}

}  // namespace Sorvath
