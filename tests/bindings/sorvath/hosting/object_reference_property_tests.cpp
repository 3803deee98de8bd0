// Pose and scene-item members of a scripted item, as the composer's editor offers and sets
// them: choices from the composer's pose library and the composition's items, and members
// resolved from their ids (null for anything that does not fit).
#include <cwchar>
#include <string>

#include "bindings/sorvath/hosting/l_reference.h"
#include "bindings/sorvath/hosting/scene/l_scene_item_creator.h"
#include "bindings/sorvath/hosting/scene/s3d_scene_custom_item.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/s3d_model_pose_library.h"
#include "scene_host.h"
#include "system/string/s_string_array.h"

namespace sorvath_hosting_test {
namespace {

using Sorvath::S3DSceneCustomItem;
using Sorvath::S3DSceneCustomProperty;

// Spot derives from Lamp, so it fits a member typed Lamp. Fan derives straight from
// SceneCustomItem, so it does not. Rig has a pose member, a Lamp member and a SceneItem member, so
// a test can compare a narrow item type with the broad one.
constexpr char32_t kRig[] =
    U"class Lamp extends RuxalTez4.SceneCustomItem { public Lamp() : SceneCustomItem(\"lamp\") { } }\n"
    U"class Spot extends Lamp { public Spot() : Lamp() { } }\n"
    U"class Fan extends RuxalTez4.SceneCustomItem { public Fan() : SceneCustomItem(\"fan\") { } }\n"
    U"class Rig extends RuxalTez4.SceneCustomItem {\n"
    U"  /** <name>Pose</name> */ public RuxalTez4.ModelPose pose;\n"
    U"  /** <name>Target</name> */ public Lamp target;\n"
    U"  /** <name>Other</name> */ public RuxalTez4.SceneItem other;\n"
    U"  public Rig() : SceneCustomItem(\"rig\") { }\n"
    U"}\n";

// Copies the list into plain strings that compare by value. A null text becomes an empty string,
// because building a std::wstring from a null pointer is undefined.
std::vector<std::wstring> Texts(const SSystem::SStringArray &list) {
  std::vector<std::wstring> out;
  for (uint32_t i = 0; i < list.GetLength(); ++i) {
    const wchar_t *text = list[i]->GetWideCharArray();
    out.emplace_back(text != nullptr ? text : L"");
  }
  return out;
}

class ObjectReferenceProperties : public SceneHost {
 protected:
  void SetUp() override {
    SceneHost::SetUp();
    // Compiled before the loop below, which looks each class up by name to register its creator.
    Compile(kRig);
    for (const wchar_t *name : {L"Lamp", L"Spot", L"Fan", L"Rig"}) {
      // Widens each wchar_t to one char32_t, which is enough because these class names are plain
      // ASCII.
      std::u32string path(name, name + std::wcslen(name));
      manager->RegisterItemCreator(name, new Sorvath::LSceneItemCreator(vm->GetClassPathAs(path.c_str())));
    }
    MovenaGL::S3DModelPoseLibrary &poses = composer->GetResourceAssets().poseLibrary;
    // Kept so that a test can check by address that the member refers to this very pose. It is
    // added before "bow", so insertion order differs from sorted order.
    wave = new MovenaGL::S3DModelPose;
    poses.AddPoseAs(L"wave", wave);
    poses.AddPoseAs(L"bow", new MovenaGL::S3DModelPose);
  }
  // Places the given items ahead of the rig in the markup. Returns null when the build fails, the
  // id is not found or the cast does not fit, so callers assert on the result first.
  S3DSceneCustomItem *Rig(const std::string &others) {
    MovenaGL::S3DSceneComposer::Composition *made = Build(others + "<Rig id=\"rig\"/>");
    if (made == nullptr) return nullptr;
    BSLObject *found = made->FindItemByPath(L"rig");
    return found != nullptr ? BSLCast<S3DSceneCustomItem>(found) : nullptr;
  }
  // Searches by the script member's name, such as "pose", not by its display name "Pose". A miss
  // records a test failure and returns the largest uint64_t.
  static uint64_t Index(const S3DSceneCustomProperty &set, const char32_t *key) {
    for (uint64_t i = 0; i < set.GetPropertyCount(); ++i) {
      if (set.GetProperty(i)->key == Sorvath::LString(key)) return i;
    }
    ADD_FAILURE() << "no such property";
    return ~uint64_t{0};
  }
  // The engine object the member's wrapper refers to; null for a null member.
  template <class T>
  static T *Member(S3DSceneCustomProperty &set, const char32_t *name) {
    // Adopt takes over the reference GetElementAs hands out, so the wrapper is let go on return.
    // The raw engine pointer returned keeps nothing alive; the tests only compare it.
    Sorvath::LObjPtr held = Sorvath::LObjPtr::Adopt(set.GetScriptObject()->GetElementAs(name));
    return held ? Sorvath::EngineObjectAs<T>(held.Get()) : nullptr;
  }

  MovenaGL::S3DModelPose *wave = nullptr;
};

TEST_F(ObjectReferenceProperties, PosesAreOfferedSortedAndResolvedFromTheComposersLibrary) {
  S3DSceneCustomItem *rig = Rig("");
  ASSERT_NE(rig, nullptr);
  S3DSceneCustomProperty &set = *rig;
  const uint64_t pose = Index(set, U"pose");
  SSystem::SStringArray choices;
  EXPECT_TRUE(set.ListValueChoices(pose, choices));
  EXPECT_EQ(Texts(choices), (std::vector<std::wstring>{L"bow", L"wave"}));
  set.SetStringValue(pose, U"wave");
  EXPECT_EQ(Member<MovenaGL::S3DModelPose>(set, U"pose"), wave);
  EXPECT_EQ(std::u32string(set.GetStringValue(pose)), U"wave");
  // An unknown name clears the member instead of leaving the earlier pose in place.
  set.SetStringValue(pose, U"shrug");  // no such pose
  EXPECT_EQ(Member<MovenaGL::S3DModelPose>(set, U"pose"), nullptr);
  // A pose added later is found at the next refresh.
  composer->GetResourceAssets().poseLibrary.AddPoseAs(L"shrug", new MovenaGL::S3DModelPose);
  // The text is not set again, so this passes only if the property kept "shrug" while its member
  // was null.
  set.UpdateObjectProperty(pose);
  EXPECT_NE(Member<MovenaGL::S3DModelPose>(set, U"pose"), nullptr);
}

TEST_F(ObjectReferenceProperties, SceneItemsOfTheMembersClassAreOfferedInSceneOrderAndResolved) {
  // The markup order is c, b, a, then d inside the room. The expected list is a, c, d: b is
  // dropped by class, and a comes before c although it is declared later.
  S3DSceneCustomItem *rig = Rig("<Lamp id=\"c\"/><Fan id=\"b\"/><Spot id=\"a\"/>"
                                "<space id=\"room\"><children><Lamp id=\"d\"/></children></space>");
  ASSERT_NE(rig, nullptr);
  S3DSceneCustomProperty &set = *rig;
  const uint64_t target = Index(set, U"target");
  SSystem::SStringArray choices;
  EXPECT_TRUE(set.ListValueChoices(target, choices));
  // Lamps and what derives from them, child spaces included; the fan and the rig are not lamps.
  EXPECT_EQ(Texts(choices), (std::vector<std::wstring>{L"a", L"c", L"d"}));
  set.SetStringValue(target, U"a");
  BSLObject *spot = composition->FindItemByPath(L"a");
  EXPECT_EQ(Member<MovenaGL::S3DSceneComposer::ItemSerializer>(set, U"target"), spot);
  // An item with this id exists, so the null comes from the class check, and it replaces the spot
  // held until now.
  set.SetStringValue(target, U"b");  // a fan is no lamp
  EXPECT_EQ(Member<MovenaGL::S3DSceneComposer::ItemSerializer>(set, U"target"), nullptr);
}

TEST_F(ObjectReferenceProperties, ItemsOfClassesTheMachineDoesNotKnowAreNotOfferedButResolveAsSceneItems) {
  // A bullet item's script class is one the package does not declare.
  S3DSceneCustomItem *rig = Rig("<Lamp id=\"c\"/><bullet id=\"l\"/>");
  ASSERT_NE(rig, nullptr);
  S3DSceneCustomProperty &set = *rig;
  const uint64_t other = Index(set, U"other");
  SSystem::SStringArray choices;
  EXPECT_TRUE(set.ListValueChoices(other, choices));
  // The rig is offered to its own member, since it too is a SceneItem.
  EXPECT_EQ(Texts(choices), (std::vector<std::wstring>{L"c", L"rig"}));
  // The choices do not limit what can be set: "l" is missing from the list, yet its id still
  // resolves.
  set.SetStringValue(other, U"l");
  EXPECT_EQ(Member<MovenaGL::S3DSceneComposer::ItemSerializer>(set, U"other"), composition->FindItemByPath(L"l"));
}

TEST_F(ObjectReferenceProperties, SceneItemChoicesWithoutACompositionAreAnEmptyList) {
  S3DSceneCustomItem *rig = Rig("<Lamp id=\"a\"/>");
  ASSERT_NE(rig, nullptr);
  // A property set of the same class outside any composition.
  struct Loose : S3DSceneCustomProperty {
    MovenaGL::S3DSceneComposer::Composition *GetComposition() override { return nullptr; }
    MovenaGL::S3DSceneComposer *GetComposer() override { return composerOf; }
    MovenaGL::S3DSceneComposer *composerOf = nullptr;
  } loose;
  loose.composerOf = composer.get();
  // Built over the rig's script object, so the set has the same members, while the overrides above
  // decide which composition and composer it sees.
  loose.BuildProperties(*vm, *rig->GetScriptObject());
  SSystem::SStringArray choices;
  // True with an empty list means the member takes choices but has none here. Lamp "a" exists in
  // the fixture's composition, which this set does not report.
  EXPECT_TRUE(loose.ListValueChoices(Index(loose, U"target"), choices));
  EXPECT_EQ(choices.GetLength(), 0u);
  loose.composerOf = nullptr;  // no composer: no list at all
  // The index is still found because the properties stay built; only the answer about choices
  // changes.
  EXPECT_FALSE(loose.ListValueChoices(Index(loose, U"target"), choices));
}

}  // namespace
}  // namespace sorvath_hosting_test
