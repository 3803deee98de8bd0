// fuzz-libs: ruxal_media ruxal_system ruxal_base
// fuzz-sources: bindings/lindrel/objects/translation/acr_patch_file.cpp bindings/lindrel/objects/translation/translation_text.cpp bindings/lindrel/objects/translation/translation_tables.cpp
// ACR translation patches: the input is one patch file. A file that passes validation goes into
// translation tables, and each of its untranslated texts (whole, and between escapes) is
// looked up again, so the table building and the lookup see the reader's output.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bindings/lindrel/objects/translation/acr_patch_file.h"
#include "bindings/lindrel/objects/translation/translation_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  BVSTranslation::AcrPatchFile patch;
  if (BVSTranslation::ReadAcrPatchFile(std::vector<std::uint8_t>(data, data + size), patch)) {
    if (!patch.entries.empty() || !patch.strings.empty()) __builtin_trap();
    return 0;
  }
  BVSTranslation::TranslationTables tables;
  tables.InsertPatchFile(patch);
  std::size_t probes = 0;
  for (const BVSTranslation::AcrPatchEntry &entry : patch.entries) {
    if (entry.oldLength == 0) continue;
    if (++probes > 64) break;
    const std::wstring text = patch.OldText(entry);
    tables.Translate(text);
    tables.Translate(L"\\right:" + text + L"\\b");
  }
  return 0;
}
