/*
 * Reads GLB fixtures through the glTF importer and checks its return codes, its reports and the
 * tinygltf model it leaves behind. A fixture's bytes go through an in-memory stream into
 * ReadModel, while a recording subclass keeps each report and exposes the parsed file. The
 * accessor tests build on this: they import one file in SetUp, then call the importer's static
 * readers on its buffers and views. Each import replaces the importer, so reports and parsed data
 * last only until the next one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/gltf/s3d_model_gltf_importer.h"
#include "scene3d/model_files/s3d_model_format_table.h"
#include "tests/scene3d/model/byte_file.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using MovenaGL::S3DGLTFVector;
using MovenaGL::S3DModelBuffer;
using MovenaGL::S3DModelGLTFImporter;

// Keeps what the importer reports and opens up the parsed file.
class RecordingImporter : public S3DModelGLTFImporter {
 public:
  // The text is copied into a wstring, so the importer's pointer need not outlive the call.
  void ReportError(const wchar_t *text) override { errors.emplace_back(text); }
  void ReportWarning(const wchar_t *text) override { warnings.emplace_back(text); }
  // The reference goes into this importer and ends with it.
  const tinygltf::Model &Parsed() const { return gltfModel; }
  bool Loaded() const { return loaded; }
  std::vector<std::wstring> errors, warnings;
};

std::vector<uint8_t> GLBFixture(const std::string &name) {
  std::ifstream in(std::string(RUXAL_FIXTURE_DIR) + "/gltf/" + name, std::ios::binary);
  // ASSERT cannot be used in a function that returns a value. A missing fixture therefore fails
  // the test here but still returns an empty vector, and the caller carries on with it.
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GLTFImporterTest : public model_test::ModelTest {
 protected:
  int32_t Import(const std::string &name) {
    // One importer serves one read.
    bytes = GLBFixture(name);
    model_test::ByteFile file(bytes);
    // Replacing the importer also drops the errors, warnings and parsed model of the read before,
    // so the checks after an Import see that read alone.
    importerHolder = std::make_unique<RecordingImporter>();
    return importer().ReadModel(&model, &file);
  }
  std::wstring AllErrors() const {
    std::wstring all;
    for (const auto &e : importer().errors) all += e + L"\n";
    return all;
  }
  // The reports in ASCII, for failure messages.
  std::string ErrorsForMessage() const {
    const std::wstring all = AllErrors();
    std::string out;
    for (wchar_t c : all) out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
  }
  std::vector<uint8_t> bytes;
  // Import does not renew the model: a test that imports several files reads them all into this
  // one.
  S3DModelBuffer model;
  std::unique_ptr<RecordingImporter> importerHolder = std::make_unique<RecordingImporter>();
  RecordingImporter &importer() { return *importerHolder; }
  const RecordingImporter &importer() const { return *importerHolder; }
};

// Matching ignores case. A false in the last column accepts either no loader or a loader of
// another type, since dynamic_cast gives null for both.
TEST_F(GLTFImporterTest, FactoriesMakeTheImporterForItsNamesOnly) {
  struct Row {
    const wchar_t *name;
    bool byMIME;
    bool importer;
  } rows[] = {
      {L"modle/gltf+binary", true, true}, {L"MODLE/GLTF+BINARY", true, true}, {L"model/gltf-binary", true, false},
      {L"VRM", false, true},              {L"glb", false, true},              {L"gltf", false, false},
  };
  for (const Row &row : rows) {
    std::unique_ptr<MovenaGL::S3DModelLoaderInterface> loader(
        row.byMIME ? MovenaGL::CreateModelLoaderByMIME(row.name) : MovenaGL::CreateModelLoaderByExtension(row.name));
    const bool isImporter = dynamic_cast<S3DModelGLTFImporter *>(loader.get()) != nullptr;
    EXPECT_EQ(isImporter, row.importer) << std::string(row.name, row.name + wcslen(row.name));
  }
  // This local hides the fixture's importer() for the rest of the test.
  S3DModelGLTFImporter importer;
  EXPECT_TRUE(importer.IsSupportedExtension(L"Vrm"));
  EXPECT_TRUE(importer.IsSupportedMIME(L"Modle/glTF+Binary"));
  EXPECT_FALSE(importer.IsSupportedExtension(L"gltf"));
}

TEST_F(GLTFImporterTest, MalformedFilesAnswerOneWithTheirReport) {
  struct Row {
    const char *file;
    const wchar_t *report;
  } rows[] = {
      {"short_19.glb", L"Too short data size for glTF Binary."},
      {"bad_magic.glb", L"Invalid magic."},
      {"text.gltf", L"Invalid magic."},
      {"deep_300.glb", L"JSON nests deeper than 256 levels."},
      {"view_past_buffer.glb", L"bufferViews[0] lies outside its buffer."},
      {"view_no_buffer.glb", L"bufferViews[0] names no buffer."},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.file);
    EXPECT_EQ(Import(row.file), 1);
    EXPECT_FALSE(importer().Loaded());
    // The reports are joined and searched, so the expected text may stand among others or inside a
    // longer one.
    EXPECT_NE(AllErrors().find(row.report), std::wstring::npos) << ErrorsForMessage();
  }
}

TEST_F(GLTFImporterTest, AnEmptyStreamIsRefused) {
  std::vector<uint8_t> none;
  model_test::ByteFile file(none);
  EXPECT_EQ(importer().ReadModel(&model, &file), 1);
  EXPECT_FALSE(importer().errors.empty());
}

// Together with deep_300.glb above, this brackets the 256 level limit from both sides.
TEST_F(GLTFImporterTest, NestingUpToTheLimitParses) {
  EXPECT_EQ(Import("deep_200.glb"), 0) << ErrorsForMessage();
  EXPECT_TRUE(importer().Loaded());
}

TEST_F(GLTFImporterTest, ImagesDecodeWithinTheLimitsAndArriveEmptyPastThem) {
  ASSERT_EQ(Import("image_2x1.glb"), 0) << ErrorsForMessage();
  ASSERT_EQ(importer().Parsed().images.size(), 1u);
  // This refers into the current importer, which the loop's next Import destroys, so its checks
  // have to come before the loop.
  const tinygltf::Image &small = importer().Parsed().images[0];
  EXPECT_EQ(small.width, 2);
  EXPECT_EQ(small.height, 1);
  EXPECT_EQ(small.component, 4);
  // Two pixels of four bytes: opaque red, then green with alpha 128.
  EXPECT_EQ(small.image, (std::vector<unsigned char>{255, 0, 0, 255, 0, 255, 0, 128}));

  // Past stb's own limit, past a side of 16,384, past 64 Mi pixels.
  for (const char *name : {"image_huge.glb", "image_wide.glb", "image_many_pixels.glb"}) {
    SCOPED_TRACE(name);
    // An image past the limits does not fail the read. Its entry stays in the list with no
    // components and no pixels, and a warning tells of it.
    ASSERT_EQ(Import(name), 0) << ErrorsForMessage();
    ASSERT_EQ(importer().Parsed().images.size(), 1u);
    EXPECT_EQ(importer().Parsed().images[0].component, 0);
    EXPECT_TRUE(importer().Parsed().images[0].image.empty());
    EXPECT_FALSE(importer().warnings.empty());
  }
}

class GLTFAccessorTest : public GLTFImporterTest {
 protected:
  void SetUp() override {
    GLTFImporterTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so the accessor tests can index
    // the parsed model without checking the import again.
    ASSERT_EQ(Import("accessors.glb"), 0) << ErrorsForMessage();
  }
  bool Vectors(int accessor, SSystem::SArray<S3DGLTFVector> &out) {
    const tinygltf::Model &m = importer().Parsed();
    return S3DModelGLTFImporter::ReadAccessorVectors(m.buffers, m.bufferViews, out, m.accessors[accessor]);
  }
  bool Doubles(int accessor, SSystem::SArray<double> &out) {
    const tinygltf::Model &m = importer().Parsed();
    return S3DModelGLTFImporter::ReadAccessorDoubles(m.buffers, m.bufferViews, out, m.accessors[accessor]);
  }
  static std::vector<float> Flat(const SSystem::SArray<S3DGLTFVector> &vectors) {
    std::vector<float> out;
    // Four floats per vector, so the expected lists also show what the fourth one holds.
    for (uint32_t i = 0; i < vectors.GetLength(); ++i) out.insert(out.end(), vectors[i].v, vectors[i].v + 4);
    return out;
  }
  static std::vector<double> All(const SSystem::SArray<double> &values) {
    return {values.GetData(), values.GetData() + values.GetLength()};
  }
};

TEST_F(GLTFAccessorTest, VectorsDivideByANonzeroWAndFollowTheStride) {
  SSystem::SArray<S3DGLTFVector> vec4, vec3, vec2;
  ASSERT_TRUE(Vectors(0, vec4));
  EXPECT_EQ(Flat(vec4), (std::vector<float>{1, 2, 3, 0, 2, 4, 6, 0}));
  ASSERT_TRUE(Vectors(1, vec3));
  EXPECT_EQ(Flat(vec3), (std::vector<float>{1, 2, 3, 0, 4, 5, 6, 0}));
  // Accessor 2 is refused as vectors and leaves the output empty, yet the next test reads the same
  // accessor as plain doubles.
  EXPECT_FALSE(Vectors(2, vec2));
  EXPECT_EQ(vec2.GetLength(), 0u);
}

TEST_F(GLTFAccessorTest, DoublesWidenFloatsCopyDoublesAndZeroOtherTypes) {
  SSystem::SArray<double> vec2, shorts, matrices, doubles;
  ASSERT_TRUE(Doubles(2, vec2));
  EXPECT_EQ(All(vec2), (std::vector<double>{0.5, 0.25, 1, 2}));
  ASSERT_TRUE(Doubles(3, shorts));
  // A component type that is neither float nor double still answers true, with the right count but
  // zeros for values. Success alone does not mean that the numbers were read.
  EXPECT_EQ(All(shorts), std::vector<double>(5, 0.0));
  ASSERT_TRUE(Doubles(4, matrices));
  // The matrix elements come out as one flat run, 0 to 31, with no grouping by matrix.
  std::vector<double> columns(32);
  for (int i = 0; i < 32; ++i) columns[i] = i;
  EXPECT_EQ(All(matrices), columns);
  ASSERT_TRUE(Doubles(5, doubles));
  EXPECT_EQ(All(doubles), (std::vector<double>{1.5, -2.25}));
}

TEST_F(GLTFAccessorTest, AccessorsOutsideTheirDataAreRefused) {
  struct Row {
    int accessor;
    const char *what;
  } rows[] = {{6, "count past the buffer"}, {7, "offset past the buffer"}, {8, "no buffer view"}};
  for (const Row &row : rows) {
    // Fresh arrays for each row, so the length checks see only what this accessor wrote.
    SSystem::SArray<S3DGLTFVector> vectors;
    SSystem::SArray<double> values;
    EXPECT_FALSE(Vectors(row.accessor, vectors)) << row.what;
    EXPECT_FALSE(Doubles(row.accessor, values)) << row.what;
    EXPECT_EQ(vectors.GetLength(), 0u) << row.what;
    EXPECT_EQ(values.GetLength(), 0u) << row.what;
  }
  // A stride that is no multiple of the component size, and a buffer view index past the list.
  tinygltf::Model m = importer().Parsed();
  // On the copy, so the importer's own model stays intact. Accessor 1 reads well in the vector
  // test, which leaves the stride as the cause: 6 over 4-byte floats leaves a remainder of 2.
  m.bufferViews[1].byteStride = 6;
  SSystem::SArray<S3DGLTFVector> vectors;
  EXPECT_FALSE(S3DModelGLTFImporter::ReadAccessorVectors(m.buffers, m.bufferViews, vectors, m.accessors[1]));
  // The index now names no view at all, so the stride set above plays no part in this refusal.
  m.accessors[1].bufferView = 99;
  EXPECT_FALSE(S3DModelGLTFImporter::ReadAccessorVectors(m.buffers, m.bufferViews, vectors, m.accessors[1]));
}

TEST_F(GLTFAccessorTest, NumberPropertiesFallBackForOtherValues) {
  const tinygltf::Value &ext = importer().Parsed().extensions.at("RX_test");
  // The fallback 1 differs from the stored 3.0 and 2.5, so a found number cannot be mistaken for
  // it.
  EXPECT_EQ(S3DModelGLTFImporter::GetNumberProperty(ext, "radius", 1), 3.0);
  EXPECT_EQ(S3DModelGLTFImporter::GetNumberProperty(ext, "real", 1), 2.5);
  EXPECT_EQ(S3DModelGLTFImporter::GetNumberProperty(ext, "name", 1), 1.0);
  EXPECT_EQ(S3DModelGLTFImporter::GetNumberProperty(ext, "missing", 1), 1.0);
  EXPECT_EQ(S3DModelGLTFImporter::GetNumberProperty(tinygltf::Value(), "radius", 1), 1.0);
  // A value that is itself a number has no properties: the answer is the fallback 1, not 2.
  EXPECT_EQ(S3DModelGLTFImporter::GetNumberProperty(tinygltf::Value(2.0), "radius", 1), 1.0);
}

}  // namespace
