/*
 * Loads small scene documents through a RecordingComposer from files held in a MemoryFolder, then
 * checks which assets reached the composer's resource table and which messages were recorded. Both
 * tests take the same path: fill the folder, make it the current file source, load the scene text,
 * look the ids up in the table. A file that cannot be used leaves its id without an entry and adds
 * one message, while LoadStream still returns 0. The binary inputs come from the library's own
 * writers, so they follow the format without fixture files on disk.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "media/s_chunk_file.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_user_shader.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/s3d_material_library.h"
#include "scene3d/model/s3d_model_pose_library.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_smart_buffer.h"
#include "tests/scene3d/composer/composer_files_support.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::MemoryFolder;
using composer_test::RecordingComposer;

using composer_test::Utf8;
using MovenaGL::S3DModelPose;
using MovenaGL::S3DModelPoseLibrary;
using MovenaGL::S3DSceneComposer;

// The seek to 0 is needed because writing has moved the position. The string is sized by
// GetLength, so zero bytes inside the data are kept.
std::string BytesOf(SSystem::SSmartBuffer &buffer) {
  std::string bytes(buffer.GetLength(), '\0');
  buffer.Seek(0, SSystem::SeekBegin);
  buffer.Read(bytes.data(), bytes.size());
  return bytes;
}

// A pose library of one pose "P" in its binary form, from the library's own writer.
std::string BinaryPoseLibrary() {
  S3DModelPoseLibrary library;
  auto *pose = new S3DModelPose();
  pose->AddAnimationEntry(L"arm", S3DModelPose::AnimationEntry{});
  library.AddPoseAs(L"P", pose);
  SSystem::SSmartBuffer out;
  // EXPECT, because ASSERT returns without a value and does not compile in a function that returns
  // a string.
  EXPECT_EQ(library.WriteLibrary(&out), 0);
  return BytesOf(out);
}

// A chunk file of the id with no records.
std::string EmptyChunkFile(uint32_t id) {
  SSystem::SSmartBuffer out;
  SSystem::SChunkFile file;
  SSystem::SChunkFile::FileHeader header;
  SSystem::SChunkFile::MakeFileHeader(header, id, "chunks");
  EXPECT_EQ(file.Open(&out, false, 0x85, &header), 0);
  file.Close();
  return BytesOf(out);
}

TEST(ModelResources, PoseLibrariesAreTriedBinaryThenXmlAndReportWhatIsMissing) {
  RecordingComposer composer(nullptr);
  MemoryFolder folder;
  folder.files[L"binary.pose"] = BinaryPoseLibrary();
  // The right file id with nothing behind it: reading it as binary gives no library, and the XML
  // attempt then reports the missing tag, just as for the foreign id of other.pose.
  folder.files[L"damaged.pose"] = EmptyChunkFile(S3DModelPoseLibrary::kFileID);
  folder.files[L"other.pose"] = EmptyChunkFile(0x1234);
  // The first library element counts, even behind another root element: Q is found below and R,
  // from the second one, is not.
  folder.files[L"later.xml"] = "<notes/><library><pose id=\"Q\"/></library><library><pose id=\"R\"/></library>";
  // A bare material without the enclosing materials element is refused, while mats.xml shows that
  // a leading comment does no harm.
  folder.files[L"mat.xml"] = "<material id=\"m\"/>";
  folder.files[L"mats.xml"] = "<!-- library --><materials><material id=\"m\"/><material id=\"n\"/></materials>";
  folder.files[L"model.bin"] = "not a model";
  composer.SetCurrentFileSource(&folder);
  std::string scene =
      "<scene><assets><pose_lib id=\"bin\" src=\"binary.pose\"/><pose_lib id=\"damaged\" src=\"damaged.pose\"/>"
      "<pose_lib id=\"other\" src=\"other.pose\"/><pose_lib id=\"later\" src=\"later.xml\"/>"
      "<material_lib id=\"mat\" src=\"mat.xml\"/><material_lib id=\"mats\" src=\"mats.xml\"/><model id=\"model\" src=\"model.bin\"/>"
      "<model id=\"gone\" src=\"gone.bin\"/></assets></scene>";
  SSystem::SMemoryReferenceFile file(scene.data(), scene.size());
  ASSERT_EQ(composer.LoadStream(&file, nullptr), 0u);
  S3DSceneComposer::ResourceAssets &table = composer.GetResourceAssets();
  ASSERT_NE(table.GetPoseLibrary(L"bin"), nullptr);
  EXPECT_NE(table.GetPoseLibrary(L"bin")->GetPoseAs(L"P", true), nullptr);
  ASSERT_NE(table.GetPoseLibrary(L"later"), nullptr);
  EXPECT_NE(table.GetPoseLibrary(L"later")->GetPoseAs(L"Q", true), nullptr);
  EXPECT_EQ(table.GetPoseLibrary(L"later")->GetPoseAs(L"R", true), nullptr);
  EXPECT_EQ(table.GetPoseLibrary(L"other"), nullptr);
  EXPECT_EQ(table.GetPoseLibrary(L"damaged"), nullptr);
  EXPECT_EQ(table.GetMaterialLibrary(L"mat"), nullptr);
  ASSERT_NE(table.GetMaterialLibrary(L"mats"), nullptr);
  EXPECT_NE(table.GetMaterialLibrary(L"mats")->GetMaterialAs(L"n", true), nullptr);
  EXPECT_EQ(table.GetModel(L"model"), nullptr);
  // The whole list is compared, so the order is checked too: messages follow the order of the
  // elements in the scene, and the three good files add none. model.bin opens but does not load,
  // gone.bin does not exist, and each has its own text.
  EXPECT_EQ(composer.messages, (std::vector<std::string>{
                                   "damaged.pose : <library> タグが見つかりません",
                                   "other.pose : <library> タグが見つかりません",
                                   "mat.xml : <materials> タグが見つかりません",
                                   "model.bin : 読み込みに失敗しました",
                                   "gone.bin : 開けませんでした",
                               }));
  // Loaded pose libraries are shared through the scene's pose library.
  EXPECT_NE(table.poseLibrary.GetPoseAs(L"P"), nullptr);
}

// A material library or shader file is read within the bound of a scene document: one past
// it is not parsed (its tag counts as missing), one at the bound is read.
TEST(ModelResources, AssetDocumentsPastTheSceneBoundAreNotRead) {
  RecordingComposer composer(nullptr);
  MemoryFolder folder;
  // Trailing spaces leave the XML well formed, so size alone separates big.xml from fits.xml.
  auto padded = [](std::string text, uint64_t size) {
    text.resize(size, ' ');
    return text;
  };
  const uint64_t bound = S3DSceneComposer::kMaxSceneFileBytes;
  folder.files[L"big.xml"] = padded("<materials><material id=\"m\"/></materials>", bound + 1);
  folder.files[L"fits.xml"] = padded("<materials><material id=\"m\"/></materials>", bound);
  folder.files[L"big.shader"] = padded("<shader/>", bound + 1);
  composer.SetCurrentFileSource(&folder);
  std::string scene =
      "<scene><assets><material_lib id=\"big\" src=\"big.xml\"/><material_lib id=\"fits\" src=\"fits.xml\"/>"
      "<shader_def id=\"bigs\" src=\"big.shader\"/></assets></scene>";
  SSystem::SMemoryReferenceFile file(scene.data(), scene.size());
  ASSERT_EQ(composer.LoadStream(&file, nullptr), 0u);
  S3DSceneComposer::ResourceAssets &table = composer.GetResourceAssets();
  EXPECT_EQ(table.GetMaterialLibrary(L"big"), nullptr);
  EXPECT_NE(table.GetMaterialLibrary(L"fits"), nullptr);
  EXPECT_EQ(table.GetUserShader(L"bigs"), nullptr);
  EXPECT_EQ(composer.messages, (std::vector<std::string>{"big.xml : <materials> タグが見つかりません",
                                                         "big.shader : <shader> タグが見つかりません"}));
}

}  // namespace
