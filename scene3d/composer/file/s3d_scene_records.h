// The records of the composer's style and composition tables, and the list of asset files that
// an archive export carries.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/string/s_string.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

struct S3DSceneComposer::StyleRecord {
  SSystem::SString id;
  std::unique_ptr<SSystem::SXMLDocument> element;
};

struct S3DSceneComposer::CompositionRecord {
  SSystem::SString id;
  std::unique_ptr<CompositionInfo> info;
};

class S3DSceneComposer::ExportFileList {
 public:
  struct File {
    SSystem::SString path;
    ResourceContainer *container = nullptr;  // not owned
  };
  // Sorted by path; an equal path goes before the one present.
  void Add(const SSystem::SString &path, ResourceContainer *container);
  const std::vector<File> &GetFiles() const { return files_; }
  void RemoveAt(uint64_t index) { files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(index)); }

 private:
  std::vector<File> files_;
};

}  // namespace MovenaGL
