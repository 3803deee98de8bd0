// A folder of in-memory files a composer reads from, and a composer that keeps the errors it
// reports, for the asset loader tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "scene3d/composer/s3d_scene_composer.h"
#include "system/file/s_memory_reference_file.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace composer_test {

class MemoryFolder : public SSystem::SMemoryReferenceFile {
 public:
  std::map<std::wstring, std::string> files;
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t) override {
    auto it = files.find(path);
    return it == files.end() ? nullptr : new SSystem::SMemoryReferenceFile(it->second.data(), it->second.size());
  }
};

class RecordingComposer : public S3DSceneComposer {
 public:
  using S3DSceneComposer::S3DSceneComposer;
  std::vector<std::string> messages;
  void ReportError(const wchar_t *message, const wchar_t *, int64_t, const wchar_t *) override {
    messages.push_back(Utf8(SSystem::SString(message)));
  }
};

}  // namespace composer_test
