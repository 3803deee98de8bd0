// Reading GLB fixtures through an importer that keeps its reports, for the node, skin, VRM and
// animation tests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/gltf/s3d_gltf_conversion_steps.h"
#include "tests/scene3d/model/byte_file.h"
#include "tests/scene3d/model/model_test_support.h"

namespace gltf_import {

class KeepingImporter : public MovenaGL::S3DModelGLTFImporter {
 public:
  void ReportError(const wchar_t *text) override { errors.emplace_back(text); }
  void ReportWarning(const wchar_t *text) override { warnings.emplace_back(text); }
  NodeEntry *Entry(int64_t node) const { return FindNodeEntry(node); }
  using S3DModelGLTFImporter::animationKeyValuesLeft;
  using S3DModelGLTFImporter::animationSamplesLeft;
  using S3DModelGLTFImporter::skinWeightsLeft;
  using S3DModelGLTFImporter::vrmItemsLeft;
  std::vector<std::wstring> errors, warnings;
};

inline std::vector<uint8_t> Fixture(const std::string &name) {
  std::ifstream in(std::string(RUXAL_FIXTURE_DIR) + "/gltf/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reports in ASCII with the rest as '?', for failure messages.
inline std::string Printable(const std::vector<std::wstring> &texts) {
  std::string out;
  for (const std::wstring &text : texts) {
    for (wchar_t c : text) out.push_back(c < 128 ? static_cast<char>(c) : '?');
    out.push_back('\n');
  }
  return out;
}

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
