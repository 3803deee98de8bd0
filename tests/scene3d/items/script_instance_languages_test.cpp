// A scene file whose own scripts define a Sorvath class and a Calmeth class, loaded with both
// languages hosted as the engine starts them: its "script_obj_instance" and "calmeth_instance"
// controllers hold instances of those classes, their member parameters read the values the
// scene file gave, writes land in the script objects (read back by the languages themselves),
// and a class no machine knows binds nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bindings/sorvath/hosting/l_instant_evaluator.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/machine/cm_engine_call.h"
#include "calmeth/values/object/cm_object.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/billboards/s3d_billboard_serializer.h"
#include "scene3d/items/script/s3d_scene_script_instance.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/file/file_confinement.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/composer/composer_files_support.h"
#include "tests/scene3d/composer/composer_test_support.h"
#include "tests/scene3d/scene_test_support.h"
#include "tools/scene_render/scene_start.h"

namespace {

using MovenaGL::S3DSceneComposer;
using MovenaGL::S3DSceneScriptInstance;
using R = MovenaGL::S3DScriptClassRuntime;

// Loads a scene from the fixture folder with both script languages running and checks its script
// instance controllers from two sides: through their parameters, and through expressions and
// members read by the languages themselves. SetUp starts the hosting, the manager's machines and
// the composer, loads the file and finds the item "holder", whose controllers the tests fetch by
// id. The Sorvath helpers compile text against the instance's class and run it with its object as
// this; the Calmeth helpers fetch members through the context. TearDown lets go in the opposite
// order.
std::filesystem::path FixtureFolder() { return std::filesystem::path(RUXAL_FIXTURE_DIR) / "scene3d" / "script_instance"; }

class ScriptInstanceLanguages : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    // The hosting comes before the manager and is given up after it, so it is there for as long as
    // the machines are.
    hosting = std::make_unique<scene_render::SceneScriptHosting>();
    manager = std::make_unique<MovenaGL::S3DCompositionManager>();
    manager->InitializeScriptMachines(nullptr, nullptr, 0, nullptr);
    ASSERT_NE(manager->GetSorvathMachine(), nullptr);
    ASSERT_NE(manager->GetCalmethMachine(), nullptr);
    composer = std::make_unique<composer_test::RecordingComposer>(manager.get());
    // As a game opens its scene: the file from its (read-only) game folder, its scripts beside it.
    SSystem::SetConfinementRoots({FixtureFolder().string()}, {});
    ASSERT_EQ(composer->LoadFile((FixtureFolder() / "scene.xml").wstring().c_str()), 0u);
    S3DSceneComposer::CompositionInfo *info = composer->FindCompositionInfo(L"stage", false);
    ASSERT_NE(info, nullptr);
    // The fixture owns the composition from here on, while the holder found in it is a plain
    // pointer that is good only as long as the composition lives.
    composition.reset(composer->CreateComposition(info, nullptr, 0));
    ASSERT_NE(composition, nullptr);
    BSLObject *found = composition->FindItemByPath(L"holder");
    holder = found != nullptr ? BSLCast<MovenaGL::S3DBillboardSerializer>(found) : nullptr;
    ASSERT_NE(holder, nullptr);
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(composer->messages.empty()) << composer->messages.front();
  }
  void TearDown() override {
    // The task is an object of the Sorvath machine, so it is released before the manager that
    // holds the machine. The composition, whose controllers hold script objects, also goes before
    // it.
    task = Sorvath::LObjPtr();
    composition.reset();
    composer.reset();
    manager.reset();
    hosting.reset();
    SSystem::ClearConfinementRoots();
    scene_test::SceneTest::TearDown();
  }

  // Null both for an id the holder does not have and for a controller of another type.
  S3DSceneScriptInstance *Controller(const wchar_t *id) {
    S3DSceneComposer::Controller *c = holder->GetControllerAs(id);
    return c != nullptr ? BSLCast<S3DSceneScriptInstance>(static_cast<BSLObject *>(c)) : nullptr;
  }

  Sorvath::LClass *ClassOf(S3DSceneScriptInstance &c) {
    // Copies the name unit by unit into the wider text that the machine takes, which is enough for
    // the plain class names of the fixture.
    const std::wstring name = c.GetScriptClassText();
    return manager->GetSorvathMachine()->GetClassPathAs(std::u32string(name.begin(), name.end()).c_str());
  }
  // A Sorvath expression evaluated with the instance's object as this, as a script reads it.
  Sorvath::LValue SorvathRead(S3DSceneScriptInstance &c, const char32_t *expression, int32_t result) {
    Sorvath::LVirtualMachine *vm = manager->GetSorvathMachine();
    // Made at the first read, because it needs the machine's task class, and then shared by all
    // later reads and runs of the test.
    if (!task) task = Sorvath::LObjPtr::Adopt(new Sorvath::LTaskObj(vm->m_pTaskClass));
    // HoldSorvathObject gives a reference that the caller has to return. Adopt takes that one over
    // without adding another, so leaving the function releases it.
    Sorvath::LObjPtr object = Sorvath::LObjPtr::Adopt(c.HoldSorvathObject());
    Sorvath::LInstantEvaluator evaluator(vm);
    // Compiling against the instance's class lets an expression name a member directly, as in
    // "speed" or "at.y".
    if (!object || !evaluator.CompileExpression(expression, ClassOf(c), result, nullptr)) {
      // A fatal assertion would not compile in a function that returns a value, so the failure is
      // recorded and an empty value is given back.
      ADD_FAILURE() << "cannot read " << (object ? "the member" : "the object");
      return Sorvath::LValue();
    }
    return evaluator.CallFunction(static_cast<Sorvath::LTaskObj *>(task.Get()), object.Get()).m_valResult;
  }
  double SorvathReal(S3DSceneScriptInstance &c, const char32_t *e) {
    return SorvathRead(c, e, Sorvath::LInstantEvaluator::resultDouble).GetDouble();
  }
  int64_t SorvathInteger(S3DSceneScriptInstance &c, const char32_t *e) {
    return SorvathRead(c, e, Sorvath::LInstantEvaluator::resultLong).GetInt();
  }
  std::string SorvathText(S3DSceneScriptInstance &c, const char32_t *e) {
    Sorvath::LVirtualMachine *vm = manager->GetSorvathMachine();
    if (!task) task = Sorvath::LObjPtr::Adopt(new Sorvath::LTaskObj(vm->m_pTaskClass));
    Sorvath::LObjPtr object = Sorvath::LObjPtr::Adopt(c.HoldSorvathObject());
    Sorvath::LInstantEvaluator evaluator(vm);
    // Here an unreadable expression gives a marker text, and the comparison in the test reports
    // it.
    if (!object || !evaluator.CompileExpression(e, ClassOf(c), -1, nullptr)) return "(unreadable)";
    return composer_test::Utf8(evaluator.EvaluateString(static_cast<Sorvath::LTaskObj *>(task.Get()), object.Get()));
  }

  // Statements run with the instance's object as this, as a script of the game changes it.
  void SorvathRun(S3DSceneScriptInstance &c, const char32_t *statements) {
    Sorvath::LVirtualMachine *vm = manager->GetSorvathMachine();
    if (!task) task = Sorvath::LObjPtr::Adopt(new Sorvath::LTaskObj(vm->m_pTaskClass));
    Sorvath::LObjPtr object = Sorvath::LObjPtr::Adopt(c.HoldSorvathObject());
    Sorvath::LInstantEvaluator evaluator(vm);
    // The text is compiled as statements, so it can assign, as in "plane.w = 6;". This helper
    // returns nothing, so a fatal assertion may be used, but it ends the helper and not the test.
    ASSERT_TRUE(object && evaluator.CompileStatements(statements, ClassOf(c), -1, nullptr))
        << composer_test::Utf8(evaluator.message);
    evaluator.CallFunction(static_cast<Sorvath::LTaskObj *>(task.Get()), object.Get());
  }

  // A Calmeth member (a dotted path one level into a structure) as the language reads it.
  Calmeth::CMObject *CalmethMember(S3DSceneScriptInstance &c, const wchar_t *name, const wchar_t *field = nullptr) {
    Calmeth::CMContext *ctx = manager->GetCalmethContext();
    Calmeth::CMObject *object = c.HoldCalmethObject();
    if (object == nullptr) return nullptr;
    Calmeth::CMObject *member = object->GetMember(ctx, name);
    // The object was held only to fetch the member, so it is given back at once, whether or not
    // the member was found.
    ctx->ReleaseObject(object);
    if (member == nullptr || field == nullptr) return member;
    Calmeth::CMObject *inner = member->Dereference()->GetMember(ctx, field);
    // The structure has done its part once the field is fetched; only the field is left for the
    // caller to release.
    ctx->ReleaseObject(member);
    return inner;
  }
  double CalmethReal(S3DSceneScriptInstance &c, const wchar_t *name, const wchar_t *field = nullptr) {
    Calmeth::CMObject *member = CalmethMember(c, name, field);
    // Stays at -1 when there is no number to read, next to the failure that is recorded for it.
    double value = -1;
    if (member == nullptr || !member->Dereference()->GetNumber(value)) ADD_FAILURE() << "no number member";
    manager->GetCalmethContext()->ReleaseObject(member);
    return value;
  }
  std::string CalmethText(S3DSceneScriptInstance &c, const wchar_t *name) {
    Calmeth::CMObject *member = CalmethMember(c, name);
    SSystem::SString text;
    if (member == nullptr || !member->Dereference()->ToText(text)) ADD_FAILURE() << "no text member";
    manager->GetCalmethContext()->ReleaseObject(member);
    return composer_test::Utf8(text);
  }

  // Members are destroyed from the last to the first, so this order of declaration gives the same
  // order of release as TearDown: task, composition, composer, manager, hosting.
  std::unique_ptr<scene_render::SceneScriptHosting> hosting;
  std::unique_ptr<MovenaGL::S3DCompositionManager> manager;
  std::unique_ptr<composer_test::RecordingComposer> composer;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
  MovenaGL::S3DBillboardSerializer *holder = nullptr;
  Sorvath::LObjPtr task;
};

// Makes a list of the three components, so that one check compares the whole vector and prints it
// on failure.
std::vector<double> Components(const S3DSceneComposer::Vector3 &v) { return {v.v[0], v.v[1], v.v[2]}; }

TEST_F(ScriptInstanceLanguages, EachLanguagesClassBindsWithItsMembersHoldingTheScenesValues) {
  S3DSceneScriptInstance *sv = Controller(L"sv");
  S3DSceneScriptInstance *cm = Controller(L"cm");
  ASSERT_NE(sv, nullptr);
  ASSERT_NE(cm, nullptr);
  ASSERT_EQ(sv->GetBoundRuntime(), R::slotSorvath);
  ASSERT_EQ(cm->GetBoundRuntime(), R::slotCalmeth);

  // The classes of both languages go through the same checks; the columns hold what differs
  // between them: how many parameters there are, the number of the member category and the type of
  // "label".
  struct Row {
    const char *name;
    S3DSceneScriptInstance *c;
    uint32_t count;  // "prototype" and the members the scene can edit
    uint32_t category;
    int32_t label;  // a plain String member is text; a Calmeth one has always been a selector
  } rows[] = {{"sorvath", sv, 6, 7, S3DSceneComposer::typeCommand}, {"calmeth", cm, 7, 1, S3DSceneComposer::typeSelector}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    S3DSceneScriptInstance &c = *row.c;
    EXPECT_EQ(c.GetParameterCount(), row.count);
    const int64_t speed = c.FindParameter(L"speed");
    // Index 0 is "prototype" and -1 means not found, so a real member has to be above 0.
    ASSERT_GT(speed, 0);
    EXPECT_EQ(composer_test::Utf8(SSystem::SString(c.GetParameterFriendlyName(speed))), "速さ");
    EXPECT_EQ(composer_test::Utf8(SSystem::SString(c.GetParameterDescription(speed))), "弾の速さ");
    double low = -1, high = -1;
    EXPECT_TRUE(c.GetParameterRange(speed, low, high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 10);
    EXPECT_EQ(c.GetParameterType(speed), S3DSceneComposer::typeScalar);
    EXPECT_EQ(c.GetParameterType(c.FindParameter(L"count")), S3DSceneComposer::typeInteger);
    EXPECT_EQ(c.GetParameterType(c.FindParameter(L"on")), S3DSceneComposer::typeBoolean);
    EXPECT_EQ(c.GetParameterType(c.FindParameter(L"label")), row.label);
    // The category number sits in the upper bits of the flags. It is compared after the shift and
    // then used to ask for the category's name.
    EXPECT_EQ(c.GetParameterFlags(c.FindParameter(L"count")) >> S3DSceneComposer::attrCategoryShift, row.category);
    EXPECT_EQ(composer_test::Utf8(SSystem::SString(c.GetParameterCategoryName(row.category))), "メンバ変数");
    EXPECT_EQ(c.GetParameterType(c.FindParameter(L"at")), S3DSceneComposer::typeDirection);
    EXPECT_STREQ(c.GetParameterFriendlyName(c.FindParameter(L"count")), L"Count");
  }
  EXPECT_EQ(sv->FindParameter(L"hidden"), -1) << "a member without a definition is no parameter";

  // What the scene file gave, read through the controllers.
  EXPECT_EQ(sv->GetRealValue(sv->FindParameter(L"speed")), 2.5);
  EXPECT_EQ(sv->GetIntegerValue(sv->FindParameter(L"count")), 7);
  EXPECT_TRUE(sv->GetBooleanValue(sv->FindParameter(L"on")));
  EXPECT_STREQ(sv->GetStringValue(sv->FindParameter(L"label")), L"hello");
  EXPECT_EQ(Components(sv->GetVectorValue(sv->FindParameter(L"at"))), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(cm->GetRealValue(cm->FindParameter(L"speed")), 4.5);
  EXPECT_EQ(cm->GetIntegerValue(cm->FindParameter(L"count")), 9);
  EXPECT_TRUE(cm->GetBooleanValue(cm->FindParameter(L"on")));
  EXPECT_EQ(composer_test::Utf8(SSystem::SString(cm->GetStringValue(cm->FindParameter(L"label")))), "こんにちは");
  EXPECT_EQ(Components(cm->GetVectorValue(cm->FindParameter(L"at"))), (std::vector<double>{4, 5, 6}));
  EXPECT_STREQ(cm->GetStringValue(cm->FindParameter(L"mode")), L"fast");

  // ... and as the scripts themselves see their objects.
  EXPECT_EQ(SorvathReal(*sv, U"speed"), 2.5);
  EXPECT_EQ(SorvathInteger(*sv, U"count"), 7);
  // A boolean is read as an integer through a choice of 1 or 0, so the same helper serves for it.
  EXPECT_EQ(SorvathInteger(*sv, U"on ? 1 : 0"), 1);
  EXPECT_EQ(SorvathText(*sv, U"label"), "hello");
  EXPECT_EQ(SorvathReal(*sv, U"at.y"), 2);
  EXPECT_EQ(CalmethReal(*cm, L"speed"), 4.5);
  EXPECT_EQ(CalmethReal(*cm, L"count"), 9);
  // The scene names the choice "fast", but the member holds the number behind it, 3. The reads
  // above are the controller's side of the same values.
  EXPECT_EQ(CalmethReal(*cm, L"mode"), 3);
  EXPECT_EQ(CalmethText(*cm, L"label"), "こんにちは");
  EXPECT_EQ(CalmethReal(*cm, L"at", L"z"), 6);
}

TEST_F(ScriptInstanceLanguages, AParameterWriteReachesTheScriptObject) {
  // The two classes use the same member names, so one set of writes by name serves both languages.
  for (const wchar_t *id : {L"sv", L"cm"}) {
    S3DSceneScriptInstance *c = Controller(id);
    ASSERT_NE(c, nullptr);
    c->SetRealValue(c->FindParameter(L"speed"), 6.25);
    c->SetIntegerValue(c->FindParameter(L"count"), -4);
    c->SetBooleanValue(c->FindParameter(L"on"), false);
    c->SetStringValue(c->FindParameter(L"label"), L"changed");
    c->SetVectorValue(c->FindParameter(L"at"), {{7, 8, 9}});
  }
  S3DSceneScriptInstance &sv = *Controller(L"sv");
  EXPECT_EQ(SorvathReal(sv, U"speed"), 6.25);
  EXPECT_EQ(SorvathInteger(sv, U"count"), -4);
  EXPECT_EQ(SorvathInteger(sv, U"on ? 1 : 0"), 0);
  EXPECT_EQ(SorvathText(sv, U"label"), "changed");
  // One number checks three components: 7 + 8 * 10 + 9 * 100 is 987, and two swapped components
  // would give another sum.
  EXPECT_EQ(SorvathReal(sv, U"at.x + at.y * 10 + at.z * 100"), 987);
  S3DSceneScriptInstance &cm = *Controller(L"cm");
  EXPECT_EQ(CalmethReal(cm, L"speed"), 6.25);
  EXPECT_EQ(CalmethReal(cm, L"count"), -4);
  EXPECT_EQ(CalmethReal(cm, L"on"), 0);
  EXPECT_EQ(CalmethText(cm, L"label"), "changed");
  EXPECT_EQ(CalmethReal(cm, L"at", L"x") + CalmethReal(cm, L"at", L"y") * 10 + CalmethReal(cm, L"at", L"z") * 100, 987);
  cm.SetStringValue(cm.FindParameter(L"mode"), L"slow");
  // Writing the name of a choice stores its number: "slow" is 1, where the scene's "fast" was 3.
  EXPECT_EQ(CalmethReal(cm, L"mode"), 1);
}

// The colour the scene gave, (300, -5, 128.4), rounded and clamped into the structure's bytes.
TEST_F(ScriptInstanceLanguages, ACalmethStructureEditsItsFieldsInPlace) {
  S3DSceneScriptInstance *tint = Controller(L"tint");
  ASSERT_NE(tint, nullptr);
  ASSERT_EQ(tint->GetBoundRuntime(), R::slotCalmeth);
  // "prototype" and two members. The colour is one parameter, although it is a structure with four
  // fields of its own.
  ASSERT_EQ(tint->GetParameterCount(), 3u);
  EXPECT_STREQ(tint->GetParameterKey(1), L"colour");
  EXPECT_STREQ(tint->GetParameterKey(2), L"power");
  EXPECT_EQ(tint->GetParameterType(1), S3DSceneComposer::typeColor);
  EXPECT_EQ(composer_test::Utf8(SSystem::SString(tint->GetParameterFriendlyName(1))), "色");
  double low = -1, high = -1;
  EXPECT_TRUE(tint->GetParameterRange(2, low, high));
  EXPECT_EQ(high, 2);
  // 300 is cut to 255, -5 is raised to 0 and 128.4 is rounded to 128; reading the parameter gives
  // the stored bytes and not the numbers in the file.
  EXPECT_EQ(Components(tint->GetVectorValue(1)), (std::vector<double>{255, 0, 128}));
  EXPECT_EQ(tint->GetRealValue(2), 1.5);
  // The language reads its fields as signed bytes.
  EXPECT_EQ(CalmethReal(*tint, L"colour", L"red"), -1);
  EXPECT_EQ(CalmethReal(*tint, L"colour", L"green"), 0);
  EXPECT_EQ(CalmethReal(*tint, L"colour", L"blue"), -128);
  EXPECT_EQ(CalmethReal(*tint, L"colour", L"alpha"), 0);
  EXPECT_EQ(CalmethReal(*tint, L"power"), 1.5);
  // Values that fit are stored as they are, so blue reads as 3, the third part of the vector.
  tint->SetVectorValue(1, {{1, 2, 3}});
  EXPECT_EQ(CalmethReal(*tint, L"colour", L"blue"), 3);
}

// A Sorvath class's parameters are its property set's own: the types, flags and choices the
// member definitions give, not what a Calmeth member table could say.
TEST_F(ScriptInstanceLanguages, SorvathMembersPublishTheirOwnTypesFlagsAndChoices) {
  S3DSceneScriptInstance *c = Controller(L"kinds");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->GetBoundRuntime(), R::slotSorvath);
  // "prototype" and the seven members in the table below.
  ASSERT_EQ(c->GetParameterCount(), 8u);
  struct Row {
    const wchar_t *key;
    int32_t type;
    uint32_t flags;
  } rows[] = {
      {L"mode", S3DSceneComposer::typeSelector, 0x700C},   // a String choice
      {L"mask", S3DSceneComposer::typeInteger, 0x7020},    // unsigned
      {L"turn", S3DSceneComposer::typeRotation, 0x7000},   // a 3x3 matrix shown as a rotation
      {L"place", S3DSceneComposer::typeZoom, 0x7000},      // a double 3-vector shown as a zoom
      {L"plane", S3DSceneComposer::typeVector4, 0x7000},
      {L"target", S3DSceneComposer::typeSelector, 0x7004}, // a reference to a scene item
      {L"tint", S3DSceneComposer::typeColor, 0x7000},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(composer_test::Utf8(SSystem::SString(row.key)));
    const int64_t i = c->FindParameter(row.key);
    ASSERT_GT(i, 0);
    EXPECT_EQ(c->GetParameterType(i), row.type);
    EXPECT_EQ(c->GetParameterFlags(i), row.flags);
  }
  // Lists a member's choices as plain text. A member without choices fails the check inside, so
  // "mask" is asked for directly at the end.
  auto choices = [c](const wchar_t *key) {
    SSystem::SStringArray names;
    EXPECT_TRUE(c->ListValueChoices(c->FindParameter(key), names));
    std::vector<std::string> listed;
    for (uint32_t i = 0; i < names.GetLength(); ++i) listed.push_back(composer_test::Utf8(*names[i]));
    return listed;
  };
  // These are the captions. The member itself holds the text behind the caption, "fast" for
  // "Fast", as the next tests show.
  EXPECT_EQ(choices(L"mode"), (std::vector<std::string>{"Slow", "Fast"}));
  EXPECT_EQ(choices(L"target"), (std::vector<std::string>{"holder"})) << "the scene's items of the member's class";
  SSystem::SStringArray none;
  EXPECT_FALSE(c->ListValueChoices(c->FindParameter(L"mask"), none));
}

// What the scene file gave each member, as the controller answers it and as the script sees it.
TEST_F(ScriptInstanceLanguages, SorvathMembersHoldTheScenesValuesAtTheirOwnPrecision) {
  S3DSceneScriptInstance *c = Controller(L"kinds");
  ASSERT_NE(c, nullptr);
  auto at = [c](const wchar_t *key) { return c->FindParameter(key); };
  // The caption chooses; the member holds the choice's text.
  EXPECT_STREQ(c->GetStringValue(at(L"mode")), L"Fast");
  EXPECT_EQ(SorvathText(*c, U"mode"), "fast");
  // The value is above the largest signed 32-bit number, so it would come out negative if it were
  // handled as one on the way.
  EXPECT_EQ(SorvathInteger(*c, U"mask"), 3000000000);
  const S3DSceneComposer::Matrix3 turn = c->GetMatrixValue(at(L"turn"));
  EXPECT_EQ(std::vector<double>(turn.m, turn.m + 9), (std::vector<double>{0, -1, 0, 1, 0, 0, 0, 0, 1}));
  // In this quarter turn m1 is -1 and m3 is 1, so -1 * 10 + 1 is -9. The matrix with rows and
  // columns swapped would give 9.
  EXPECT_EQ(SorvathReal(*c, U"turn.m1 * 10 + turn.m3"), -9);
  // Doubles no float holds come through whole.
  EXPECT_EQ(Components(c->GetVectorValue(at(L"place"))), (std::vector<double>{0.1, -2.5, 123456789.125}));
  EXPECT_EQ(SorvathReal(*c, U"place.x"), 0.1);
  // A float has 24 bits of precision and could not keep the .125 behind a number of this size, so
  // a detour through float would show.
  EXPECT_EQ(SorvathReal(*c, U"place.z"), 123456789.125);
  // A float 4-vector reads with a fourth of 1 and keeps its stored fourth.
  double plane[4] = {};
  // Four doubles are 32 bytes. The fourth one read here is 1, although the member's own w is 0, as
  // the last of these checks shows.
  EXPECT_EQ(c->GetValue(plane, sizeof plane, at(L"plane")), 32u);
  EXPECT_EQ(std::vector<double>(plane, plane + 4), (std::vector<double>{1, 2, 3, 1}));
  // 1 + 2 * 10 + 3 * 100 is 321, so the three parts are in their places.
  EXPECT_EQ(SorvathReal(*c, U"plane.x + plane.y * 10 + plane.z * 100"), 321);
  EXPECT_EQ(SorvathReal(*c, U"plane.w"), 0);
  // The item of that path, wrapped for the script.
  EXPECT_STREQ(c->GetStringValue(at(L"target")), L"holder");
  EXPECT_EQ(SorvathInteger(*c, U"target == null ? 0 : 1"), 1);
  // A colour shown on a float 3-vector is stored as given, not clamped into bytes.
  EXPECT_EQ(Components(c->GetVectorValue(at(L"tint"))), (std::vector<double>{300, -5, 0.25}));
  EXPECT_EQ(SorvathReal(*c, U"tint.z"), 0.25);
}

TEST_F(ScriptInstanceLanguages, SorvathParameterWritesReachTheMembersAsTheirKindsTakeThem) {
  S3DSceneScriptInstance *c = Controller(L"kinds");
  ASSERT_NE(c, nullptr);
  auto at = [c](const wchar_t *key) { return c->FindParameter(key); };
  c->SetStringValue(at(L"mode"), L"Slow");
  EXPECT_EQ(SorvathText(*c, U"mode"), "slow");
  // No choice has this caption, so both the member and the caption that the controller gives back
  // stay at the last good choice.
  c->SetStringValue(at(L"mode"), L"Medium");
  EXPECT_EQ(SorvathText(*c, U"mode"), "slow") << "a caption no choice has changes nothing";
  EXPECT_STREQ(c->GetStringValue(at(L"mode")), L"Slow");
  // -1 written as a signed integer lands in the unsigned member as 4294967295, the same 32 bits.
  c->SetIntegerValue(at(L"mask"), -1);
  EXPECT_EQ(SorvathInteger(*c, U"mask"), 4294967295);
  S3DSceneComposer::Matrix3 turn;
  const double half[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  std::copy(half, half + 9, turn.m);
  c->SetMatrixValue(at(L"turn"), turn);
  // A half turn about x has 1, -1 and -1 on its diagonal: 1 - 10 - 100 is -109.
  EXPECT_EQ(SorvathReal(*c, U"turn.m0 + turn.m4 * 10 + turn.m8 * 100"), -109);
  c->SetVectorValue(at(L"place"), {{1.0 / 3, 0, 1e15 + 1}});
  EXPECT_EQ(SorvathReal(*c, U"place.x"), 1.0 / 3);
  // 1e15 + 1 is a whole number that a double holds exactly and a float does not.
  EXPECT_EQ(SorvathReal(*c, U"place.z"), 1e15 + 1);
  // The script gives w a value that the parameter never had. The write below brings a 9 as its
  // fourth part, so a 6 afterwards shows that this part is left out.
  SorvathRun(*c, U"plane.w = 6;");
  const double plane[4] = {4, 5, 7, 9};
  c->SetValue(at(L"plane"), plane, sizeof plane);
  // 4 + 5 * 10 + 7 * 100 is 754.
  EXPECT_EQ(SorvathReal(*c, U"plane.x + plane.y * 10 + plane.z * 100"), 754);
  EXPECT_EQ(SorvathReal(*c, U"plane.w"), 6) << "the stored fourth stays";
  // 16 bytes are half of the 32 that this parameter takes, so the size is wrong although the data
  // starts with good numbers.
  c->SetValue(at(L"plane"), plane, 16);
  EXPECT_EQ(SorvathReal(*c, U"plane.x"), 4) << "a value of the wrong size writes nothing";
  // A path without an item sets the member to null, but the controller keeps the text, so the path
  // can still be read and looked up again.
  c->SetStringValue(at(L"target"), L"nowhere");
  EXPECT_EQ(SorvathInteger(*c, U"target == null ? 0 : 1"), 0);
  EXPECT_STREQ(c->GetStringValue(at(L"target")), L"nowhere");
  c->SetStringValue(at(L"target"), L"holder");
  EXPECT_EQ(SorvathInteger(*c, U"target == null ? 0 : 1"), 1);
}

// Every collection of the sequence flags resolves the references again; a re-resolve carries
// every kind's value over into the new instance.
TEST_F(ScriptInstanceLanguages, SorvathReferencesRefreshAndEveryKindRidesOverARebind) {
  S3DSceneScriptInstance *c = Controller(L"kinds");
  ASSERT_NE(c, nullptr);
  // Clears the member behind the controller's back. The parameter still has the path "holder", and
  // the next pass uses it to fill the member again.
  SorvathRun(*c, U"target = null;");
  ASSERT_EQ(SorvathInteger(*c, U"target == null ? 0 : 1"), 0);
  c->CollectSequenceFlags(0, nullptr, 0);
  EXPECT_EQ(SorvathInteger(*c, U"target == null ? 0 : 1"), 1);

  // Holding on to the old object keeps its memory in use, so the new instance cannot get the same
  // address and the comparison below is sound.
  Sorvath::LObjPtr before = Sorvath::LObjPtr::Adopt(c->HoldSorvathObject());
  // The 8 asks for the class to be resolved anew, while the call with 0 above only refreshed the
  // references in the same instance.
  c->CollectSequenceFlags(0, nullptr, 8);
  Sorvath::LObjPtr after = Sorvath::LObjPtr::Adopt(c->HoldSorvathObject());
  ASSERT_TRUE(after);
  EXPECT_NE(before.Get(), after.Get()) << "a new instance";
  EXPECT_EQ(SorvathText(*c, U"mode"), "fast");
  EXPECT_STREQ(c->GetStringValue(c->FindParameter(L"mode")), L"Fast");
  EXPECT_EQ(SorvathInteger(*c, U"mask"), 3000000000);
  EXPECT_EQ(SorvathReal(*c, U"turn.m1"), -1);
  EXPECT_EQ(SorvathReal(*c, U"place.x"), 0.1);
  EXPECT_EQ(SorvathReal(*c, U"place.z"), 123456789.125);
  EXPECT_EQ(SorvathReal(*c, U"plane.z"), 3);
  // The reference is carried over too, as an item found again and not as a null with a path.
  EXPECT_EQ(SorvathInteger(*c, U"target == null ? 0 : 1"), 1);
  EXPECT_EQ(SorvathReal(*c, U"tint.x"), 300);
}

// The scene's tracks drive the script's members: a double vector between its keys, a String
// choice by the caption of its last key.
TEST_F(ScriptInstanceLanguages, SorvathMembersFollowTheScenesTracks) {
  S3DSceneScriptInstance *c = Controller(L"driven");
  ASSERT_NE(c, nullptr);
  // Both members must have tracks from the scene file; without them the values below would have
  // nothing to come from.
  ASSERT_NE(c->GetParameterSequencer(c->FindParameter(L"place")), nullptr);
  ASSERT_NE(c->GetParameterSequencer(c->FindParameter(L"mode")), nullptr);
  // Frame 5 lies between the keys of the vector, whose large third part keeps its .25 in double
  // precision. The choice has no values in between and takes its last key.
  c->ApplySequencers(0, 5);
  EXPECT_EQ(SorvathReal(*c, U"place.x"), 5);
  EXPECT_EQ(SorvathReal(*c, U"place.y"), -10);
  EXPECT_EQ(SorvathReal(*c, U"place.z"), 50000000.25);
  EXPECT_EQ(SorvathText(*c, U"mode"), "fast");
  // Going back in time works too: frame 2 comes before the key for "fast", so the earlier choice
  // is written again.
  c->ApplySequencers(0, 2);
  EXPECT_EQ(SorvathText(*c, U"mode"), "slow");
}

TEST_F(ScriptInstanceLanguages, ANameNoMachineKnowsBindsNothingAndSorvathWinsAShared) {
  S3DSceneScriptInstance *unknown = Controller(L"unknown");
  ASSERT_NE(unknown, nullptr);
  // The slot count stands for no slot at all, that is, no language has bound the class.
  EXPECT_EQ(unknown->GetBoundRuntime(), R::kSlotCount);
  EXPECT_EQ(unknown->GetParameterCount(), 1u);
  // The name is kept although nothing was bound to it, and "prototype" is the only parameter left.
  EXPECT_STREQ(unknown->GetStringValue(0), L"Nobody");
  EXPECT_EQ(unknown->HoldSorvathObject(), nullptr);
  EXPECT_EQ(unknown->HoldCalmethObject(), nullptr);

  S3DSceneScriptInstance *both = Controller(L"both");
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->GetBoundRuntime(), R::slotSorvath);
  // The shared name has one member of its own in each language. Finding the Sorvath one at index 1
  // and the Calmeth one nowhere shows which class was taken.
  EXPECT_EQ(both->FindParameter(L"sorvathSide"), 1);
  EXPECT_EQ(both->FindParameter(L"calmethSide"), -1);

  // The editor's list: the scripts' structure classes, not their plain classes.
  SSystem::SStringArray names;
  EXPECT_TRUE(unknown->ListValueChoices(0, names));
  std::vector<std::string> listed;
  // An entry of the list may be null and then counts as an empty text.
  for (uint32_t i = 0; i < names.GetLength(); ++i) listed.push_back(names[i] != nullptr ? composer_test::Utf8(*names[i]) : "");
  EXPECT_NE(std::find(listed.begin(), listed.end(), "Vector3"), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), "Tint"), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), "SvShot"), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), "CmShot"), listed.end());
}

// Any class a machine knows may be named, the engine's own included; what it cannot make or
// edit leaves only "prototype" or no instance, never a fault.
TEST_F(ScriptInstanceLanguages, EngineAndOddClassNamesBindWhatTheyCan) {
  S3DSceneScriptInstance *c = Controller(L"unknown");
  ASSERT_NE(c, nullptr);
  struct Row {
    const wchar_t *prototype;
    uint32_t slot;
    uint32_t count;
  } rows[] = {
      {L"Vector3D", R::slotCalmeth, 4},  // a binding structure: its fields x, y, z
      {L"Matrix4D", R::slotCalmeth, 1},  // its one field is a number array
      {L"int", R::slotCalmeth, 1},
      {L"Exception", R::slotSorvath, 1},  // both languages have one
      {L"Vector3", R::slotSorvath, 1},    // a Sorvath structure without definitions
      {L"Vector3.", R::kSlotCount, 1},
      {L"a..b", R::kSlotCount, 1},
      {L"", R::kSlotCount, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(composer_test::Utf8(SSystem::SString(row.prototype)));
    // Writing "prototype" binds at once, with no pass in between, and replaces what the row before
    // had bound.
    c->SetStringValue(0, row.prototype);
    EXPECT_EQ(c->GetBoundRuntime(), row.slot);
    ASSERT_EQ(c->GetParameterCount(), row.count);
    // Runs for "Vector3D" alone, since the other rows have no parameter beyond "prototype". Its
    // fields get 1.5, 2.5 and 3.5, three different values, so a mix-up of fields would show.
    for (uint32_t i = 1; i < row.count; ++i) {
      c->SetRealValue(i, 0.5 + i);
      EXPECT_EQ(c->GetRealValue(i), 0.5 + i);
    }
  }
  // The last row left nothing bound, so this also shows that a good name binds again after bad
  // ones.
  c->SetStringValue(0, L"Vector3D");
  EXPECT_STREQ(c->GetParameterKey(1), L"x");
  EXPECT_STREQ(c->GetParameterKey(3), L"z");
}

// A script thread defines classes in both machines while the scene rebinds its instances and
// lists the classes on its own thread: each side takes the machines' locks.
TEST_F(ScriptInstanceLanguages, ScriptThreadsDefiningClassesRaceNoRebind) {
  // A constant expression, so the thread's function can read it without capturing it.
  constexpr int kRounds = 12;
  Sorvath::LVirtualMachine *vm = manager->GetSorvathMachine();
  Calmeth::CMVirtualMachine *machine = manager->GetCalmethMachine();
  std::thread scripts([vm, machine] {
    // The thread works with a context of its own on the shared machine and deletes it when it is
    // done; the manager's context stays with the main thread.
    auto *ctx = new Calmeth::CMContext(machine, nullptr);
    for (int i = 0; i < kRounds; ++i) {
      // The letter grows with the round, from "Extraa" to "Extral", so no class is defined twice.
      const std::u32string sorvath = U"struct Extra" + std::u32string(1, U'a' + i) + U" { public float x; }\n";
      Sorvath::LCompilerToReceiveOutput compiler(vm, nullptr, [](const Sorvath::LString &) {});
      Sorvath::LCurrentCompiler current(&compiler);
      Sorvath::LSourceFile source(sorvath.c_str());
      compiler.CompileSource(source);
      const std::wstring calmeth = L"struct CmExtra" + std::to_wstring(i) + L" { float x; }";
      Calmeth::CMEngineCall call(*ctx);
      // Compiles only if the engine call was entered.
      if (call) machine->CompileScript(ctx, calmeth.c_str(), (L"extra" + std::to_wstring(i)).c_str());
    }
    delete ctx;
  });
  S3DSceneScriptInstance *sv = Controller(L"sv");
  S3DSceneScriptInstance *cm = Controller(L"cm");
  ASSERT_NE(sv, nullptr);
  ASSERT_NE(cm, nullptr);
  for (int i = 0; i < kRounds; ++i) {
    SSystem::SStringArray names;
    // Each round reads the class list and rebinds both instances while the thread may be adding
    // classes to the same machines. The result of the listing does not matter here, only that it
    // can run alongside.
    sv->ListValueChoices(0, names);
    sv->CollectSequenceFlags(0, nullptr, 8);
    cm->CollectSequenceFlags(0, nullptr, 8);
  }
  // After the join all twelve rounds are over, so the list taken below can be expected to hold the
  // last class of each language.
  scripts.join();
  EXPECT_EQ(sv->GetBoundRuntime(), R::slotSorvath);
  EXPECT_EQ(cm->GetBoundRuntime(), R::slotCalmeth);
  EXPECT_EQ(sv->GetRealValue(sv->FindParameter(L"speed")), 2.5) << "the values ride over each rebind";
  EXPECT_EQ(cm->GetRealValue(cm->FindParameter(L"speed")), 4.5);
  SSystem::SStringArray names;
  sv->ListValueChoices(0, names);
  std::vector<std::string> listed;
  for (uint32_t i = 0; i < names.GetLength(); ++i) listed.push_back(names[i] != nullptr ? composer_test::Utf8(*names[i]) : "");
  // The last round has i = 11: "a" plus 11 is "l", which gives "Extral", and the Calmeth name
  // carries the number itself.
  EXPECT_NE(std::find(listed.begin(), listed.end(), "Extral"), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), "CmExtra11"), listed.end());
}

}  // namespace
