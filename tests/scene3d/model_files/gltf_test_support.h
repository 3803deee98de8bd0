// Shared pieces of the glTF importer tests: an importer that keeps its reports and opens up its
// tables and steps, and the checked-in GLB fixtures.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/gltf/s3d_gltf_conversion_steps.h"
#include "tests/scene3d/model/byte_file.h"
#include "tests/scene3d/model/model_test_support.h"

namespace gltf_test {

// Collects reports in place of the base class's handling. The using declarations make inherited
// members public, so a test can change the limits before a read and look into the tables after it.
class OpenImporter : public MovenaGL::S3DModelGLTFImporter {
 public:
  void ReportError(const wchar_t *text) override { errors.emplace_back(text); }
  void ReportWarning(const wchar_t *text) override { warnings.emplace_back(text); }
  NodeEntry *Entry(int64_t node) const { return FindNodeEntry(node); }
  using S3DModelGLTFImporter::animationKeyValuesLeft;
  using S3DModelGLTFImporter::animationSamplesLeft;
  using S3DModelGLTFImporter::gltfModel;
  using S3DModelGLTFImporter::ImportMesh;
  using S3DModelGLTFImporter::imageTable;
  using S3DModelGLTFImporter::materialTable;
  using S3DModelGLTFImporter::maxFileIndices;
  using S3DModelGLTFImporter::maxFileItems;
  using S3DModelGLTFImporter::maxFilePixels;
  using S3DModelGLTFImporter::maxFileMorphVertices;
  using S3DModelGLTFImporter::maxFileVertices;
  using S3DModelGLTFImporter::meshOwnerTable;
  using S3DModelGLTFImporter::meshSkinTable;
  using S3DModelGLTFImporter::nodeTable;
  using S3DModelGLTFImporter::skinWeightsLeft;
  using S3DModelGLTFImporter::modelMemory;
  using S3DModelGLTFImporter::chargedImageBytes;
  using S3DModelGLTFImporter::textureTable;
  using S3DModelGLTFImporter::vrmItemsLeft;
  std::vector<std::wstring> errors, warnings;
};

// Binary mode keeps the bytes untranslated. A missing fixture records a failure and yields an
// empty vector; an ASSERT could not be used here because the function returns a value.
inline std::vector<uint8_t> GLBFixture(const std::string &name) {
  std::ifstream in(std::string(RUXAL_FIXTURE_DIR) + "/gltf/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The reports in ASCII (other characters as '?'), for failure messages.
inline std::string Printable(const std::vector<std::wstring> &texts) {
  std::string out;
  for (const std::wstring &text : texts) {
    for (wchar_t c : text) out.push_back(c < 128 ? static_cast<char>(c) : '?');
    out += "\n";
  }
  return out;
}

// Keeps the bytes, the model and the importer as members, so a test can examine them once Import
// has returned.
class GLTFTest : public model_test::ModelTest {
 protected:
  // prepare sees the fresh importer before it reads.
  template <class Prepare>
  int32_t Import(const std::string &name, Prepare prepare) {
    bytes = GLBFixture(name);
    model_test::ByteFile file(bytes);
    // A new importer for each call: reports and changed limits do not carry over, and references
    // into the previous importer's tables dangle. The model, in contrast, is the same object
    // across calls.
    importer = std::make_unique<OpenImporter>();
    // Has to come before ReadModel, or limits set by the callback would not affect this read.
    prepare(*importer);
    return importer->ReadModel(&model, &file);
  }
  int32_t Import(const std::string &name) {
    return Import(name, [](OpenImporter &) {});
  }
  std::vector<uint8_t> bytes;
  MovenaGL::S3DModelBuffer model;
  // Created up front so that importer is not null even before the first Import.
  std::unique_ptr<OpenImporter> importer = std::make_unique<OpenImporter>();
};

}  // namespace gltf_test
