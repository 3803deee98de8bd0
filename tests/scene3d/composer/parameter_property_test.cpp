/*
 * Checks the parameter layer shared by scene items and controllers: descriptors looked up by index
 * or key, values read and written through typed, sized and text paths, and the tracks that animate
 * them. Two small properties stand for the two ways of keeping descriptors, a chain of tables and
 * an owned array, and ChainProperty records values per index so that the effect of a path shows. A
 * track is made or attached per parameter, must suit the parameter's type, and then belongs to the
 * property. Pose texts resolve names first in the property's own pose tracks and then through its
 * owner hooks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "scene3d/composer/parameter/s3d_parameter_descriptor_array.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor_chain.h"
#include "scene3d/composer/parameter/s3d_parameter_property.h"
#include "scene3d/composer/sequencer/s3d_pose_sequencer.h"
#include "scene3d/model/s3d_model_pose_library.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::Key;
using composer_test::Utf8;
using MovenaGL::S3DModelPose;
using MovenaGL::S3DModelPoseLibrary;
using MovenaGL::S3DSceneComposer;
using Descriptor = S3DSceneComposer::ParameterDescriptor;
using Table = S3DSceneComposer::ParameterDescriptorTable;
using PoseValue = S3DSceneComposer::PoseValue;

constexpr Descriptor D(const wchar_t *key, int32_t type, uint32_t attributes = 0) {
  return Descriptor{key, static_cast<uint32_t>(type), attributes, nullptr, nullptr, 0, 0};
}

// Values kept per index, so that reads and writes through the sized and text paths show.
class ValueSlots {
 public:
  std::map<int64_t, double> reals;
  std::map<int64_t, std::wstring> texts;
  std::map<int64_t, PoseValue> poses;
  // Counts the setter calls, so a test can tell a refused write from one that stored an equal
  // value.
  int sets = 0;
};

// The chain form, as item serializers keep it: common, middle and derived tables.
class ChainProperty : public S3DSceneComposer::ParameterProperty {
 public:
  // first is the most derived table; the chain walks from it to its parents. The tables are not
  // owned and must outlive the property.
  explicit ChainProperty(const Table *first) : chain_(first) {}
  uint64_t GetParameterCount() const override { return chain_.GetCount(); }
  const Descriptor *GetParameterDescriptor(int64_t index) const override { return chain_.At(index); }
  int64_t FindParameter(const wchar_t *key) const override { return chain_.Find(key); }

  double GetRealValue(int64_t index) override { return slots.reals[index]; }
  // The pointer refers to the stored string and holds only until that index is written again. An
  // index not yet written gives null, unlike one set to null, which stores an empty text.
  const wchar_t *GetStringValue(int64_t index) override {
    auto it = slots.texts.find(index);
    return it != slots.texts.end() ? it->second.c_str() : nullptr;
  }
  PoseValue GetPoseValue(int64_t index) override { return slots.poses[index]; }
  void SetRealValue(int64_t index, double v) override { slots.reals[index] = v, ++slots.sets; }
  void SetStringValue(int64_t index, const wchar_t *v) override {
    slots.texts[index] = v != nullptr ? v : L"", ++slots.sets;
  }
  void SetPoseValue(int64_t index, const PoseValue &v) override { slots.poses[index] = v, ++slots.sets; }

  S3DModelPoseLibrary *fallback = nullptr;  // stands in for the composer's shared library
  ValueSlots slots;

 protected:
  // Called for names the property's own tracks do not have; without a fallback nothing is found.
  S3DModelPose *GetOwnerPoseAs(const wchar_t *name) override {
    return fallback != nullptr ? fallback->GetPoseAs(name) : nullptr;
  }
  const wchar_t *GetOwnerPoseIdentityOf(const S3DModelPose *pose) override {
    return fallback != nullptr ? fallback->GetPoseIdentityOf(pose) : nullptr;
  }

 private:
  S3DSceneComposer::ParameterDescriptorChain chain_;
};

// The owned form, as controllers keep it.
class OwnedProperty : public S3DSceneComposer::ParameterProperty {
 public:
  uint64_t GetParameterCount() const override { return descriptors.GetCount(); }
  const Descriptor *GetParameterDescriptor(int64_t index) const override { return descriptors.At(index); }
  int64_t FindParameter(const wchar_t *key) const override { return descriptors.Find(key); }
  void ExtendParameterTable(int64_t index) { ExtendOwnedParameterTable(descriptors, index); }

  S3DSceneComposer::ParameterDescriptorArray descriptors;
};

// 17 common entries (0-16), two middle ones (17-18), 25 derived ones (19-43).
struct ThreeTables {
  Descriptor common[17];
  Descriptor middle[2] = {D(L"item_class", S3DSceneComposer::typeSelector),
                          D(L"render_priority", S3DSceneComposer::typeInteger)};
  Descriptor derived[25];
  // Each table points at its parent and at an array in this same object, so a copy of ThreeTables
  // would still refer to the original's arrays.
  Table commonTable{nullptr, 17, common};
  Table middleTable{&commonTable, 2, middle};
  Table derivedTable{&middleTable, 25, derived};

  ThreeTables() {
    for (auto &d : common) d = D(L"common", S3DSceneComposer::typeScalar);
    common[0] = D(L"position", S3DSceneComposer::typePosition, S3DSceneComposer::attrNoLocalTransform);
    // shared appears at 3 in common and at 19 + 4 = 23 in derived, so the tests can see which one
    // a search prefers; position appears once, at 0.
    common[3] = D(L"shared", S3DSceneComposer::typeScalar);
    for (auto &d : derived) d = D(L"light", S3DSceneComposer::typeScalar);
    derived[4] = D(L"shared", S3DSceneComposer::typeScalar);
    derived[5] = D(L"slider", S3DSceneComposer::typeScalar, S3DSceneComposer::attrUIScalarSlider);
    derived[5].rangeMin = -2;
    derived[5].rangeMax = 8;
  }
};

TEST(ParameterProperty, TheChainCountsIndicesFromTheLastTable) {
  ThreeTables tables;
  ChainProperty item(&tables.derivedTable);
  EXPECT_EQ(item.GetParameterCount(), 44u);
  // Index 18 is entry 1 of middle, as 17 common entries come before it; 19 is then the first
  // derived one and 19 + 24 = 43 the last.
  EXPECT_EQ(item.GetParameterDescriptor(18), &tables.middle[1]);
  EXPECT_EQ(item.GetParameterDescriptor(17), &tables.middle[0]);
  EXPECT_EQ(item.GetParameterDescriptor(19), &tables.derived[0]);
  EXPECT_EQ(item.GetParameterDescriptor(0), &tables.common[0]);
  EXPECT_EQ(item.GetParameterDescriptor(43), &tables.derived[24]);
  // 44 is the first index past the end; each query answers such an index, the negative one
  // included, with its own neutral value.
  for (int64_t out : {int64_t{44}, int64_t{1000}, int64_t{-1}}) {
    EXPECT_EQ(item.GetParameterDescriptor(out), nullptr) << out;
    EXPECT_EQ(item.GetParameterType(out), S3DSceneComposer::typeInvalid) << out;
    EXPECT_EQ(item.GetParameterFlags(out), 0u) << out;
    EXPECT_EQ(item.GetParameterKey(out), nullptr) << out;
  }
  ChainProperty empty(nullptr);
  EXPECT_EQ(empty.GetParameterCount(), 0u);
  EXPECT_EQ(empty.GetParameterDescriptor(0), nullptr);
  EXPECT_EQ(empty.FindParameter(L"position"), -1);
}

TEST(ParameterProperty, FindParameterPrefersTheDerivedEntryAndComparesExactly) {
  ThreeTables tables;
  ChainProperty item(&tables.derivedTable);
  OwnedProperty controller;
  controller.descriptors.Append(D(L"shared", S3DSceneComposer::typeScalar));
  controller.descriptors.Append(D(L"shared", S3DSceneComposer::typeInteger));
  controller.descriptors.Append(D(nullptr, S3DSceneComposer::typeBoolean));
  struct Row {
    const wchar_t *key;
    int64_t chain;
    int64_t owned;
  } rows[] = {
      {L"shared", 19 + 4, 0},  // chain: the derived (higher) index; owned: the lowest
      {L"position", 0, -1},
      {L"render_priority", 18, -1},
      {L"Shared", -1, -1},
      {L"share", -1, -1},
      {L"shared ", -1, -1},
      {nullptr, -1, 2},
      {L"", -1, 2},  // the empty text finds the entry without a key
  };
  for (const Row &row : rows) {
    const std::string name = row.key != nullptr ? Utf8(SSystem::SString(row.key)) : "(null)";
    EXPECT_EQ(item.FindParameter(row.key), row.chain) << name;
    EXPECT_EQ(controller.FindParameter(row.key), row.owned) << name;
  }
}

TEST(ParameterProperty, RangeIsReportedOnlyForSliders) {
  ThreeTables tables;
  ChainProperty item(&tables.derivedTable);
  double lo = 99, hi = 99;
  EXPECT_TRUE(item.GetParameterRange(19 + 5, lo, hi));
  EXPECT_EQ(lo, -2);
  EXPECT_EQ(hi, 8);
  EXPECT_FALSE(item.GetParameterRange(19, lo, hi));
  EXPECT_EQ(lo, 0);  // written even when it is no slider
  lo = hi = 99;
  // Out of range differs from no slider: both return false, but here neither output is written.
  EXPECT_FALSE(item.GetParameterRange(44, lo, hi));
  EXPECT_EQ(lo, 99);
  EXPECT_EQ(hi, 99);
}

TEST(ParameterProperty, SizedTextAccessCutsAtTheCapacityAndNeedsATerminator) {
  const Descriptor entries[] = {D(L"selector", S3DSceneComposer::typeSelector),
                                D(L"scalar", S3DSceneComposer::typeScalar),
                                D(L"raw", S3DSceneComposer::typeVector4)};
  const Table table{nullptr, 3, entries};
  ChainProperty item(&table);
  item.SetStringValue(0, L"abc");
  item.SetRealValue(1, 2.5);
  // Sizes are in bytes with a four-byte wchar_t. abc needs 4 * 4 = 16: a size of 32 still returns
  // 16, 8 leaves room for a and the terminator, 4 for the terminator alone, and 3 not even for
  // that, so nothing is written. A scalar takes the 8 bytes of a double, so 4 and 9 fail.
  struct Row {
    int64_t index;
    uint32_t size;
    uint32_t result;
    std::wstring written;  // up to and without the terminator
  } rows[] = {
      {0, 8, 8, L"a"}, {0, 16, 16, L"abc"}, {0, 32, 16, L"abc"}, {0, 4, 4, L""},
      {0, 3, 0, L"?"}, {1, 4, 0, L"?"},    {1, 9, 0, L"?"},      {2, 32, 0, L"?"},
  };
  for (const Row &row : rows) {
    wchar_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), L'?');
    EXPECT_EQ(item.GetValue(buffer, row.size, row.index), row.result) << row.index << "/" << row.size;
    if (row.result == 0) {
      EXPECT_EQ(buffer[0], L'?') << "untouched " << row.size;
    } else {
      EXPECT_EQ(std::wstring(buffer), row.written) << row.size;
    }
  }
  double real = 0;
  EXPECT_EQ(item.GetValue(&real, 8, 1), 8u);
  EXPECT_EQ(real, 2.5);

  const int setsBefore = item.slots.sets;
  // No terminator within the given bytes, so the write is refused before the setter is reached:
  // the count of sets stays and abc remains.
  const wchar_t open[2] = {L'x', L'y'};
  EXPECT_EQ(item.SetValue(0, open, sizeof(open)), 0u);
  EXPECT_EQ(item.slots.sets, setsBefore);
  EXPECT_EQ(item.slots.texts[0], L"abc");
  const wchar_t closed[4] = {L'x', L'y', 0, L'z'};
  // Text ends at the first terminator: x, y and the terminator make 3 * 4 = 12 bytes, and z is
  // ignored.
  EXPECT_EQ(item.SetValue(0, closed, sizeof(closed)), 12u);
  EXPECT_EQ(item.slots.texts[0], L"xy");
  const double wrong = 7;
  EXPECT_EQ(item.SetValue(1, &wrong, 4), 0u);
  EXPECT_EQ(item.slots.reals[1], 2.5);
}

// Poses P and Q in the stock of the item's own pose track; R only in the fallback library.
class PoseTexts : public ::testing::Test {
 public:
  void SetUp() override {
    // Making the track first gives parameter 0 a pose stock of its own to hold P and Q. Each pose
    // is left to the library it is added to, so the test deletes none.
    S3DSceneComposer::Sequencer *track = item.GetOrCreateParameterSequencer(0);
    ASSERT_NE(track, nullptr);
    auto *poses = BSLCast<S3DSceneComposer::PoseSequencer>(track);
    ASSERT_NE(poses, nullptr);
    p = new S3DModelPose();
    q = new S3DModelPose();
    r = new S3DModelPose();
    poses->GetPoseStock().AddPoseAs(L"P", p);
    poses->GetPoseStock().AddPoseAs(L"Q", q);
    fallback.AddPoseAs(L"R", r);
    item.fallback = &fallback;
  }

  const Descriptor entries[1] = {D(L"pose", S3DSceneComposer::typePose)};
  const Table table{nullptr, 1, entries};
  // Declared before item and so destroyed after it, since item keeps a pointer to it.
  S3DModelPoseLibrary fallback;
  ChainProperty item{&table};
  S3DModelPose *p = nullptr, *q = nullptr, *r = nullptr;
};

TEST_F(PoseTexts, ParseFillsTheFieldsGiven) {
  struct Row {
    const wchar_t *text;
    // Pointers to members, because a row names a pose by its field in the fixture and the check
    // reads that field through this.
    S3DModelPose *PoseTexts::*first;
    S3DModelPose *PoseTexts::*second;
    double a, b, w;
  } rows[] = {
      {L"P,0.25,Q,1.5,0.75", &PoseTexts::p, &PoseTexts::q, 0.25, 1.5, 0.75},
      {L"P", &PoseTexts::p, nullptr, 0, 0, 0},
      {L"R,2", &PoseTexts::r, nullptr, 2, 0, 0},
      {L"P,,Q", &PoseTexts::p, &PoseTexts::q, 0, 0, 0},
      {L"P,1,nobody,2,0.5,trailing", &PoseTexts::p, nullptr, 1, 2, 0.5},
      {L"unknown,3", nullptr, nullptr, 3, 0, 0},
      {L"", nullptr, nullptr, 0, 0, 0},
  };
  for (const Row &row : rows) {
    const std::string name = Utf8(SSystem::SString(row.text));
    PoseValue record;
    // A leftover value shows that parsing first clears the record: the texts without a first time
    // must give 0, not 99.
    record.timeA = 99;
    // Fields are pose, time, pose, time, weight. An empty field or a missing one leaves 0 or null,
    // an unknown name leaves null while the numbers after it still count, and what follows the
    // fifth field is ignored.
    item.ParsePoseText(record, row.text);
    EXPECT_EQ(record.poseA, row.first != nullptr ? this->*row.first : nullptr) << name;
    EXPECT_EQ(record.poseB, row.second != nullptr ? this->*row.second : nullptr) << name;
    EXPECT_DOUBLE_EQ(record.timeA, row.a) << name;
    EXPECT_DOUBLE_EQ(record.timeB, row.b) << name;
    EXPECT_DOUBLE_EQ(record.weight, row.w) << name;
  }
  PoseValue record;
  record.timeA = 5;
  item.ParsePoseText(record, nullptr);
  EXPECT_EQ(record.timeA, 0);
}

TEST_F(PoseTexts, FormatWritesWhatTheRecordNeeds) {
  // Times and weight have three decimals. With one pose the time appears only if it is not 0; with
  // two, all five fields are written so that the positions hold, hence 0.000 for P. A second pose
  // that has no name is dropped, and without a first pose the text is empty.
  struct Row {
    PoseValue record;
    const char *text;
  } rows[] = {
      {{p, nullptr, 0, 0, 0}, "P"},
      {{p, nullptr, 0.5, 0, 0}, "P,0.500"},
      {{r, nullptr, 0, 0, 0}, "R"},
      {{p, q, 0, 1.25, 0.5}, "P,0.000,Q,1.250,0.500"},
      {{p, reinterpret_cast<S3DModelPose *>(&fallback), 0, 1, 1}, "P"},  // second not found
      {{nullptr, q, 1, 1, 1}, ""},
  };
  for (const Row &row : rows) {
    // Old content must be replaced, even by the empty text of the last row.
    SSystem::SString text(L"old");
    item.FormatPoseText(text, row.record);
    EXPECT_EQ(Utf8(text), row.text);
  }
  // A time that is not a number is not 0: the time is written.
  SSystem::SString text;
  item.FormatPoseText(text, PoseValue{p, nullptr, std::nan(""), 0, 0});
  // Only the start is compared, since how a NaN is printed differs between runtimes.
  EXPECT_EQ(Utf8(text).rfind("P,", 0), 0u) << Utf8(text);
}

TEST_F(PoseTexts, OwnTracksComeBeforeTheFallback) {
  S3DModelPose *other = new S3DModelPose();
  // A second P under the same name: the name gives the item's own pose, while other is still found
  // by pointer and also reports P. Formatting and parsing again would therefore turn other into p.
  fallback.AddPoseAs(L"P", other);
  EXPECT_EQ(item.GetPoseAs(L"P"), p);
  SSystem::SString name;
  EXPECT_TRUE(item.GetPoseIdentityOf(name, other));
  EXPECT_EQ(Utf8(name), "P");
  EXPECT_FALSE(item.GetPoseIdentityOf(name, nullptr));
  item.fallback = nullptr;
  EXPECT_EQ(item.GetPoseAs(L"R"), nullptr);
  EXPECT_FALSE(item.GetPoseIdentityOf(name, r));
}

TEST(ParameterProperty, TracksAreMadeByTypeAndOnlySuitingOnesAttach) {
  const Descriptor entries[] = {D(L"matrix", S3DSceneComposer::typeMatrix),
                                D(L"binary", S3DSceneComposer::typeBinary),
                                D(L"flag", S3DSceneComposer::typeBoolean)};
  const Table table{nullptr, 3, entries};
  ChainProperty item(&table);
  S3DSceneComposer::Sequencer *matrix = item.GetOrCreateParameterSequencer(0);
  ASSERT_NE(matrix, nullptr);
  EXPECT_TRUE(S3DSceneComposer::IsSequencerOfType(S3DSceneComposer::typeMatrix, matrix));
  EXPECT_EQ(item.GetOrCreateParameterSequencer(0), matrix);
  // No track is made for the binary type or past the last index. GetParameterSequencer, unlike
  // this call, does not create one, so the flag is still without.
  EXPECT_EQ(item.GetOrCreateParameterSequencer(1), nullptr);
  EXPECT_EQ(item.GetOrCreateParameterSequencer(3), nullptr);
  EXPECT_EQ(item.GetParameterSequencer(2), nullptr);

  // A boolean track on the matrix is destroyed (ASan sees a leak otherwise); the old one stays.
  item.AttachSequencer(0, S3DSceneComposer::CreateSequencerOfType(S3DSceneComposer::typeBoolean));
  EXPECT_EQ(item.GetParameterSequencer(0), matrix);
  // Attaching takes the track over even when there is no parameter 7 to hold it, so the caller
  // does not delete it.
  item.AttachSequencer(7, S3DSceneComposer::CreateSequencerOfType(S3DSceneComposer::typeBoolean));
  EXPECT_EQ(item.GetParameterSequencer(7), nullptr);

  S3DSceneComposer::Sequencer *flag =
      S3DSceneComposer::CreateSequencerOfType(S3DSceneComposer::typeBoolean);
  item.AttachSequencer(2, flag);
  EXPECT_EQ(item.GetParameterSequencer(2), flag);
  S3DSceneComposer::Sequencer *replacement =
      S3DSceneComposer::CreateSequencerOfType(S3DSceneComposer::typeMatrix);
  // A track of the right type takes the place of the old one. matrix must not be used from here
  // on, as the property owned it.
  item.AttachSequencer(0, replacement);
  EXPECT_EQ(item.GetParameterSequencer(0), replacement);

  item.RemoveParameterSequencer(9);  // no such parameter: nothing happens
  item.RemoveParameterSequencer(2);
  EXPECT_EQ(item.GetParameterSequencer(2), nullptr);
  EXPECT_EQ(item.GetParameterSequencer(0), replacement);
}

// A pose track an object takes finds its poses in the object's shared library.
TEST(ParameterProperty, StoredPoseTracksReachTheOwnersPoseLibrary) {
  class LibraryOwner : public ChainProperty {
   public:
    using ChainProperty::ChainProperty;
    // The hook by which a property names the library that its pose tracks get as parent of their
    // own stock.
    S3DModelPoseLibrary *GetPoseLibrary() override { return &library; }
    S3DModelPoseLibrary library;
  };
  const Descriptor entries[] = {D(L"pose", S3DSceneComposer::typePose), D(L"other", S3DSceneComposer::typePose)};
  const Table table{nullptr, 2, entries};
  LibraryOwner item(&table);
  auto *made = BSLCast<S3DSceneComposer::PoseSequencer>(item.GetOrCreateParameterSequencer(0));
  ASSERT_NE(made, nullptr);
  // Both ways to a track, made on demand and attached ready made, must set the parent library of
  // its stock.
  EXPECT_EQ(made->GetPoseStock().GetParentLibrary(), &item.library);
  auto *attached = static_cast<S3DSceneComposer::PoseSequencer *>(
      S3DSceneComposer::CreateSequencerOfType(S3DSceneComposer::typePose));
  item.AttachSequencer(1, attached);
  ASSERT_EQ(item.GetParameterSequencer(1), attached);
  EXPECT_EQ(attached->GetPoseStock().GetParentLibrary(), &item.library);
}

TEST(ParameterProperty, ExtendParameterTableCutsDescriptorsAndTracksBack) {
  OwnedProperty nine;
  for (int i = 0; i < 9; ++i) nine.descriptors.Append(D(L"v", S3DSceneComposer::typeScalar));
  for (int i = 0; i < 9; ++i) ASSERT_NE(nine.GetOrCreateParameterSequencer(i), nullptr);
  // The argument is the last index kept, not a count: 4 leaves indices 0 to 4, five entries, and
  // the tracks from 5 on go too.
  nine.ExtendParameterTable(4);
  EXPECT_EQ(nine.GetParameterCount(), 5u);
  EXPECT_NE(nine.GetParameterSequencer(4), nullptr);
  EXPECT_EQ(nine.GetParameterSequencer(5), nullptr);
  // A descriptor appended again starts without the old track.
  nine.descriptors.Append(D(L"w", S3DSceneComposer::typeScalar));
  EXPECT_EQ(nine.GetParameterSequencer(5), nullptr);

  OwnedProperty three;
  for (int i = 0; i < 3; ++i) three.descriptors.Append(D(L"v", S3DSceneComposer::typeScalar));
  S3DSceneComposer::Sequencer *kept = three.GetOrCreateParameterSequencer(2);
  // The call only cuts: with 3 entries, index 4 is past the end, and neither the table nor its
  // track changes.
  three.ExtendParameterTable(4);
  EXPECT_EQ(three.GetParameterCount(), 3u);
  EXPECT_EQ(three.GetParameterSequencer(2), kept);
}

TEST(ParameterProperty, ValuesGoToAndComeFromValueChildren) {
  const Descriptor entries[] = {D(L"alpha", S3DSceneComposer::typeScalar),
                                D(L"cmd_reset", S3DSceneComposer::typeScalar, S3DSceneComposer::attrEditorCommand),
                                D(L"locked", S3DSceneComposer::typeScalar, S3DSceneComposer::attrReadOnlyParam),
                                D(L"name", S3DSceneComposer::typeSelector)};
  const Table table{nullptr, 4, entries};
  ChainProperty item(&table);
  item.SetRealValue(0, 0.5);
  item.SetStringValue(3, L"left");
  SSystem::SXMLDocument element;
  element.SetTag(L"item");
  item.WriteParameterValues(element);
  ASSERT_EQ(element.GetChildCount(), 2u);  // editor commands and read-only values stay out
  EXPECT_EQ(Utf8(element.GetChildAt(0)->tag), "alpha");
  EXPECT_EQ(Utf8(element.GetChildAt(0)->GetAttrString(L"value")), "0.5");
  EXPECT_EQ(Utf8(element.GetChildAt(1)->tag), "name");
  EXPECT_EQ(Utf8(element.GetChildAt(1)->GetAttrString(L"value")), "left");

  ChainProperty reader(&table);
  SSystem::SXMLDocument doc;
  const SSystem::SXMLDocument *read = composer_test::FirstElement(
      doc, "<item><alpha value=\"2\"/><unknown value=\"3\"/><name/><name value=\"right\"/></item>");
  ASSERT_NE(read, nullptr);
  // An element of unknown name and one without a value attribute are skipped, so of the four
  // children two reach a setter.
  reader.ReadParameterValues(*read);
  EXPECT_EQ(reader.slots.reals[0], 2);
  EXPECT_EQ(reader.slots.texts[3], L"right");
  EXPECT_EQ(reader.slots.sets, 2);
}

TEST(ParameterProperty, ApplySequencerValueStoresTheTrackValueByType) {
  const Descriptor entries[] = {D(L"alpha", S3DSceneComposer::typeScalar),
                                D(L"command", S3DSceneComposer::typeCommand)};
  const Table table{nullptr, 2, entries};
  ChainProperty item(&table);
  S3DSceneComposer::Sequencer *alpha = item.GetOrCreateParameterSequencer(0);
  alpha->InsertKeyFrame(0, Key(0, 1, 1));
  alpha->SetRealValue(0, 0);
  alpha->InsertKeyFrame(1, Key(10, 1, 1));
  alpha->SetRealValue(1, 1);
  alpha->UpdateAllFrameValues();
  // The key frames stand at 0 and 10 with values 0 and 1, and 5 lies halfway, so 0.5 is stored.
  item.ApplySequencerValue(S3DSceneComposer::typeScalar, 0, *alpha, 0, 5);
  EXPECT_DOUBLE_EQ(item.slots.reals[0], 0.5);

  S3DSceneComposer::Sequencer *command = item.GetOrCreateParameterSequencer(1);
  command->InsertKeyFrame(0, Key(3));
  command->SetStringValue(0, L"go");
  command->UpdateAllFrameValues();
  // A command reaches the property as text, through SetStringValue; its key stands at 3, the last
  // position passed.
  item.ApplySequencerValue(S3DSceneComposer::typeCommand, 1, *command, 2, 3);
  EXPECT_EQ(item.slots.texts[1], L"go");

  const int before = item.slots.sets;
  item.ApplySequencerValue(S3DSceneComposer::typeBinary, 0, *alpha, 0, 5);
  item.ApplySequencerValue(S3DSceneComposer::typeVector4, 0, *alpha, 0, 5);  // delivers no 32 bytes
  EXPECT_EQ(item.slots.sets, before);
}

}  // namespace
