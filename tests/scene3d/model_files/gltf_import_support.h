// Reading GLB fixtures through an importer that keeps its reports, for the node, skin, VRM and
// animation tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/scene3d/model_files/gltf_test_support.h"

namespace gltf_import {

using KeepingImporter = gltf_test::OpenImporter;
using gltf_test::Printable;

inline std::vector<uint8_t> Fixture(const std::string &name) { return gltf_test::GLBFixture(name); }

inline bool Holds(const std::vector<std::wstring> &texts, const std::wstring &text) {
  for (const std::wstring &t : texts) {
    if (t == text) return true;
  }
  return false;
}

class GLTFImportTest : public model_test::ModelTest {
 protected:
  // Into a new model and through a new importer (one serves one read).
  int32_t Import(const std::string &name, const std::function<void(KeepingImporter &)> &prepare = nullptr) {
    bytes = Fixture(name);
    model_test::ByteFile file(bytes);
    importer = std::make_unique<KeepingImporter>();
    if (prepare) prepare(*importer);
    model = std::make_unique<MovenaGL::S3DModelBuffer>();
    return importer->ReadModel(model.get(), &file);
  }
  MovenaGL::S3DModelBoneSpace *Bone(const wchar_t *name) const { return model->FindBone(name); }

  std::vector<uint8_t> bytes;
  std::unique_ptr<KeepingImporter> importer;
  std::unique_ptr<MovenaGL::S3DModelBuffer> model = std::make_unique<MovenaGL::S3DModelBuffer>();
};

}  // namespace gltf_import
