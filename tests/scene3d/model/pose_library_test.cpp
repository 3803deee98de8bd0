#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "media/s_chunk_file.h"
#include "scene3d/model/s3d_model_pose_library.h"
#include "system/file/file_confinement.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/model/byte_file.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using MovenaGL::S3DModelPose;
using MovenaGL::S3DModelPoseLibrary;

class PoseLibraryTest : public model_test::ModelTest {};

// A pose told apart by its duration.
S3DModelPose *Tagged(uint32_t tag) {
  auto *pose = new S3DModelPose;
  pose->metaInfo.duration = tag;
  return pose;
}

uint32_t TagOf(const S3DModelPose *pose) { return pose != nullptr ? pose->metaInfo.duration : 0; }

TEST_F(PoseLibraryTest, SearchesTheOwnTableTheParentThenNamedReferences) {
  S3DModelPoseLibrary own, parent, lib, other;
  lib.name.AssignWide(L"lib");
  other.name.AssignWide(L"other");
  own.SetParentLibrary(&parent);
  EXPECT_EQ(own.AddReferenceLibrary(&other), 0);
  EXPECT_EQ(own.AddReferenceLibrary(&lib), 1);
  EXPECT_EQ(own.AddReferenceLibrary(&other), 0);  // linked once
  own.AddPoseAs(L"mine", Tagged(1));
  parent.AddPoseAs(L"shared", Tagged(2));
  other.AddPoseAs(L"shared", Tagged(3));
  other.AddPoseAs(L"walk", Tagged(4));
  lib.AddPoseAs(L"walk", Tagged(5));
  lib.AddPoseAs(L"run", Tagged(6));

  struct Row {
    const wchar_t *id;
    bool localOnly;
    uint32_t tag;  // 0: none
  };
  for (const Row &row : {Row{L"mine", false, 1}, Row{L"shared", false, 2}, Row{L"shared", true, 0},
                         Row{L"walk", false, 4}, Row{L"#walk", false, 4}, Row{L"lib#walk", false, 5},
                         Row{L"lib#run", false, 6}, Row{L"other#run", false, 0}, Row{L"none#walk", false, 0},
                         Row{L"missing", false, 0}, Row{nullptr, false, 0}}) {
    const std::wstring id = row.id != nullptr ? row.id : L"(null)";
    EXPECT_EQ(TagOf(own.GetPoseAs(row.id, row.localOnly)), row.tag) << std::string(id.begin(), id.end());
  }
  const S3DModelPose *run = lib.GetPoseAs(L"run");
  EXPECT_EQ(std::wstring(own.GetPoseIdentityOf(run)), L"run");
  EXPECT_EQ(own.GetPoseIdentityOf(run, true), nullptr);

  // Libraries linked both ways: a miss ends.
  lib.AddReferenceLibrary(&own);
  lib.SetParentLibrary(&own);
  parent.AddReferenceLibrary(&lib);
  EXPECT_EQ(own.GetPoseAs(L"nowhere"), nullptr);
  EXPECT_EQ(own.GetPoseAs(L"lib#nowhere"), nullptr);
  EXPECT_EQ(own.GetPoseIdentityOf(nullptr), nullptr);
  own.ResetPoseBindings(true);

  lib.SetParentLibrary(nullptr);
  lib.DetachAllReferenceLibraries();
  parent.DetachAllReferenceLibraries();
  own.DetachReferenceLibraryOf(&lib);
  EXPECT_EQ(own.GetReferenceLibraryCount(), 1u);
  EXPECT_EQ(own.GetPoseAs(L"lib#walk"), nullptr);
}

TEST_F(PoseLibraryTest, EqualIdsStandSideBySideAndRangesAreClamped) {
  S3DModelPoseLibrary library;
  EXPECT_EQ(library.AddPoseAs(L"b", Tagged(1)), 0u);
  EXPECT_EQ(library.AddPoseAs(L"a", Tagged(2)), 0u);
  EXPECT_EQ(library.AddPoseAs(L"b", Tagged(3)), 1u);  // in front of the first b
  EXPECT_EQ(library.AddPoseAs(L"b", Tagged(4)), 1u);
  EXPECT_EQ(TagOf(library.GetEntryAt(2)->pose), 3u);
  EXPECT_EQ(TagOf(library.GetEntryAt(3)->pose), 1u);
  S3DModelPoseLibrary copy(library);
  EXPECT_EQ(copy.GetPoseCount(), 4u);
  EXPECT_NE(copy.GetEntryAt(0)->pose, library.GetEntryAt(0)->pose);
  library.RemovePoseRange(2, 100);
  EXPECT_EQ(library.GetPoseCount(), 2u);
  library.RemovePoseRange(5, 1);
  EXPECT_EQ(library.GetPoseCount(), 2u);
  EXPECT_EQ(TagOf(copy.GetEntryAt(3)->pose), 1u);
}

// A pose id with a character above U+FFFF is found again by that id, and a second pose under it
// stands in front of the first as under any other id.
TEST_F(PoseLibraryTest, IdsBeyondTheBasicPlaneAreFoundAgain) {
  S3DModelPoseLibrary library;
  const wchar_t id[] = {L'w', static_cast<wchar_t>(0x1F600), 0};
  library.AddPoseAs(L"z", Tagged(1));
  library.AddPoseAs(id, Tagged(2));
  EXPECT_EQ(TagOf(library.GetPoseAs(id)), 2u);
  EXPECT_EQ(library.AddPoseAs(id, Tagged(3)), 0u);
  EXPECT_EQ(library.GetPoseCount(), 3u);
}

// Among three equal ids the halving search meets the middle one, not the first: lookups and
// removals must act on that entry, as every table written so far was read.
TEST_F(PoseLibraryTest, EqualIdsAreFoundWhereTheHalvingSearchMeetsThem) {
  S3DModelPoseLibrary library;
  for (uint32_t tag : {1u, 2u, 3u}) EXPECT_EQ(library.AddPoseAs(L"b", Tagged(tag)), 0u);
  EXPECT_EQ(TagOf(library.GetPoseAs(L"b", true)), 2u);
  {
    // A fourth equal id still goes in front of all three, where the halving search would meet
    // the middle one.
    S3DModelPoseLibrary more;
    for (uint32_t tag : {1u, 2u, 3u, 4u}) EXPECT_EQ(more.AddPoseAs(L"b", Tagged(tag)), 0u);
    more.AddPoseAs(L"a", Tagged(9));
    for (uint32_t tag : {5u, 6u}) EXPECT_EQ(more.AddPoseAs(L"b", Tagged(tag)), 1u);
    const uint32_t order[] = {9, 6, 5, 4, 3, 2, 1};
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(TagOf(more.GetEntryAt(i)->pose), order[i]) << i;
  }
  EXPECT_TRUE(library.RemovePoseAs(L"b"));
  ASSERT_EQ(library.GetPoseCount(), 2u);
  EXPECT_EQ(TagOf(library.GetEntryAt(0)->pose), 3u);
  EXPECT_EQ(TagOf(library.GetEntryAt(1)->pose), 1u);

  // An entry met without a pose does not end the lookup: the parent is still asked.
  S3DModelPoseLibrary parent, child;
  parent.AddPoseAs(L"x", Tagged(7));
  child.AddPoseAs(L"x", nullptr);
  child.SetParentLibrary(&parent);
  EXPECT_EQ(TagOf(child.GetPoseAs(L"x", false)), 7u);
  EXPECT_EQ(child.GetPoseAs(L"x", true), nullptr);
}

Bytes Header(uint32_t id) {
  SSystem::SChunkFile::FileHeader header;
  SSystem::SChunkFile::MakeFileHeader(header, id, "RuxalTez4 pose library file");
  const auto *p = reinterpret_cast<const uint8_t *>(&header);
  return Bytes(p, p + sizeof header);
}

int32_t ReadLibrary(S3DModelPoseLibrary &library, Bytes &bytes) {
  model_test::ByteFile stream(bytes);
  SSystem::SChunkFile file;
  if (file.Open(&stream, false, 0x12, nullptr) != 0) return -1;
  return library.ReadLibrary(file);
}

TEST_F(PoseLibraryTest, BinaryLibrariesKeepIdsAndPosesInOrder) {
  S3DModelPoseLibrary library;
  library.AddPoseAs(L"walk", Tagged(10));
  auto *run = Tagged(20);
  S3DModelPose::AnimationEntry joint;
  joint.offset[0] = 4;
  run->AddAnimationEntry(L"hip", joint);
  library.AddPoseAs(L"run", run);
  Bytes bytes;
  model_test::ByteFile stream(bytes);
  ASSERT_EQ(library.WriteLibrary(&stream), 0);
  ASSERT_GE(bytes.size(), 64u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 64), Header(0x3001400));
  // The ids in table order, each with its zero unit.
  const char16_t ids[] = u"run\0walk";
  Bytes expected(reinterpret_cast<const uint8_t *>(ids), reinterpret_cast<const uint8_t *>(ids) + sizeof ids);
  EXPECT_EQ(std::string(bytes.begin() + 64, bytes.begin() + 72), "strings ");
  EXPECT_EQ(Bytes(bytes.begin() + 80, bytes.begin() + 80 + expected.size()), expected);

  S3DModelPoseLibrary read;
  read.AddPoseAs(L"old", Tagged(1));
  ASSERT_EQ(ReadLibrary(read, bytes), 0);
  ASSERT_EQ(read.GetPoseCount(), 2u);
  EXPECT_EQ(TagOf(read.GetPoseAs(L"walk")), 10u);
  EXPECT_EQ(read.GetPoseAs(L"run")->FindAnimationEntry(L"hip")->offset[0], 4.0);

  // One id for two pose records: the second pose is dropped.
  S3DModelPoseLibrary one;
  one.AddPoseAs(L"only", Tagged(7));
  Bytes single;
  model_test::ByteFile singleStream(single);
  ASSERT_EQ(one.WriteLibrary(&singleStream), 0);
  const Bytes tail(single.begin() + 64 + 16 + 10, single.end());  // the pose record
  single.insert(single.end(), tail.begin(), tail.end());
  S3DModelPoseLibrary surplus;
  ASSERT_EQ(ReadLibrary(surplus, single), 0);
  EXPECT_EQ(surplus.GetPoseCount(), 1u);

  // No "strings " record: refused, the table as it was.
  Bytes bare = Header(0x3001400);
  bare.insert(bare.end(), tail.begin(), tail.end());
  EXPECT_EQ(ReadLibrary(read, bare), 1);
  EXPECT_EQ(read.GetPoseCount(), 2u);
}

TEST_F(PoseLibraryTest, ACutLibraryFileIsRefusedAndTheTableKept) {
  S3DModelPoseLibrary library;
  library.AddPoseAs(L"walk", Tagged(10));
  library.AddPoseAs(L"run", Tagged(20));
  Bytes whole;
  model_test::ByteFile stream(whole);
  ASSERT_EQ(library.WriteLibrary(&stream), 0);
  // Inside the ids, half way, inside the last record, inside a record header.
  const size_t firstPose = 64 + 16 + sizeof(u"run\0walk");
  const size_t cuts[] = {64 + 20, whole.size() / 2, whole.size() - 1, firstPose + 7};
  for (const size_t cut : cuts) {
    Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    S3DModelPoseLibrary read;
    read.AddPoseAs(L"old", Tagged(1));
    EXPECT_EQ(ReadLibrary(read, bytes), 1) << cut << " of " << whole.size();
    EXPECT_EQ(TagOf(read.GetPoseAs(L"old")), 1u) << cut;
    EXPECT_EQ(read.GetPoseCount(), 1u) << cut;
  }
}

TEST_F(PoseLibraryTest, XmlLibrariesHoldOnePoseElementPerId) {
  S3DModelPoseLibrary library;
  library.AddPoseAs(L"walk", Tagged(10));
  library.AddPoseAs(L"run", Tagged(20));
  SSystem::SXMLDocument element;
  element.type = SSystem::SXMLDocument::xmlTag;
  element.SetTag(L"library");
  library.SaveLibraryXML(element);
  ASSERT_EQ(element.GetChildCount(), 2u);
  EXPECT_EQ(element.GetChildAt(0)->GetAttrString(L"id").Compare(L"run"), 0);
  element.AddElement(L"pose");  // without an id: skipped
  element.AddElement(L"other")->SetAttrString(L"id", L"x");
  S3DModelPoseLibrary read;
  read.AddPoseAs(L"old", Tagged(1));
  read.ReadLibraryXML(element);
  ASSERT_EQ(read.GetPoseCount(), 2u);
  EXPECT_EQ(TagOf(read.GetPoseAs(L"walk")), 10u);
  EXPECT_EQ(read.GetPoseAs(L"old"), nullptr);
}

// A library file without a declaration is read as UTF-8, as every XML reader of the engine reads it.
TEST_F(PoseLibraryTest, AnXmlFileWithoutADeclarationIsReadAsUtf8) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("pose_library_utf8_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  std::ofstream(root / "plain.xml") << "<library><pose id=\"\u6B69\u304F\"/></library>";
  SSystem::SetConfinementRoots({}, {SSystem::ResolveNativePath(root.string())});
  S3DModelPoseLibrary library;
  const std::wstring path = (root / "plain.xml").wstring();
  EXPECT_EQ(library.LoadLibraryXML(path.c_str()), 0);
  EXPECT_NE(library.GetPoseAs(L"\u6B69\u304F"), nullptr);
  SSystem::ClearConfinementRoots();
  std::filesystem::remove_all(root);
}

}  // namespace

namespace {

// Twenty poses of one joint each claiming a million matrix keys (3 KB of file): the keys come
// out of one budget for the whole library, so the poses past it keep no track, instead of each
// pose taking up to the budget anew (1.4 GB for the twenty).
TEST(PoseLibraryBudget, PosesOfOneLibraryShareOneKeyBudget) {
  SSystem::SXMLDocument element;
  element.type = SSystem::SXMLDocument::xmlTag;
  element.SetTag(L"library");
  constexpr int kPoses = 20;
  constexpr uint64_t kKeys = 1048576;
  for (int i = 0; i < kPoses; ++i) {
    SSystem::SXMLDocument *pose = element.AddElement(L"pose");
    pose->SetAttrString(L"id", (L"p" + std::to_wstring(i)).c_str());
    SSystem::SXMLDocument *joint = pose->AddElement(L"joint");
    joint->SetAttrString(L"id", L"arm");
    SSystem::SXMLDocument *track = joint->AddElement(L"matrix44_animation");
    track->SetAttrString(L"frame_count", std::to_wstring(kKeys).c_str());
    track->AddTextElement(L"1");
  }
  S3DModelPoseLibrary library;
  library.ReadLibraryXML(element);
  ASSERT_EQ(library.GetPoseCount(), static_cast<uint32_t>(kPoses));
  uint64_t kept = 0, full = 0;
  for (int i = 0; i < kPoses; ++i) {
    S3DModelPose *pose = library.GetPoseAs((L"p" + std::to_wstring(i)).c_str());
    ASSERT_NE(pose, nullptr) << i;
    S3DModelPose::AnimationEntry *arm = pose->FindAnimationEntry(L"arm");
    ASSERT_NE(arm, nullptr) << i;
    const uint64_t keys = arm->matrixTrack.size();
    EXPECT_TRUE(keys == 0 || keys == kKeys) << "pose " << i << " keeps " << keys << " keys";
    kept += keys * sizeof(arm->matrixTrack[0]);
    full += keys == kKeys ? 1 : 0;
  }
  EXPECT_GE(full, 1u) << "a track within the budget is kept";
  EXPECT_LE(kept, S3DModelPose::kMaxXMLKeyBytes) << "the library keeps " << kept << " bytes of keys";
}

}  // namespace
