/*
 * Checks S3DModelPose in memory, without any file: how its named tables order and find entries,
 * what a copy takes over, and what clearing leaves behind. The tables sort by the UTF-16 units of
 * the names and allow equal names, and these rules carry most of the expected indices.
 * SStringArray is tested along with them, as it gives each distinct text one index. Entries are
 * told apart by a number in zRotationAngle, since names may repeat.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene3d/model/pose/s3d_model_pose.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using MovenaGL::S3DModelPose;

class PoseTest : public model_test::ModelTest {};

std::vector<std::u16string> NamesOf(const S3DModelPose::EntryTable<S3DModelPose::AnimationEntry> &table) {
  std::vector<std::u16string> names;
  for (uint32_t i = 0; i < table.GetCount(); ++i) {
    const SSystem::SString &name = table.GetAt(i)->name;
    // The length is passed along with the text, so a name is taken whole and not just up to a
    // first zero. An entry without text becomes the empty string.
    names.emplace_back(name.GetText() != nullptr ? name.GetText() : u"", name.GetLength());
  }
  return names;
}

// The number has no meaning as an angle here; it only shows which of several entries was found.
S3DModelPose::AnimationEntry Tagged(double tag) {
  S3DModelPose::AnimationEntry entry;
  entry.zRotationAngle = tag;
  return entry;
}

// Each Add returns the index where the entry landed. The order of the calls matters, because every
// expected index depends on the entries already present.
TEST_F(PoseTest, EntriesStaySortedAndEqualNamesGoInFront) {
  S3DModelPose pose;
  EXPECT_EQ(pose.FindAnimationEntry(L"a"), nullptr);
  EXPECT_EQ(pose.FindMorphingEntry(nullptr), nullptr);
  EXPECT_EQ(pose.AddAnimationEntry(L"b", Tagged(1)), 0u);
  EXPECT_EQ(pose.AddAnimationEntry(L"a", Tagged(2)), 0u);
  EXPECT_EQ(pose.AddAnimationEntry(L"c", Tagged(3)), 2u);
  EXPECT_EQ(pose.AddAnimationEntry(L"a", Tagged(4)), 0u);  // in front of the first a, both kept
  EXPECT_EQ(pose.animationTable.GetAt(0)->value.zRotationAngle, 4.0);
  EXPECT_EQ(pose.animationTable.GetAt(1)->value.zRotationAngle, 2.0);
  // The table holds a, a, b, c at this point; "ab" sorts behind both a's and before b, which gives
  // index 2.
  EXPECT_EQ(pose.AddAnimationEntry(L"ab", Tagged(5)), 2u);
  EXPECT_EQ(pose.AddAnimationEntry(nullptr, Tagged(6)), 0u);  // the empty name first
  EXPECT_EQ(NamesOf(pose.animationTable), (std::vector<std::u16string>{u"", u"a", u"a", u"ab", u"b", u"c"}));

  struct Row {
    const wchar_t *name;
    double tag;  // 0: absent
  };
  // A null name finds the same entry as the empty one. "abc" must not match its prefix "ab", and
  // "B" must not match "b", as case counts.
  for (const Row &row : {Row{L"b", 1}, Row{L"c", 3}, Row{L"ab", 5}, Row{L"", 6}, Row{nullptr, 6}, Row{L"abc", 0},
                         Row{L"d", 0}, Row{L"B", 0}}) {
    S3DModelPose::AnimationEntry *found = pose.FindAnimationEntry(row.name);
    const std::wstring label = row.name != nullptr ? row.name : L"(null)";
    if (row.tag == 0) {
      EXPECT_EQ(found, nullptr) << std::string(label.begin(), label.end());
    } else {
      ASSERT_NE(found, nullptr) << std::string(label.begin(), label.end());
      EXPECT_EQ(found->zRotationAngle, row.tag);
    }
  }
  // Two entries are named "a", so this asks only that one of them is found, not which.
  ASSERT_NE(pose.FindAnimationEntry(L"a"), nullptr);

  // The other tables follow the same rule.
  S3DModelPose::MeshSelectorEntry hidden;
  hidden.visible = false;
  EXPECT_EQ(pose.AddMeshSelectorEntry(L"m", S3DModelPose::MeshSelectorEntry{}), 0u);
  // The second "m" goes in front of the first, and the lookup below must meet this hidden one.
  EXPECT_EQ(pose.AddMeshSelectorEntry(L"m", hidden), 0u);
  EXPECT_FALSE(pose.FindMeshSelectorEntry(L"m")->visible);
  EXPECT_EQ(pose.AddMorphingEntry(L"smile", S3DModelPose::MorphingEntry{}), 0u);
  EXPECT_NE(pose.FindMorphingEntry(L"smile"), nullptr);
  EXPECT_EQ(pose.AddMaterialSelectorEntry(L"z", S3DModelPose::MaterialSelectorEntry{}), 0u);
  EXPECT_EQ(pose.AddMaterialSelectorEntry(L"y", S3DModelPose::MaterialSelectorEntry{}), 0u);
}

TEST_F(PoseTest, CopiesShareNothingAndClearingEmptiesEverything) {
  S3DModelPose source;
  source.metaInfo = {7, 1000, 30 << 16};
  S3DModelPose::AnimationEntry joint;
  joint.rotationTrack = {{1, 0, 0, 0}, {0, 1, 0, 0}};
  source.AddAnimationEntry(L"arm", joint);
  S3DModelPose::MorphingEntry morph;
  morph.targetMeshes.emplace_back(L"happy");
  morph.weights = {0.5f};
  source.AddMorphingEntry(L"face", morph);
  S3DModelPose::MaterialSelectorEntry materials;
  materials.materialIds.emplace_back(L"red");
  materials.sequence = {0, 0};
  source.AddMaterialSelectorEntry(L"body", materials);
  // The address serves as a marker that is compared and handed on; nothing may be read through it
  // as a model.
  source.boundModel = reinterpret_cast<MovenaGL::S3DModelBuffer *>(&source);  // any non-null model

  S3DModelPose copy(source);
  // The binding to a model belongs to one pose and is not copied, while the meta data and all
  // entries are.
  EXPECT_EQ(copy.boundModel, nullptr);
  EXPECT_EQ(copy.metaInfo.duration, 1000u);
  EXPECT_EQ(copy.metaInfo.reserved, 7u);
  ASSERT_NE(copy.FindAnimationEntry(L"arm"), nullptr);
  // Changing a key and a mesh name inside the copy shows that the nested lists were duplicated
  // too: the source must keep 1 and "happy".
  copy.FindAnimationEntry(L"arm")->rotationTrack[1][1] = 9;
  copy.FindMorphingEntry(L"face")->targetMeshes[0].AssignWide(L"sad");
  EXPECT_EQ(source.FindAnimationEntry(L"arm")->rotationTrack[1][1], 1.0);
  EXPECT_EQ(source.FindMorphingEntry(L"face")->targetMeshes[0].Compare(L"happy"), 0);

  S3DModelPose assigned;
  // The target starts with two joints and a binding of its own. Assign must drop all of these and
  // not merge them, leaving the single "arm" with the changed key 9.
  assigned.AddAnimationEntry(L"x", joint);
  assigned.AddAnimationEntry(L"y", joint);
  assigned.boundModel = source.boundModel;
  assigned.Assign(copy);
  EXPECT_EQ(assigned.boundModel, nullptr);
  EXPECT_EQ(assigned.animationTable.GetCount(), 1u);
  EXPECT_EQ(assigned.FindAnimationEntry(L"x"), nullptr);
  EXPECT_EQ(assigned.FindAnimationEntry(L"arm")->rotationTrack[1][1], 9.0);
  EXPECT_EQ(assigned.materialSelectorTable.GetCount(), 1u);

  source.Clear();
  EXPECT_EQ(source.metaInfo.reserved, 0u);
  EXPECT_EQ(source.metaInfo.duration, 0u);
  EXPECT_EQ(source.metaInfo.frameRate, 0u);
  EXPECT_EQ(source.boundModel, nullptr);
  EXPECT_EQ(source.animationTable.GetCount() + source.morphingTable.GetCount() +
                source.meshSelectorTable.GetCount() + source.materialSelectorTable.GetCount(),
            0u);
  // The copy outlives the clearing of its source, so no entry was shared between them.
  EXPECT_EQ(copy.animationTable.GetCount(), 1u);
}

TEST_F(PoseTest, StringTablesFindOrAddNamesAsUtf16) {
  SSystem::SStringArray names;
  EXPECT_EQ(names.FindOrAdd(L"hip"), 0);
  EXPECT_EQ(names.FindOrAdd(L"hi"), 1);  // a prefix is another name
  EXPECT_EQ(names.FindOrAdd(L"hip"), 0);
  // Null and the empty text count as the same name, so the next call returns 2 again and adds
  // nothing.
  EXPECT_EQ(names.FindOrAdd(nullptr), 2);
  EXPECT_EQ(names.FindOrAdd(L""), 2);
  // The cast keeps the character whole only where wchar_t has 32 bits. As UTF-16 it becomes two
  // units: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00. With
  // the "f" the length is 3.
  const wchar_t face[] = {L'f', static_cast<wchar_t>(0x1F600), 0};
  EXPECT_EQ(names.FindOrAdd(face), 3);
  ASSERT_EQ(names[3]->GetLength(), 3u);
  EXPECT_EQ(names[3]->GetText()[1], char16_t(0xD83D));
  EXPECT_EQ(names[3]->GetText()[2], char16_t(0xDE00));
  EXPECT_EQ(names.FindOrAdd(face), 3);  // found again, not added once more
  // Add appends without searching, so a second empty element now stands at index 4. The search
  // runs from the front and still answers 2.
  names.Add(nullptr);  // a null element counts as empty, after the first empty one
  EXPECT_EQ(names.FindOrAdd(L""), 2);
}

// Joint, morphing and mesh names above U+FFFF (a glTF file's emoji, rare kanji) are found again
// by the names a model gives, in their sorted place among the others.
TEST_F(PoseTest, NamesBeyondTheBasicPlaneAreFoundByTheirOwnText) {
  S3DModelPose pose;
  // This character becomes the units 0xD842 and 0xDF9F. By code point it would sort behind U+E000,
  // by units it sorts before it, so the three names tell the two orders apart.
  const wchar_t astral[] = {L'j', static_cast<wchar_t>(0x20B9F), 0};
  const wchar_t high[] = {L'j', static_cast<wchar_t>(0xE000), 0};
  const wchar_t low[] = {L'j', static_cast<wchar_t>(0xD7FF), 0};
  // The names go in out of order, so their final places come from sorting and not from the order
  // of the calls.
  for (const wchar_t *name : {high, astral, low}) pose.AddAnimationEntry(name, S3DModelPose::AnimationEntry{});
  pose.AddMeshSelectorEntry(astral, S3DModelPose::MeshSelectorEntry{});
  EXPECT_NE(pose.FindAnimationEntry(astral), nullptr);
  EXPECT_NE(pose.FindMeshSelectorEntry(astral), nullptr);
  ASSERT_EQ(pose.animationTable.GetCount(), 3u);
  // The pair's units sort after U+D7FF and before U+E000.
  EXPECT_EQ(pose.animationTable.GetAt(1)->name.GetText()[1], char16_t(0xD842));
  EXPECT_EQ(pose.animationTable.GetAt(2)->name.GetText()[1], char16_t(0xE000));
}

}  // namespace
