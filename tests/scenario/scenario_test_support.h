// Memory-file module folders for the scenario tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "scene3d/composer/resource/s3d_scenario_module_manager.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_string.h"

namespace scenario_test {

inline std::string Utf8(const SSystem::SString &text) {
  std::string out;
  for (uint32_t i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text.GetText()[i];
    if (c < 0x80) out += static_cast<char>(c);
    else out += '?';
  }
  return out;
}

inline std::string Narrow(const wchar_t *text) { return Utf8(SSystem::SString(text != nullptr ? text : L"")); }

// A front manager that opens files from a map and records every path asked for.
class ModuleFolder : public MovenaGL::S3DScenarioModuleManager {
 public:
  std::map<std::wstring, std::string> files;
  std::vector<std::string> opened;

  // The path is recorded before the lookup, so misses are in opened too. It must not be null,
  // since the lookup builds a std::wstring from it. The caller owns the returned file; an unlisted
  // path gives null.
  SSystem::SFileInterface *OpenModuleFile(const wchar_t *path) override {
    opened.push_back(Narrow(path));
    auto it = files.find(path);
    return it == files.end() ? nullptr : new SSystem::SMemoryReferenceFile(it->second.data(), it->second.size());
  }
  SellundraGL::NGLModule *AcquireModule(const wchar_t *) override { return nullptr; }
  // Takes over the file even though no module comes of it, so the caller must not use or delete it
  // afterwards.
  SellundraGL::NGLModule *LoadModuleFrom(const wchar_t *, SSystem::SFileInterface *file) override {
    delete file;
    return nullptr;
  }
  SellundraGL::NGLModule *LoadModule(const wchar_t *) override { return nullptr; }
  uint32_t ReleaseModule(SellundraGL::NGLModule *) override { return 1; }
  bool HoldsModule(const SellundraGL::NGLModule *) override { return false; }
  void RemoveAllModules() override {}
};

// A module text with these commands inside "code".
inline std::string ModuleXml(const std::string &code) {
  // The commands go in unescaped, so a caller writes '&' or '<' inside an attribute as an XML
  // entity.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nglx_script><code>" + code + "</code></nglx_script>";
}

}  // namespace scenario_test
