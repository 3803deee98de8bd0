// A Resource's "SaveImage" that fails keeps the file it replaces byte for byte and leaves
// nothing beside it: into the save folder (the atomic-save service) and, without a context,
// through the file routes; after a good save, a save with no image, with a type no encoder
// takes and with a disc that fills half-way through the write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bindings/lindrel/objects/resources/bvs_resource.h"
#include "bindings/lindrel/objects/resources/image_export.h"
#include "common/movenagl/image/mgl_image.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "system/file/file_confinement.h"
#include "system/thread/system_locks.h"
#include "tests/lindrel/runtime/support/file_test_context.h"
#include "tests/lindrel/runtime/support/save_folder.h"
#include "tests/support/failed_saves.h"

namespace {

using runtime_test::ReadWholeFile;
using runtime_test::SaveFolder;

// A Resource holding a 6 x 4 picture, or none.
class PictureResource : public BVSResource {
 public:
  PictureResource() {
    MovenaGL::MGLImageBufferInfo info{};
    info.format = ResourceExport::kExportFormat;
    info.depth = 32;
    info.width = 6;
    info.height = 4;
    picture_.CreateBuffer(&info, 0, 1, 0);
  }
  MovenaGL::MGLImageObject *GetImage() override { return held ? &picture_ : nullptr; }
  bool held = true;

 private:
  MovenaGL::MGLImage picture_;
};

struct Failure {
  const char *name;
  bool held;
  const wchar_t *mime;
  size_t writeBudget;  // bytes the disc takes; 0 for no limit
};

const Failure kFailures[] = {
    {"no image", false, L"image/bmp", 0},
    {"a type no encoder takes", true, L"image/gif", 0},
    {"a write cut half-way", true, L"image/bmp", 40},
};

void ExpectFailedSavesKeepTheFile(const SaveFolder &folder, const wchar_t *path, BVSContextServices *context) {
  for (const Failure &failure : kFailures) {
    PictureResource resource;
    ASSERT_EQ(resource.SaveImage(path, L"image/bmp", -1, context), nullptr) << failure.name;
    const std::string before = ReadWholeFile(folder / "slot.bmp");
    ASSERT_FALSE(before.empty()) << failure.name;
    resource.held = failure.held;
    const char *result = ruxal_test::RunWithWriteBudget(
        failure.writeBudget, [&] { return resource.SaveImage(path, failure.mime, -1, context); });
    EXPECT_NE(result, nullptr) << failure.name;
    EXPECT_EQ(ReadWholeFile(folder / "slot.bmp"), before) << failure.name;
    EXPECT_EQ(ruxal_test::FolderNames(folder.Path()), std::vector<std::string>{"slot.bmp"}) << failure.name;
    std::filesystem::remove(folder / "slot.bmp");
  }
}

TEST(ResourceImageSave, AFailedSaveIntoTheSaveFolderKeepsThePreviousFile) {
  MovenaGL::MGLImage::RegisterStandardEncoders();
  MovenaGL::MGLImage::RegisterStandardDecoders();
  ContextDouble records;
  SaveFolder folder;
  FileTestContext context(records, folder.Path());
  ExpectFailedSavesKeepTheFile(folder, L"slot.bmp", &context);
  MovenaGL::MGLImage::ReleaseStandardDecoders();
  MovenaGL::MGLImage::ReleaseStandardEncoders();
}

// The system locks for a test that runs without a system start: made when missing and
// destroyed with the test, so that a later start in the same process finds none to replace.
class SystemLocksForTheTest {
 public:
  SystemLocksForTheTest() : own_(SSystem::SystemLock == nullptr) {
    if (own_) SSystem::CreateSystemLocks();
  }
  SystemLocksForTheTest(const SystemLocksForTheTest &) = delete;
  SystemLocksForTheTest &operator=(const SystemLocksForTheTest &) = delete;
  ~SystemLocksForTheTest() {
    if (own_) SSystem::DestroySystemLocks();
  }

 private:
  const bool own_;
};

TEST(ResourceImageSave, AFailedSaveWithoutAContextKeepsThePreviousFile) {
  // The export holds the system lock, which a context's start makes.
  SystemLocksForTheTest locks;
  MovenaGL::MGLImage::RegisterStandardEncoders();
  MovenaGL::MGLImage::RegisterStandardDecoders();
  SaveFolder folder;
  SSystem::SetConfinementRoots({}, {SSystem::ResolveNativePath(folder.Path())});
  const std::string path = folder / "slot.bmp";
  const std::wstring wide(path.begin(), path.end());
  ExpectFailedSavesKeepTheFile(folder, wide.c_str(), nullptr);
  SSystem::ClearConfinementRoots();
  MovenaGL::MGLImage::ReleaseStandardDecoders();
  MovenaGL::MGLImage::ReleaseStandardEncoders();
}

}  // namespace
