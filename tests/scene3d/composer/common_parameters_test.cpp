/*
 * Tests the parameters that items have in common, reached by index through typed getters and
 * setters, on a basic item. Setters convert the value, store it in the item's record or flags and
 * raise a changed bit, which the sequencer apply clears again. Further tests cover how controllers
 * feed the item's render class mask, what is written to XML, and a serializer that has no item
 * record behind it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::FirstElement;
using composer_test::Utf8;
using composer_test::XmlText;
using MovenaGL::S3DSceneComposer;
using Basic = S3DSceneComposer::ItemBasicSerializer;
using Vector3 = S3DSceneComposer::Vector3;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The caller owns the result; the tests put it straight into a unique_ptr.
Basic *NewBasic() { return new Basic(L"basic", &S3DSceneComposer::ItemCommonSerializer::kItemTable); }

TEST(CommonParameters, ColoursPackClampedAndRoundedAndReadBackAsBytes) {
  // The first component goes into bits 16 to 23, the second into 8 to 15 and the third into 0 to
  // 7. For {300, -2, 127.5} this gives 255, 0 and 128, so 0xFF0080. The multiplier raises bit 0x10
  // and the addition 0x8.
  struct Case {
    const char *name;
    int64_t index;
    Vector3 in;
    uint32_t word;
    uint32_t changed;
  };
  const Case cases[] = {
      {"multiplier clamps and rounds", 4, {{300, -2, 127.5}}, 0xFF0080, 0x10},
      {"addition", 5, {{0.4, 1.5, 254.6}}, 0x0002FF, 0x8},
      {"halves below 1 round up to 1", 4, {{0.5, 0.7, 0.49}}, 0x010100, 0x10},
      {"NaN gives zero", 4, {{kNaN, 1e300, -1e300}}, 0x00FF00, 0x10},
  };
  for (const Case &c : cases) {
    std::unique_ptr<Basic> item(NewBasic());
    // Cleared first so that the comparison below sees just the bit raised by this setter.
    item->Info().changedFlags = 0;
    item->SetVectorValue(c.index, c.in);
    const uint32_t word = c.index == 4 ? item->Info().colorMultiplier : item->Info().colorOffset;
    EXPECT_EQ(word, c.word) << c.name;
    EXPECT_EQ(item->Info().changedFlags, c.changed) << c.name;
    // The getter returns the stored bytes, so an input of 127.5 comes back as 128.
    const Vector3 back = item->GetVectorValue(c.index);
    EXPECT_EQ(back.v[0], (c.word >> 16) & 0xFF) << c.name;
    EXPECT_EQ(back.v[1], (c.word >> 8) & 0xFF) << c.name;
    EXPECT_EQ(back.v[2], c.word & 0xFF) << c.name;
  }
}

TEST(CommonParameters, TransparencyIsStoredInSteps0To256) {
  struct Case {
    double in;
    int32_t stored;
  };
  // The value is multiplied by 256 and clamped: 0.25 gives 64, while 2.0 stops at 256. NaN has to
  // be caught explicitly, as it fails every ordered comparison and has no integer value.
  const Case cases[] = {{0.5, 128}, {2.0, 256}, {-1, 0}, {kNaN, 0}, {1e300, 256}, {0.25, 64}};
  for (const Case &c : cases) {
    std::unique_ptr<Basic> item(NewBasic());
    item->SetRealValue(3, c.in);
    EXPECT_EQ(item->Info().transparency, c.stored) << c.in;
    // Dividing by 256 is exact in a double, so no tolerance is needed.
    EXPECT_EQ(item->GetRealValue(3), c.stored / 256.0) << c.in;
    EXPECT_NE(item->Info().changedFlags & 0x4, 0u) << c.in;
  }
}

TEST(CommonParameters, TheRenderClassIsChosenByItsExactName) {
  std::unique_ptr<Basic> item(NewBasic());
  EXPECT_EQ(Utf8(SSystem::SString(item->GetStringValue(17))), "static_item1");
  item->SetStringValue(17, L"field");
  EXPECT_EQ(item->GetRenderClass(), 8);
  // Neither a name in the wrong case nor an unknown one is accepted; the class chosen before
  // stays.
  item->SetStringValue(17, L"Field");
  item->SetStringValue(17, L"nowhere");
  EXPECT_EQ(item->GetRenderClass(), 8);
  EXPECT_EQ(Utf8(SSystem::SString(item->GetStringValue(17))), "field");
  SSystem::SStringArray choices;
  EXPECT_TRUE(item->ListValueChoices(17, choices));
  EXPECT_EQ(choices.GetLength(), 22u);
  EXPECT_FALSE(item->ListValueChoices(3, choices));
}

TEST(CommonParameters, TheMatrixIsRotationTimesZoomAndDecomposingKeepsAZeroColumnsRotation) {
  std::unique_ptr<Basic> item(NewBasic());
  S3DSceneComposer::Matrix3 quarter;  // a quarter turn about z
  quarter.m[0] = 0, quarter.m[1] = -1, quarter.m[3] = 1, quarter.m[4] = 0;
  item->SetVectorValue(2, Vector3{{2, 3, 4}});
  item->SetMatrixValue(1, quarter);
  // Multiplying the rotation by the zoom on the right scales its columns: the first by 2, the
  // second by 3, the third by 4. So the -1 at index 1 becomes -3 and the 1 at index 3 becomes 2.
  const double scaled[9] = {0, -3, 0, 2, 0, 0, 0, 0, 4};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(item->Info().matrix[i], scaled[i]) << i;

  // Parameter 0 is the position and takes no matrix, so this call must leave the stored one alone.
  S3DSceneComposer::Matrix3 ignored;
  ignored.m[0] = 9;
  item->SetMatrixValue(0, ignored);
  EXPECT_EQ(item->Info().matrix[1], -3);

  S3DSceneComposer::Matrix3 m;
  m.m[0] = m.m[3] = m.m[6] = 0;  // zero first column
  m.m[4] = 5;
  // The zoom is the length of each column, and the rotation is the column divided by it. The
  // second column (0, 5, 0) gives zoom 5 and direction (0, 1, 0). The first has length 0 and so no
  // direction; dividing would give NaN, so the earlier column is kept.
  item->DecomposeMatrix(m);
  EXPECT_EQ(item->GetZoom().v[0], 0);
  EXPECT_EQ(item->GetZoom().v[1], 5);
  EXPECT_EQ(item->GetRotation().m[3], 1);  // the quarter turn's first column stays
  EXPECT_EQ(item->GetRotation().m[4], 1);
  EXPECT_EQ(item->Info().matrix[4], 5);
  EXPECT_EQ(item->Info().matrix[0], 0);
}

TEST(CommonParameters, ChangedBitsNameWhatChangedSinceTheLastApply) {
  std::unique_ptr<Basic> item(NewBasic());
  // Rotation, zoom and a decomposed matrix share bit 0x1, because all three end up in the one
  // combined matrix. Position has its own bit.
  struct Step {
    const char *name;
    void (*change)(Basic &);
    uint32_t changed;
  } steps[] = {
      {"position", [](Basic &b) { b.SetVectorValue(0, Vector3{{1, 2, 3}}); }, 0x2},
      {"rotation", [](Basic &b) { b.SetMatrixValue(1, S3DSceneComposer::Matrix3{}); }, 0x1},
      {"zoom", [](Basic &b) { b.SetVectorValue(2, Vector3{{2, 2, 2}}); }, 0x1},
      {"decomposed matrix", [](Basic &b) { b.DecomposeMatrix(S3DSceneComposer::Matrix3{}); }, 0x1},
      {"colour multiplier", [](Basic &b) { b.SetVectorValue(4, Vector3{{9, 9, 9}}); }, 0x10},
  };
  for (const Step &step : steps) {
    // All low bits are set first, so the zero after the apply proves that it clears them.
    item->Info().changedFlags = 0xFF;
    item->ApplySequencers(0, 0);
    EXPECT_EQ(item->Info().changedFlags, 0u) << step.name << ": cleared by the apply";
    step.change(*item);
    EXPECT_EQ(item->Info().changedFlags, step.changed) << step.name;
  }
}

TEST(CommonParameters, DisplayTogglesMapOntoTheirBitsOnly) {
  // Both masks hold the bits expected to differ after one flip. Parameters 7 to 10 live in the
  // shading override, the others in the item flags.
  struct Case {
    int64_t index;
    uint32_t itemFlag;
    uint32_t toggle;
  };
  const Case cases[] = {{7, 0, 1u << 0},   {8, 0, 1u << 1},   {9, 0, 1u << 16},  {10, 0, 1u << 17},
                        {11, 1u << 1, 0},  {12, 1u << 4, 0},  {13, 1u << 5, 0},  {14, 1u << 6, 0},
                        {15, 1u << 9, 0},  {16, 1u << 10, 0}, {6, 1u << 0, 0}};
  for (const Case &c : cases) {
    std::unique_ptr<Basic> item(NewBasic());
    // Bit 31 here and bit 30 in the override are bystanders that a careless write would wipe out.
    // Bit 0 is set as well, except for parameter 6, which owns it.
    item->SetItemFlags(0x80000000u | (c.index == 6 ? 0 : 1));
    item->Info().shadingOverride = 0x40000000u;
    const uint32_t flagsBefore = item->GetItemFlags();
    // Flipping the current value works whichever way the parameter starts, and the XOR below then
    // leaves only the bits that moved.
    item->SetBooleanValue(c.index, !item->GetBooleanValue(c.index));
    EXPECT_EQ(item->GetItemFlags() ^ flagsBefore, c.itemFlag) << c.index;
    EXPECT_EQ(item->Info().shadingOverride ^ 0x40000000u, c.toggle) << c.index;
  }
}

// A controller whose flags are set by the test.
class FlagController : public S3DSceneComposer::Controller {
 public:
  // The low 32 bits tell which hooks the controller wants and whether it is disabled (0x100); the
  // high 32 bits hold its render class mask.
  explicit FlagController(uint64_t flags) : Controller(L"flags") { flags_ = flags; }
};

TEST(CommonParameters, APrepareFrameAddsTheControllersRenderClassesOnlyForRenderHooks) {
  struct Case {
    const char *name;
    uint64_t flags;
    uint32_t mask;
  };
  // The mask counts only together with a render hook, 0x1 or 0x4. Collision alone (0x2) adds
  // nothing, and 0x100 in the low half switches the controller off.
  const Case cases[] = {
      {"render model", 0x4 | (0x100ull << 32), 0x100},
      {"collision only", 0x2 | (0x100ull << 32), 0},
      {"render event", 0x1 | (0x3ull << 32), 0x3},
      {"disabled", 0x104 | (0x100ull << 32), 0},
  };
  for (const Case &c : cases) {
    std::unique_ptr<Basic> item(NewBasic());
    item->AddController(new FlagController(c.flags));
    item->UpdateInScene(nullptr, 16);
    EXPECT_EQ(item->GetExtraPhaseMask(), c.mask) << c.name;
  }
}

TEST(BasicItem, AFrameStepAddsTheControllersRenderClassesAndAsksForTheItemsUpdate) {
  struct Case {
    const char *name;
    uint64_t flags;
    uint32_t mask;
    bool update;  // bit 2 of the item flags
  };
  // Unlike the update in the scene, a frame step counts the classes of a disabled controller too.
  // Flag 0x20 adds no class but makes the item ask for its own update.
  const Case cases[] = {
      {"render model", 0x4 | (0x100ull << 32), 0x100, false},
      {"collision only", 0x2 | (0x100ull << 32), 0, false},
      {"update", 0x20, 0, true},
      {"disabled, still counted", 0x104 | (0x100ull << 32), 0x100, false},
  };
  for (const Case &c : cases) {
    std::unique_ptr<Basic> item(NewBasic());
    item->AddController(new FlagController(c.flags));
    item->ProgressFrame(0, 1);
    EXPECT_EQ(item->GetExtraPhaseMask(), c.mask) << c.name;
    EXPECT_EQ((item->GetItemFlags() & 0x4) != 0, c.update) << c.name;
  }
}

TEST(BasicItem, AFreshItemIsAVisibleStaticItemAndItsShadingTogglesAreNotSerialized) {
  std::unique_ptr<Basic> item(NewBasic());
  EXPECT_EQ(item->GetIntegerValue(18), 4);
  EXPECT_TRUE(item->GetBooleanValue(6));
  // Inactive parameters are skipped by the writer, which is why the shading toggles are missing
  // from the text further down.
  for (int64_t index : {7, 8, 9, 10}) EXPECT_FALSE(item->IsParameterActive(index)) << index;
  for (int64_t index : {0, 6, 11, 18}) EXPECT_TRUE(item->IsParameterActive(index)) << index;
  // The item is its own listener. The cast matters because a base class part may lie at a
  // different address than the whole object.
  EXPECT_EQ(item->GetEventListener(), static_cast<MovenaGL::S3DScene::ItemEventListener *>(item.get()));
  EXPECT_TRUE(item->IsKindOf(&MovenaGL::S3DScene::Item::kClassRecord));
  EXPECT_TRUE(item->IsKindOf(&S3DSceneComposer::ItemSerializer::kClassRecord));

  item->SetVectorValue(0, Vector3{{1, 2, 3}});
  item->SetRealValue(3, 0.5);
  item->SetStringValue(17, L"effect1");
  item->SetBooleanValue(11, true);
  item->SetID(L"thing");
  SSystem::SXMLDocument element;
  ASSERT_EQ(item->WriteXML(nullptr, element, false), 0u);
  const std::string text = XmlText(element);
  EXPECT_EQ(text.find("force_toon"), std::string::npos) << text;
  EXPECT_NE(text.find("<item_class value=\"effect1\"/>"), std::string::npos) << text;

  std::unique_ptr<Basic> back(NewBasic());
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *read = FirstElement(document, text);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(back->ReadXML(nullptr, nullptr, nullptr, *read), 0u);
  EXPECT_EQ(back->GetRenderClass(), 18);
  EXPECT_EQ(back->Info().transparency, 128);
  EXPECT_EQ(back->Info().position[2], 3);
  // Parameter 11, set to true before writing, is bit 1 of the item flags.
  EXPECT_NE(back->GetItemFlags() & 0x2, 0u);
  // The ID is set by hand so that the two texts can be compared whole.
  back->SetID(L"thing");
  SSystem::SXMLDocument again;
  ASSERT_EQ(back->WriteXML(nullptr, again, false), 0u);
  EXPECT_EQ(XmlText(again), text);
}

TEST(BasicItem, WithoutAnItemTheColourEffectIsNeutral) {
  S3DSceneComposer::ItemCommonSerializer loose(L"loose", &S3DSceneComposer::ItemCommonSerializer::kItemTable,
                                               nullptr);
  // Filled with 1 and 2 so that the check shows both fields are overwritten. Neutral means
  // multiplying by all ones and adding zero.
  MovenaGL::S3DSceneColorPair pair{1, 2};
  EXPECT_EQ(loose.GetGlobalColorEffect(pair), 0xFFFFFFFFu);
  EXPECT_EQ(pair.multiplier, 0xFFFFFFFFu);
  EXPECT_EQ(pair.offset, 0u);
  loose.SetRealValue(3, 0.5);  // no record: nothing to store, no crash
  EXPECT_EQ(loose.GetRealValue(3), 0.0);
}

}  // namespace
