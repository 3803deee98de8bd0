/*
 * Checks which reader or writer S3DModelBuffer picks for a model and what it does to the model
 * around that call. A table of hooks hands out test readers and writers that mostly just append a
 * line to g_calls, and the cases compare that log with the choice they expect. The fixture
 * installs the table and a temporary directory tree that serves as the storage and local roots,
 * then undoes both. The log is shared by all cases, so it has to be empty before an action whose
 * calls are compared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scene3d/model/s3d_model_bone_space.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model/s3d_model_file_hooks.h"
#include "system/environment/s_environment.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/url_roots.h"
#include "system/platform/system_paths.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using MovenaGL::S3DModelBuffer;
namespace fs = std::filesystem;

// Which reader or writer was made, with what.
std::vector<std::wstring> g_calls;

// Logs the mesh count at the moment it is asked to read, which shows whether the model was cleared
// before the reader ran. It adds no meshes itself, so a count of 0 or 1 comes from the caller
// alone.
class RecordingLoader : public MovenaGL::S3DModelLoaderInterface {
 public:
  explicit RecordingLoader(std::wstring name) : name_(std::move(name)) {}
  int32_t ReadModel(S3DModelBuffer *model, SSystem::SFileInterface *) override {
    g_calls.push_back(L"read " + name_ + L" meshes " + std::to_wstring(model->meshRecords.size()));
    return 0;
  }

 private:
  std::wstring name_;
};

class RecordingSaver : public MovenaGL::S3DModelSaverInterface {
 public:
  explicit RecordingSaver(std::wstring name) : name_(std::move(name)) {}
  void SetTextureOutput(const wchar_t *mime, const wchar_t *extension, const uint64_t *third) override {
    g_calls.push_back(L"textures " + std::wstring(mime) + L" " + extension + (third == nullptr ? L" null" : L" set"));
  }
  int32_t WriteModel(SSystem::SFileInterface *, S3DModelBuffer *) override {
    g_calls.push_back(L"write " + name_);
    return 0;
  }

 private:
  std::wstring name_;
};

// Registers a bone under a name without naming the bone itself.
class BoneLoader : public MovenaGL::S3DModelLoaderInterface {
 public:
  int32_t ReadModel(S3DModelBuffer *model, SSystem::SFileInterface *) override {
    model->RegisterBoneName(L"arm", new MovenaGL::S3DModelBoneSpace());
    return 0;
  }
};

// A null from the first two hooks means that no special reader is known, and the model then falls
// back, as model/unknown does to the binary reader. These hooks compare with case, so any case
// folding seen in the tests happens in the model code.
const MovenaGL::S3DModelFileHooks kHooks = {
    [](const wchar_t *mime) -> MovenaGL::S3DModelLoaderInterface * {
      if (std::wstring(mime) == L"model/bones") return new BoneLoader();
      return std::wstring(mime) == L"model/known" ? new RecordingLoader(L"by type") : nullptr;
    },
    [](const wchar_t *extension) -> MovenaGL::S3DModelLoaderInterface * {
      return std::wstring(extension) == L"mdfx" ? new RecordingLoader(L"by extension") : nullptr;
    },
    []() -> MovenaGL::S3DModelLoaderInterface * { return new RecordingLoader(L"binary"); },
    []() -> MovenaGL::S3DModelLoaderInterface * { return new RecordingLoader(L"xml"); },
    [](const wchar_t *imageMime) -> MovenaGL::S3DModelSaverInterface * {
      return new RecordingSaver(L"binary " + std::wstring(imageMime));
    },
    []() -> MovenaGL::S3DModelSaverInterface * { return new RecordingSaver(L"xml"); },
};

class ModelFilesTest : public model_test::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    g_calls.clear();
    // Fetched before the test table goes in; afterwards this call would no longer give the hooks
    // that TearDown has to put back.
    installed_ = MovenaGL::S3DGetModelFileHooks();
    MovenaGL::S3DSetModelFileHooks(&kHooks);
    // The process id keeps test processes that run at the same time out of each other's tree,
    // which TearDown deletes whole.
    root_ = fs::temp_directory_path() / ("model_files_" + std::to_string(::getpid()));
    // The directory name holds a dot, so taking everything after the last dot of the path would
    // give the plain file model the extension "v1/model".
    fs::create_directories(root_ / "local" / "pack.v1");
    fs::create_directories(root_ / "storage");
    std::ofstream(root_ / "local" / "pack.v1" / "model") << "x";
    std::ofstream(root_ / "local" / "pack.v1" / "model.mdfx") << "x";
    SSystem::SystemPaths paths;
    paths.storage_root = (root_ / "storage").string();
    paths.local_root = (root_ / "local").string();
    ASSERT_TRUE(SSystem::ConfigureSystemPaths(paths));
    SSystem::RegisterURLRoots();
  }
  // The library's own readers go back in place for the cases that run after these.
  void TearDown() override {
    MovenaGL::S3DSetModelFileHooks(installed_);
    SSystem::CurrentEnvironment.store(nullptr);
    SSystem::ReleaseURLRoots();
    fs::remove_all(root_);
  }
  // A model holding one mesh, to see whether a read cleared it.
  static void AddMesh(S3DModelBuffer &model) {
    // Three vertices of four floats each, the fourth being 1, joined by one index triple into a
    // single triangle.
    const float positions[12] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
    const uint32_t indices[3] = {0, 1, 2};
    ASSERT_EQ(model.AddIndexedTriangleList(nullptr, 0, 1, 3, positions, nullptr, nullptr, nullptr, indices), 0);
  }

  fs::path root_;
  const MovenaGL::S3DModelFileHooks *installed_ = nullptr;
};

TEST_F(ModelFilesTest, ReadersAreChosenByTypeThenByTheXmlName) {
  SSystem::SMemoryReferenceFile file(nullptr, 0);
  struct Row {
    const wchar_t *mime;
    const wchar_t *expected;
  };
  const Row rows[] = {
      {L"APPLICATION/X-XMLMDF", L"read xml meshes 0"},
      {L"model/known", L"read by type meshes 0"},
      {L"model/unknown", L"read binary meshes 0"},
      {L"", L"read binary meshes 0"},
      {nullptr, L"read binary meshes 0"},
  };
  for (const Row &row : rows) {
    g_calls.clear();
    S3DModelBuffer model;
    // One mesh goes in before each read, so the expected count of 0 proves that ReadModel empties
    // the model before it calls the reader.
    AddMesh(model);
    EXPECT_EQ(model.ReadModel(&file, row.mime), 0);
    EXPECT_EQ(g_calls, std::vector<std::wstring>{row.expected}) << (row.mime ? row.mime : L"(null)");
  }
  MovenaGL::S3DSetModelFileHooks(nullptr);
  S3DModelBuffer model;
  EXPECT_NE(model.ReadModel(&file, nullptr), 0);  // no readers installed
}

TEST_F(ModelFilesTest, AReadNamesTheBonesAndSettlesTheSkeleton) {
  SSystem::SMemoryReferenceFile file(nullptr, 0);
  // After the read every bone carries the name the index holds it under.
  S3DModelBuffer boned;
  ASSERT_EQ(boned.ReadModel(&file, L"model/bones"), 0);
  ASSERT_EQ(boned.boneIndex.GetCount(), 1u);
  // BoneLoader passes the name only to RegisterBoneName, so a boneName of "arm" was filled in by
  // the model code.
  EXPECT_EQ(boned.boneIndex.GetAt(0)->object->boneName.Compare(L"arm"), 0);

  // The skeleton is bound to the model and settles in its own frame, or in the frame of the
  // bone of another model that holds it.
  S3DModelBuffer held;
  const double one[3] = {1, 0, 0}, five[3] = {5, 0, 0};
  // Set before the read and still seen after it as parentPosition 1: clearing the model leaves the
  // position of the skeleton root alone.
  held.skeletonRoot.SetPosition(one);
  ASSERT_EQ(held.ReadModel(&file, nullptr), 0);
  EXPECT_EQ(held.skeletonRoot.modelBuffer, &held);
  EXPECT_EQ(held.skeletonRoot.physicsState.parentPosition[0], 1);
  MovenaGL::S3DModelBoneSpace holder;
  holder.SetPosition(five);
  holder.AddChildSpace(&held.skeletonRoot);
  ASSERT_EQ(held.ReadModel(&file, nullptr), 0);
  // The result is 5, the position of the holder by itself, and not 6, the sum of both positions.
  EXPECT_EQ(held.skeletonRoot.physicsState.parentPosition[0], 5);
  // The root is a member of held and not a separate heap object. It is taken out here because
  // holder, declared later, is destroyed first.
  holder.DetachChildSpace(&held.skeletonRoot);
}

TEST_F(ModelFilesTest, PathsPickTheReaderByTheFileNamesExtension) {
  EXPECT_EQ(S3DModelBuffer::ModelFileExtension(L"local://pack.v1/model"), L"");
  EXPECT_EQ(S3DModelBuffer::ModelFileExtension(L"a\\b.c\\m.MDFX"), L"MDFX");

  S3DModelBuffer model;
  AddMesh(model);
  ASSERT_EQ(model.LoadModel(L"local://pack.v1/model.mdfx", nullptr), 0);
  EXPECT_EQ(g_calls, std::vector<std::wstring>{L"read by extension meshes 1"});  // not cleared first
  g_calls.clear();
  // Without an extension the load ends at the binary reader, and the mesh that survived the
  // previous load is now cleared.
  ASSERT_EQ(model.LoadModel(L"local://pack.v1/model", nullptr), 0);
  EXPECT_EQ(g_calls, std::vector<std::wstring>{L"read binary meshes 0"});
  g_calls.clear();
  EXPECT_EQ(model.LoadModel(L"local://pack.v1/missing.mdfx", nullptr), 1);
  EXPECT_TRUE(g_calls.empty());
  // The dots lead from local back to root_, through storage and back, then one level above root_,
  // so the path ends outside both roots although it starts inside one.
  EXPECT_EQ(model.LoadModel((root_ / "local" / ".." / "storage" / ".." / ".." / "x.mdfx").wstring().c_str(), nullptr), 1);
}

TEST_F(ModelFilesTest, WritersTakeTheImageTypeAndTextureExtension) {
  SSystem::SMemoryReferenceFile file(nullptr, 0);
  S3DModelBuffer model;
  struct Row {
    const wchar_t *mime, *imageMime;
    std::vector<std::wstring> expected;
  };
  // For XML the image type is passed on as given, with .jpg for JPEG in any case, .png for PNG and
  // .olb for image/gif. Without an image type SetTextureOutput is not called at all. The binary
  // writer gets the image type when it is made, image/x-olb if none was given.
  const Row rows[] = {
      {L"application/x-xmlmdf", L"IMAGE/JPEG", {L"textures IMAGE/JPEG .jpg null", L"write xml"}},
      {L"application/x-xmlmdf", L"image/png", {L"textures image/png .png null", L"write xml"}},
      {L"application/x-xmlmdf", L"image/gif", {L"textures image/gif .olb null", L"write xml"}},
      {L"application/x-xmlmdf", nullptr, {L"write xml"}},
      {nullptr, nullptr, {L"write binary image/x-olb"}},
      {L"model/other", L"image/png", {L"write binary image/png"}},
  };
  for (const Row &row : rows) {
    g_calls.clear();
    EXPECT_EQ(model.WriteModel(&file, row.mime, row.imageMime), 0);
    EXPECT_EQ(g_calls, row.expected);
  }
}

TEST_F(ModelFilesTest, SavesOutsideTheRootsAreRefusedWhateverTheEnvironmentAccepts) {
  fs::create_directories(root_ / "outside");
  const std::wstring outside = (root_ / "outside" / "saved.mdfx").wstring();
  for (const wchar_t *accept : {L"false", L"true"}) {
    SSystem::SEnvironment environment;
    SSystem::SXMLDocument configuration;
    SSystem::SXMLDocument *save = configuration.AddElement(L"script")->AddElement(L"save_dir");
    // A save folder under no root: the environment opens nothing.
    save->SetAttrString(L"path", (root_ / "outside" / "save").wstring().c_str());
    save->SetAttrString(L"accept_other_dir", accept);
    environment.ReadConfiguration(configuration);
    SSystem::CurrentEnvironment.store(&environment);
    S3DModelBuffer model;
    // EXPECT rather than ASSERT, so that a failure does not leave the function while
    // CurrentEnvironment still points at the local environment.
    EXPECT_EQ(model.SaveModel(outside.c_str(), nullptr, nullptr), 1) << std::wstring(accept);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(fs::exists(root_ / "outside" / "saved.mdfx"));
    EXPECT_FALSE(fs::exists(root_ / "outside" / "save"));
    // The environment dies at the end of this pass, so the global pointer to it has to be cleared
    // first.
    SSystem::CurrentEnvironment.store(nullptr);
  }
  // Inside a root the same save goes to the binary writer.
  S3DModelBuffer model;
  EXPECT_EQ(model.SaveModel(L"local://saved.mdfx", nullptr, nullptr), 0);
  EXPECT_EQ(g_calls, std::vector<std::wstring>{L"write binary image/x-olb"});
}

}  // namespace
