// The script object instance controller read from scene-file text on a billboard, with a
// double of each language's class table installed in its slot: which language binds, the
// member parameters and their conversions, enumerations, and the carry-over of a re-resolve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/items/billboards/s3d_billboard_serializer.h"
#include "scene3d/items/script/s3d_scene_script_instance.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using MovenaGL::S3DSceneComposer;
using MovenaGL::S3DSceneScriptInstance;
using R = MovenaGL::S3DScriptClassRuntime;

// A language whose classes are lists of members; instances keep their values by name.
class DoubleRuntime : public R {
 public:
  // Shared by the instance and the runtime's last pointer, so a test can read and change member
  // values behind the controller's back, even after the instance itself is gone.
  struct Store {
    std::map<std::wstring, Value> values;
    int holds = 0;  // counts handed out with the object
  };
  class DoubleInstance : public Instance {
   public:
    explicit DoubleInstance(std::shared_ptr<Store> store) : store_(std::move(store)) {}
    bool GetMember(const wchar_t *name, Value &value) override {
      auto found = store_->values.find(name);
      if (found == store_->values.end()) return false;
      value = found->second;
      return true;
    }
    bool SetMember(const wchar_t *name, const Value &value) override {
      auto found = store_->values.find(name);
      // An unknown name or a value of another kind is refused and nothing is stored, so a write
      // cannot bring back a member that a test has erased.
      if (found == store_->values.end() || found->second.kind != value.kind) return false;
      found->second = value;
      return true;
    }
    Calmeth::CMObject *HoldCalmethObject() override {
      ++store_->holds;
      // The address of the counter serves as the object: not null, distinct for each store, and
      // good for comparing pointers but not for use as a real CMObject.
      return reinterpret_cast<Calmeth::CMObject *>(&store_->holds);
    }
    std::shared_ptr<Store> store_;
  };
  class DoubleClass : public Class {
   public:
    // Takes its own copy of the member list, so a later change to the classes map is not seen
    // until the class is looked up again.
    DoubleClass(DoubleRuntime *owner, std::vector<Member> members) : owner_(owner), members_(std::move(members)) {}
    uint64_t GetMemberCount() override { return members_.size(); }
    bool GetMemberAt(uint64_t index, Member &member) override {
      if (index >= members_.size()) return false;
      member = members_[index];
      return true;
    }
    Instance *NewInstance() override {
      auto store = std::make_shared<Store>();
      for (const Member &m : members_) {
        Value v;
        v.kind = m.kind;
        // Byte sizes indexed by the kind's number, so the order must follow the kind constants,
        // and a new kind needs an entry here or the lookup runs past the end. A size of 0 leaves
        // bytes empty, as for the reals, integers and texts, which the tests read from fields of
        // their own.
        static const size_t sizes[] = {0, 0, 0, 0, 0, 16, 12, 16, 36, 4, 8, 64};
        v.bytes.assign(sizes[m.kind], 0);
        store->values[m.name] = v;
      }
      // Repointed at each new instance, so a reference taken from the previous store no longer
      // shows what the controller uses.
      owner_->last = store;
      return new DoubleInstance(store);
    }
    DoubleRuntime *owner_;
    std::vector<Member> members_;
  };

  // The name must match exactly, case included. A fresh object is made for each successful lookup
  // and the double keeps no pointer to it, so releasing it is up to the caller.
  Class *FindClass(S3DSceneComposer *, const wchar_t *name) override {
    auto found = classes.find(name);
    return found != classes.end() ? new DoubleClass(this, found->second) : nullptr;
  }
  void ListClassNames(S3DSceneComposer *, SSystem::SStringArray &names) override {
    for (const auto &c : classes) names.AddCopy(SSystem::SString(c.first.c_str()));
  }

  std::map<std::wstring, std::vector<Member>> classes;
  std::shared_ptr<Store> last;  // the newest instance's values
};

R::Member Member(const wchar_t *name, int32_t kind, const wchar_t *annotation = L"") {
  R::Member m;
  m.name = name;
  m.kind = kind;
  m.annotation = annotation;
  return m;
}

class ScriptInstance : public items_test::ComposedItems {
 protected:
  // The doubles go into their slots before a test builds its scene, because classes are looked up
  // while the controllers are being made from the scene text.
  void SetUp() override {
    ComposedItems::SetUp();
    MovenaGL::InstallScriptClassRuntime(R::slotSorvath, &sorvath);
    MovenaGL::InstallScriptClassRuntime(R::slotCalmeth, &calmeth);
  }
  void TearDown() override {
    // The composition goes first, so that its controllers let go of their instances while the
    // doubles are still installed. The slots are then emptied because they point at members of
    // this fixture, which is about to be destroyed.
    composition.reset();
    MovenaGL::InstallScriptClassRuntime(R::slotSorvath, nullptr);
    MovenaGL::InstallScriptClassRuntime(R::slotCalmeth, nullptr);
    ComposedItems::TearDown();
  }
  // Builds a billboard holding the given controllers and returns the first of them, or null if
  // that is not a script instance. The composition from an earlier call is released here, so a
  // pointer that call returned must not be used afterwards.
  S3DSceneScriptInstance *Make(const std::string &controller) {
    composition = Build("<billboard id=\"h\"><controllers>" + controller + "</controllers></billboard>");
    EXPECT_NE(composition, nullptr);
    if (composition == nullptr) return nullptr;
    auto *holder = Find<MovenaGL::S3DBillboardSerializer>(*composition, L"h");
    S3DSceneComposer::Controller *c = holder != nullptr ? holder->GetControllerAt(0) : nullptr;
    return c != nullptr ? BSLCast<S3DSceneScriptInstance>(static_cast<BSLObject *>(c)) : nullptr;
  }
  // Looks in the newest Calmeth instance, so one must have been made. A name that is not there is
  // added with an empty value instead of failing, so a misspelt name shows up as a wrong value.
  R::Value &Held(const wchar_t *name) { return calmeth.last->values[name]; }
  MovenaGL::S3DBillboardSerializer *Holder() { return Find<MovenaGL::S3DBillboardSerializer>(*composition, L"h"); }

  // Declared before the composition so that they are destroyed after it, as members go in reverse
  // order.
  DoubleRuntime sorvath, calmeth;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
};

TEST_F(ScriptInstance, BothTagsMakeOneClassAndSorvathIsAskedFirst) {
  std::unique_ptr<S3DSceneComposer::Controller> a(manager.CreateController(L"calmeth_instance"));
  std::unique_ptr<S3DSceneComposer::Controller> b(manager.CreateController(L"script_obj_instance"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(static_cast<BSLObject *>(a.get())->GetRuntimeClass(), &S3DSceneScriptInstance::kClassRecord);
  EXPECT_EQ(static_cast<BSLObject *>(b.get())->GetRuntimeClass(), &S3DSceneScriptInstance::kClassRecord);
  // Not attached: nothing is bound.
  b->SetStringValue(0, L"Both");
  // The one parameter is the class name at index 0; parameters for members start at 1.
  EXPECT_EQ(b->GetParameterCount(), 1u);

  // The two classes named Both differ in their member's name, so finding s or c as parameter 1
  // shows which language answered. A slot of kSlotCount stands for no binding.
  sorvath.classes[L"Both"] = {Member(L"s", R::kindReal)};
  calmeth.classes[L"Both"] = {Member(L"c", R::kindReal)};
  calmeth.classes[L"Only"] = {Member(L"c", R::kindReal)};
  struct Row {
    const char *prototype;
    uint32_t slot;
    const wchar_t *member;
  } rows[] = {{"Both", R::slotSorvath, L"s"}, {"Only", R::slotCalmeth, L"c"}, {"None", R::kSlotCount, nullptr}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.prototype);
    S3DSceneScriptInstance *s = Make("<calmeth_instance><prototype value=\"" + std::string(row.prototype) +
                                     "\"/></calmeth_instance>");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetBoundRuntime(), row.slot);
    EXPECT_EQ(s->GetParameterCount(), row.member != nullptr ? 2u : 1u);
    if (row.member != nullptr) {
      EXPECT_EQ(s->FindParameter(row.member), 1);
    }
  }
}

TEST_F(ScriptInstance, MembersBecomeParametersWithTheirAnnotationsAndScenesValues) {
  // Parameters follow the order of this list with the skipped member closed up: speed 1, count 2,
  // label 3, at 4, tint 5, broken 6. With the class name at 0 that makes 7.
  calmeth.classes[L"Shot"] = {
      Member(L"speed", R::kindReal, L"<name>速度</name><desc>弾の速度</desc><range min=\"-2\" max=\"8\"/>"),
      Member(L"count", R::kindInteger),
      Member(L"handle", R::kindNone),
      Member(L"label", R::kindText),
      Member(L"at", R::kindVector3D4),
      Member(L"tint", R::kindRGBColor),
      Member(L"broken", R::kindBoolean, L"<<name <desc"),
  };
  S3DSceneScriptInstance *s =
      Make("<script_obj_instance><prototype value=\"Shot\"/><speed value=\"2.5\"/><count value=\"7\"/>"
           "<label value=\"hello\"/></script_obj_instance>");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->GetParameterCount(), 7u);  // the member of no kind is skipped
  EXPECT_EQ(s->FindParameter(L"handle"), -1);
  EXPECT_EQ(composer_test::Utf8(SSystem::SString(s->GetParameterFriendlyName(1))), "速度");
  EXPECT_EQ(composer_test::Utf8(SSystem::SString(s->GetParameterDescription(1))), "弾の速度");
  double low = 0, high = 0;
  EXPECT_TRUE(s->GetParameterRange(1, low, high));
  EXPECT_EQ(low, -2);
  EXPECT_EQ(high, 8);
  EXPECT_EQ(s->GetParameterFlags(1), 0x1040u);
  // Without annotation: its own name, no description, 0 to 1.
  EXPECT_STREQ(s->GetParameterFriendlyName(2), L"count");
  EXPECT_EQ(s->GetParameterDescription(2), nullptr);
  // The variables still hold -2 and 8 from the call above, so the 0 and 1 that follow prove that
  // the outputs are written even when the result is false.
  EXPECT_FALSE(s->GetParameterRange(2, low, high));
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 1);
  // An annotation that cannot be parsed does not cost the member its parameter; it falls back to
  // the member's own name.
  EXPECT_STREQ(s->GetParameterFriendlyName(6), L"broken");
  EXPECT_EQ(s->GetParameterType(4), S3DSceneComposer::typePosition);
  EXPECT_EQ(s->GetParameterType(5), S3DSceneComposer::typeColor);
  EXPECT_EQ(composer_test::Utf8(SSystem::SString(s->GetParameterCategoryName(1))), "メンバ変数");

  // The scene file's values reached the instance.
  EXPECT_EQ(Held(L"speed").real, 2.5);
  EXPECT_EQ(Held(L"count").integer, 7);
  EXPECT_EQ(Held(L"label").text, L"hello");
  EXPECT_NE(s->GetParameterSequencer(3), nullptr) << "a text always becomes a track default";
  EXPECT_STREQ(s->GetStringValue(3), L"hello");

  // A colour rounds and clamps into blue, green, red and a fourth byte of 0.
  s->SetVectorValue(5, {{300, -5, 128.4}});
  // Red 300 clamps to 255, green -5 to 0 and blue 128.4 rounds to 128; stored blue first, that is
  // 128, 0, 255, 0. Reading back gives the stored numbers in red, green, blue order, not the ones
  // that were set.
  EXPECT_EQ(Held(L"tint").bytes, (std::vector<uint8_t>{128, 0, 255, 0}));
  const S3DSceneComposer::Vector3 tint = s->GetVectorValue(5);
  EXPECT_EQ(std::vector<double>(tint.v, tint.v + 3), (std::vector<double>{255, 0, 128}));
  // A position changes the first three reals only.
  const float w = 9.5f;
  // The fourth real starts at byte 12, after three of 4 bytes. It is planted directly in the store
  // so that a write of all four would be noticed.
  std::memcpy(Held(L"at").bytes.data() + 12, &w, 4);
  s->SetVectorValue(4, {{1, 2, 3}});
  float at[4];
  std::memcpy(at, Held(L"at").bytes.data(), 16);
  EXPECT_EQ(std::vector<float>(at, at + 4), (std::vector<float>{1, 2, 3, 9.5f}));
  // A value the instance does not hold falls back to the track.
  calmeth.last->values.erase(L"speed");
  // The answer is 0 and not the 2.5 of the scene file: that number had reached the instance, and
  // the fallback does not know it.
  EXPECT_EQ(s->GetRealValue(1), 0);
}

// A quaternion member is edited as a rotation: read as the matrix it turns by, written back
// as the quaternion of the matrix given.
TEST_F(ScriptInstance, AQuaternionMemberReadsAndWritesAsItsRotation) {
  calmeth.classes[L"Turn"] = {Member(L"spin", R::kindQuaternion)};
  S3DSceneScriptInstance *s = Make("<script_obj_instance><prototype value=\"Turn\"/></script_obj_instance>");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->GetParameterType(1), S3DSceneComposer::typeRotation);
  // A quarter turn about z, stored w, x, y, z.
  const float half = static_cast<float>(std::sqrt(0.5));
  // The cosine and sine of half of 90 degrees are both the root of 0.5, so w and z are equal. The
  // matrix entry in row 0, column 1 is then 2(xy - wz) = -1, which fixes the direction of the
  // turn.
  const float wxyz[4] = {half, 0, 0, half};
  std::memcpy(Held(L"spin").bytes.data(), wxyz, 16);
  const S3DSceneComposer::Matrix3 m = s->GetMatrixValue(1);
  const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], quarter[i], 1e-6) << i;
  // A half turn about x written: w 0, x 1 (or its negation).
  S3DSceneComposer::Matrix3 half_turn;
  // The diagonal sums to -1, which makes w 0, so a conversion that divides by w would fail on this
  // matrix.
  const double flip[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  std::copy(flip, flip + 9, half_turn.m);
  s->SetMatrixValue(1, half_turn);
  float back[4];
  std::memcpy(back, Held(L"spin").bytes.data(), 16);
  EXPECT_NEAR(back[0], 0, 1e-6);
  // A quaternion and its negation are the same rotation, so the sign of x is left open.
  EXPECT_NEAR(std::fabs(back[1]), 1, 1e-6);
  EXPECT_NEAR(back[2], 0, 1e-6);
  EXPECT_NEAR(back[3], 0, 1e-6);
}

TEST_F(ScriptInstance, AnEnumerationShowsOnlyTheChoiceItsMemberHolds) {
  calmeth.classes[L"Mode"] = {Member(L"mode", R::kindInteger,
                                     L"<selector><enum name=\"slow\" num=\"1\"/><enum name=\"fast\" num=\"3\"/>"
                                     L"<enum name=\"none\"/></selector>")};
  S3DSceneScriptInstance *s = Make("<script_obj_instance><prototype value=\"Mode\"/></script_obj_instance>");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetParameterType(1), S3DSceneComposer::typeSelector);
  EXPECT_EQ(s->GetParameterFlags(1), 0x100Cu);
  SSystem::SStringArray choices;
  EXPECT_TRUE(s->ListValueChoices(1, choices));
  EXPECT_EQ(choices.GetLength(), 3u);
  // The choices stand for 1, 3 and, for the one without a num, 0. The value 2 matches none of
  // them, so there is no text to show.
  Held(L"mode").integer = 2;
  EXPECT_EQ(s->GetStringValue(1), nullptr);
  s->SetStringValue(1, L"fast");
  EXPECT_EQ(Held(L"mode").integer, 3);
  EXPECT_STREQ(s->GetStringValue(1), L"fast");
  // Choice names are case-sensitive, and an unknown one leaves the member at 3.
  s->SetStringValue(1, L"Fast");
  EXPECT_EQ(Held(L"mode").integer, 3);
  s->SetStringValue(1, L"none");
  EXPECT_EQ(Held(L"mode").integer, 0);
}

TEST_F(ScriptInstance, AReResolveKeepsSurvivingKeysValuesAndTracks) {
  calmeth.classes[L"Kept"] = {Member(L"a", R::kindReal), Member(L"b", R::kindReal), Member(L"t", R::kindText)};
  S3DSceneScriptInstance *s = Make("<script_obj_instance><prototype value=\"Kept\"/></script_obj_instance>");
  ASSERT_NE(s, nullptr);
  // The tracks for a and b are made by hand, since a real, unlike a text, may have none. The
  // values set next then reach both the member and its track.
  ASSERT_NE(s->GetOrCreateParameterSequencer(1), nullptr);
  ASSERT_NE(s->GetOrCreateParameterSequencer(2), nullptr);
  s->SetRealValue(1, 4.25);
  s->SetRealValue(2, 7);
  s->SetStringValue(3, L"kept text");
  // Member and track now disagree, 9.5 against 4.25, so the checks below can tell which source
  // each carried value came from.
  Held(L"a").real = 9.5;  // the script changed the member behind the track
  // The class now has a new member first and has lost b.
  calmeth.classes[L"Kept"] = {Member(L"n", R::kindBoolean), Member(L"a", R::kindReal), Member(L"t", R::kindText)};
  // This call makes the controller look its class up again; until then it still works with the old
  // member list. The new parameters are the class name, n, a and t, so a moves from index 1 to 2.
  s->CollectSequenceFlags(0, nullptr, 8);
  ASSERT_EQ(s->GetParameterCount(), 4u);
  EXPECT_EQ(s->FindParameter(L"b"), -1);
  EXPECT_EQ(s->FindParameter(L"a"), 2);
  EXPECT_EQ(Held(L"a").real, 9.5);
  EXPECT_EQ(s->GetRealValue(2), 9.5);
  ASSERT_NE(s->GetParameterSequencer(2), nullptr);
  EXPECT_EQ(s->GetParameterSequencer(2)->GetRealValue(-1), 4.25) << "the track keeps its own default";
  // Index 1 had the track of a before and now belongs to n. Tracks are carried over by member
  // name, not by position.
  EXPECT_EQ(s->GetParameterSequencer(1), nullptr);
  EXPECT_EQ(Held(L"t").text, L"kept text");
}

// Naming the bound class again keeps a Calmeth instance, but remakes a Sorvath one.
TEST_F(ScriptInstance, TheSameClassNamedAgainRemakesOnlyASorvathInstance) {
  struct Row {
    DoubleRuntime *runtime;
    const char *language;
    bool remade;
  } rows[] = {{&calmeth, "calmeth", false}, {&sorvath, "sorvath", true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.language);
    DoubleRuntime &runtime = *row.runtime;
    runtime.classes[L"Again"] = {Member(L"r", R::kindReal)};
    S3DSceneScriptInstance *s = Make("<script_obj_instance><prototype value=\"Again\"/></script_obj_instance>");
    ASSERT_NE(s, nullptr);
    s->SetRealValue(1, 5);
    // Holding the first store keeps its memory in use, so a remade instance cannot get the same
    // address and pass for the old one.
    const std::shared_ptr<DoubleRuntime::Store> first = runtime.last;
    s->SetStringValue(0, L"Again");
    EXPECT_EQ(runtime.last != first, row.remade);
    // A remade instance starts from 0: naming the class again does not carry values over as a
    // re-resolve does.
    EXPECT_EQ(s->GetRealValue(1), row.remade ? 0 : 5);
    // Sorvath is asked first, so with the rows the other way round a class left behind there would
    // take the Calmeth row's binding.
    runtime.classes.clear();
  }
}

TEST_F(ScriptInstance, AnItemFindsItsControllersByTheClassTheyHoldAndHandsOutTheirObjects) {
  calmeth.classes[L"Target"] = {Member(L"a", R::kindReal)};
  // The result is ignored because the first controller is a bullet_drawer, not a script instance.
  Make("<bullet_drawer id=\"d\"/><script_obj_instance id=\"none\"/>"
       "<script_obj_instance id=\"t\"><prototype value=\"Target\"/></script_obj_instance>");
  MovenaGL::S3DBillboardSerializer *item = Holder();
  ASSERT_NE(item, nullptr);
  // Despite its name, FindControllerByID compares the bound class, Target, while GetControllerAs
  // takes the id, t. A null name finds the script instance that has no class and passes over the
  // bullet_drawer.
  EXPECT_EQ(item->FindControllerByID(L"Target"), item->GetControllerAs(L"t"));
  EXPECT_EQ(item->FindControllerByID(nullptr), item->GetControllerAs(L"none"));
  EXPECT_EQ(item->FindControllerByID(L"target"), nullptr);
  EXPECT_EQ(item->FindControllerObjectByID(L"Target"), reinterpret_cast<Calmeth::CMObject *>(&calmeth.last->holds));
  // One object was handed out, so one hold was counted; finding the controller alone takes none.
  EXPECT_EQ(calmeth.last->holds, 1);
  EXPECT_EQ(item->FindControllerObjectByID(L""), nullptr) << "no instance, no object";
  EXPECT_EQ(item->FindControllerSorvathObjectByID(L"Target"), nullptr);
}

TEST_F(ScriptInstance, AClassWithMoreMembersThanTheBoundKeepsTheFirst) {
  std::vector<R::Member> many;
  std::wstring choices;
  for (int i = 0; i < 5000; ++i) choices += L"<enum name=\"c" + std::to_wstring(i) + L"\" num=\"" + std::to_wstring(i) + L"\"/>";
  // The enumeration comes first so that it survives the cut in members, which lets one class test
  // both bounds. Its 5000 choices must stay above kMaxChoices for the second check to hold.
  many.push_back(Member(L"e", R::kindInteger, (L"<selector>" + choices + L"</selector>").c_str()));
  for (uint64_t i = 0; i < S3DSceneScriptInstance::kMaxMembers + 100; ++i) {
    many.push_back(Member((L"m" + std::to_wstring(i)).c_str(), R::kindReal));
  }
  calmeth.classes[L"Many"] = many;
  S3DSceneScriptInstance *s = Make("<script_obj_instance><prototype value=\"Many\"/></script_obj_instance>");
  ASSERT_NE(s, nullptr);
  // The list has kMaxMembers + 101 entries, the enumeration included, so the last 101 are dropped.
  // The class name at index 0 does not count towards the bound.
  EXPECT_EQ(s->GetParameterCount(), 1 + S3DSceneScriptInstance::kMaxMembers);
  SSystem::SStringArray names;
  EXPECT_TRUE(s->ListValueChoices(1, names));
  EXPECT_EQ(names.GetLength(), S3DSceneScriptInstance::kMaxChoices);
}

}  // namespace
