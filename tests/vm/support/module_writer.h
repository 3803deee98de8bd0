// Test-side writer of module files: every chunk the loader reads, from a plain description.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "system/file/s_smart_buffer.h"

namespace vmtest {

struct ModuleReference {
  std::u16string name;
  std::vector<uint32_t> offsets;
};

struct ModuleFunction {
  std::u16string name;
  uint32_t start = 0;
  uint32_t length = 0;
  uint32_t attributes = 0;
  std::vector<uint8_t> attributeArea{};
};

struct ModuleSymbol {
  std::u16string name;
  uint64_t address = 0;
  uint32_t word0 = 0;
  uint32_t word1 = 0;
};

struct ModuleSpec {
  // Header words written (fewer than 9 write a short chunk); nullopt writes no header chunk.
  std::optional<std::vector<uint32_t>> header = std::vector<uint32_t>{0, 0, 0, 0, 4096, 4096,
                                                                       0xFFFFFFFF, 0xFFFFFFFF,
                                                                       0xFFFFFFFF};
  std::vector<uint8_t> code;
  std::vector<uint8_t> globals, constants, shared;
  std::vector<std::u16string> classNames;
  std::vector<uint32_t> initializers, finalizers;
  std::vector<ModuleFunction> functions;
  std::vector<ModuleSymbol> symbols;
  // Written when any list or table is set; flags as given.
  bool writeLinks = false;
  uint32_t linkFlags = 0;
  std::vector<uint32_t> addressRelocations[4];
  std::vector<ModuleReference> symbolReferences[3];
  std::vector<ModuleReference> functionReferences;
  std::vector<uint32_t> classReferences;
  std::vector<std::u16string> nakedNames;
  std::vector<uint32_t> nakedReferences;
};

// The module file in a fresh memory file, positioned at its start.
void WriteModule(const ModuleSpec &spec, SSystem::SSmartBuffer &out);

}  // namespace vmtest
