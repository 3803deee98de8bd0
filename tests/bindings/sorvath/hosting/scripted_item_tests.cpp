// Scene items written in Sorvath: created by class through the composer, their properties
// after the basic item's parameters, every event handed to the script after the controllers,
// failures reported and never ending the event.
#include <cwchar>
#include <string>

#include "bindings/sorvath/hosting/scene/l_scene_item_creator.h"
#include "bindings/sorvath/hosting/scene/l_scene_plugin_descriptor.h"
#include "sorvath/objects/l_function_obj.h"
#include "bindings/sorvath/hosting/scene/s3d_scene_custom_item.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene3d/sprites/mglx3d_scene_sprite.h"
#include "scene_host.h"
#include "sorvath/vm/l_argument_reader.h"

namespace sorvath_hosting_test {
namespace {

using Sorvath::S3DSceneCustomItem;

// Compiles one Sorvath script, registers three of its classes as element names, and checks from
// the C++ side what the script objects did. The fixture builds a composition from markup, finds
// the item by its path, and the tests then push notifications, updates and frame passes into it.
// The script leaves its evidence in its own properties, which are read back as item parameters,
// while thrown exceptions are collected in the composer's reports. The last test goes round the
// markup and gets its item from a plugin descriptor that calls global script functions. Line
// numbers expected in reports count the lines of this literal from 1, so adding or removing a line
// above a throw changes them.
constexpr char32_t kLamp[] =
    U"class Lamp extends RuxalTez4.SceneCustomItem {\n"
    U"  /** <name>Power</name> */ public int power = 3;\n"
    U"  /** <name>Seen</name> */ public String seen = \"\";\n"
    U"  /** <name>Frames</name> */ public int frames = 0;\n"
    U"  public Lamp() : SceneCustomItem(\"lamp_tag\") { }\n"
    U"  public void onExtendNotify(String text, String second, Object data, ulong bytes) {\n"
    U"    seen = seen + \"[\" + text + \"|\" + second + \"|\" + (data == null ? \"null\" : \"data\") + \"|\" + bytes + \"]\";\n"
    U"  }\n"
    U"  public void onUpdateFrame(double position, int mode) {\n"
    U"    frames = frames + 1;\n"
    U"    if (position > 5) throw new Exception(\"too far\");\n"
    U"  }\n"
    U"}\n"
    U"class Broken extends RuxalTez4.SceneCustomItem {\n"
    U"  public Broken() : SceneCustomItem(\"broken\") {\n"
    U"    throw new Exception(\"constructor fails\");\n"
    U"  }\n"
    U"}\n"
    U"class Plain { public Plain() { } }\n"
    U"RuxalTez4.SceneParameter makeLamp(Object data) { return new Lamp(); }\n"
    U"Object makePlain(Object data) { return new Plain(); }\n"
    U"double ask(RuxalTez4.SceneParameter item) { return item == null ? 7.0 : 2.9; }\n";

class ScriptedItem : public SceneHost {
 protected:
  // The base set-up has to come first, since it provides the manager and vm used here, and the
  // script has to be compiled before its classes can be looked up by path.
  void SetUp() override {
    SceneHost::SetUp();
    Compile(kLamp);
    for (const wchar_t *name : {L"Lamp", L"Broken", L"Plain"}) {
      // Copies one wchar_t to one char32_t, which is enough for these ASCII class names.
      std::u32string path(name, name + std::wcslen(name));
      manager->RegisterItemCreator(name, new Sorvath::LSceneItemCreator(vm->GetClassPathAs(path.c_str())));
    }
  }
  // Builds a new composition on each call. Null means that the build failed, the path was not
  // found or the item is of another class, so tests assert on the result first. The caller does
  // not delete the item.
  S3DSceneCustomItem *Lamp() {
    MovenaGL::S3DSceneComposer::Composition *made = Build("<Lamp id=\"lamp\"/>");
    if (made == nullptr) return nullptr;
    BSLObject *found = made->FindItemByPath(L"lamp");
    return found != nullptr ? static_cast<S3DSceneCustomItem *>(found->DynamicCast(BSL_RUNTIME_CLASS(S3DSceneCustomItem)))
                            : nullptr;
  }
};

TEST_F(ScriptedItem, ParametersFollowTheBasicItemsAndNameTheScriptClass) {
  S3DSceneCustomItem *item = Lamp();
  ASSERT_NE(item, nullptr);
  // The basic item takes indices 0 to 18 and the script's three properties 19 to 21: seen, then
  // power, then frames, although power is declared first.
  EXPECT_EQ(item->GetParameterCount(), 19u + 3u);
  const auto *priority = item->GetParameterDescriptor(18);
  ASSERT_NE(priority, nullptr);
  EXPECT_STREQ(priority->key, L"render_priority");
  // Element members first (the String), then the data members by offset.
  const auto *first = item->GetParameterDescriptor(19);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->key, L"seen");
  const int64_t power = item->FindParameter(L"power");
  ASSERT_EQ(power, 20);
  EXPECT_EQ(item->GetParameterDescriptor(power)->attributes, 0x7000u);
  EXPECT_EQ(item->GetIntegerValue(power), 3);
  item->SetIntegerValue(power, 8);
  EXPECT_EQ(item->GetIntegerValue(power), 8);
  EXPECT_TRUE(item->GetBooleanValue(power));
  EXPECT_EQ(item->GetIntegerValue(40), 0);  // past the properties: the defaults
  EXPECT_STREQ(item->GetScriptClassName(), L"Lamp");
  EXPECT_STREQ(item->GetTagName(), L"lamp_tag");
  EXPECT_STREQ(item->GetParameterCategoryName(0), L"基本設定");
  EXPECT_STREQ(item->GetParameterCategoryName(7), L"プロパティ");
  EXPECT_EQ(item->GetParameterCategoryName(1), nullptr);
  EXPECT_TRUE(item->OwnsScriptObject());  // adopted: the composer's item keeps its script
}

TEST_F(ScriptedItem, NotificationsReachTheScriptWithEmptyTextsForNull) {
  S3DSceneCustomItem *item = Lamp();
  ASSERT_NE(item, nullptr);
  item->ExtendNotifyControllers(nullptr, nullptr, nullptr, nullptr);
  item->ExtendNotifyControllers(L"StartItem", nullptr, nullptr, nullptr);
  // The property starts empty, so this is exactly the two calls in order: a null text adds nothing
  // between the bars, the null data pointer arrives as a script null, and the size is 0.
  EXPECT_STREQ(item->GetStringValue(item->FindParameter(L"seen")), L"[||null|0][StartItem||null|0]");
}

// The scene of an update reaches the script as an object of the class the scene names.
TEST_F(ScriptedItem, TheSceneOfAnUpdateArrivesAsTheScriptClassItNames) {
  Compile(U"class Watcher extends RuxalTez4.SceneCustomItem {\n"
          U"  /** <name>Seen</name> */ public String seen = \"\";\n"
          U"  public Watcher() : SceneCustomItem(\"watcher\") { }\n"
          U"  public void onTimer(Object scene, uint ms) {\n"
          U"    seen = seen + (scene instanceof RuxalTez4.Scene) + (scene instanceof RuxalTez4.SceneSprite) + \";\"; }\n"
          U"}\n");
  manager->RegisterItemCreator(L"Watcher", new Sorvath::LSceneItemCreator(vm->GetClassPathAs(U"Watcher")));
  MovenaGL::S3DSceneComposer::Composition *made = Build("<Watcher id=\"w\"/>");
  ASSERT_NE(made, nullptr);
  auto *item = BSLCast<S3DSceneCustomItem>(made->FindItemByPath(L"w"));
  ASSERT_NE(item, nullptr);
  MovenaGL::S3DScene scene;
  MovenaGL::S3DSceneSprite sprite;
  item->UpdateInScene(&scene, 16);
  item->UpdateInScene(&sprite, 16);
  // A boolean joins the text as 1 or 0. The plain scene gives 1 then 0; the sprite gives 1 twice,
  // because a SceneSprite is also a Scene.
  EXPECT_STREQ(item->GetStringValue(item->FindParameter(L"seen")), L"10;11;");
  EXPECT_TRUE(composer->reports.empty());
}

TEST_F(ScriptedItem, AMissingMethodIsNotCalledAndAThrowingOneIsReportedEveryTime) {
  S3DSceneCustomItem *item = Lamp();
  ASSERT_NE(item, nullptr);
  // No onTimer in the class: it is not called, and no update reports it.
  item->UpdateInScene(nullptr, 16);
  item->UpdateInScene(nullptr, 16);
  EXPECT_EQ(composer->CountOf("関数の実装が存在しません"), 0);
  // Emptied so that index 0 below is the first report of the throwing frames.
  composer->reports.clear();
  const int64_t frames = item->FindParameter(L"frames");
  // Taken as a baseline instead of assuming 0, because building the composition may already have
  // run a frame pass.
  const int32_t before = item->GetIntegerValue(frames);
  item->ProgressFrame(0, 1);
  item->ProgressFrame(0, 9);  // throws
  item->ProgressFrame(0, 10);  // called again
  // The script counts before it checks the position, so the calls at 9 and 10 count although they
  // throw: three more frames, but two reports.
  EXPECT_EQ(item->GetIntegerValue(frames), before + 3);
  ASSERT_EQ(composer->CountOf("too far"), 2);
  EXPECT_EQ(composer->reports[0].source, "scene_script.sv");
  EXPECT_EQ(composer->reports[0].line, 11);
}

// Broken fails while it is being constructed; Plain constructs normally but does not extend a
// scene item class, so there is nothing to place in the composition. The build itself still
// succeeds.
TEST_F(ScriptedItem, ACreatorReportsAThrowingConstructorAndMakesNoItemForItOrAClassWithoutOne) {
  composer->reports.clear();
  MovenaGL::S3DSceneComposer::Composition *made = Build("<Broken id=\"b\"/><Plain id=\"p\"/>");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->FindItemByPath(L"b"), nullptr);  // what the base constructor made goes with it
  EXPECT_EQ(made->FindItemByPath(L"p"), nullptr);
  ASSERT_EQ(composer->CountOf("constructor fails"), 1);
  EXPECT_EQ(composer->reports[0].source, "scene_script.sv");
  EXPECT_EQ(composer->reports[0].line, 16);
}

// Takes the first overload listed under the name, or null when there is none. The cast is
// unchecked, so the name must be that of a script function.
Sorvath::LFunctionObj *GlobalFunction(Sorvath::LVirtualMachine *vm, const char32_t *name) {
  Sorvath::LFunctionVariation *list = vm->GetGlobal()->GetFunctionListAs(name);
  return list != nullptr && !list->m_vecFunctions.empty()
             ? static_cast<Sorvath::LFunctionObj *>(list->m_vecFunctions[0].Get())
             : nullptr;
}

TEST_F(ScriptedItem, APluginEntryCreatesItemsTheEngineOwnsAndAnswersQueries) {
  Sorvath::LScenePluginDescriptor lamp(3, L"lamp", L"ランプ", GlobalFunction(vm, U"makeLamp"), GlobalFunction(vm, U"ask"));
  EXPECT_EQ(lamp.GetKind(), 3u);
  // A recognisable pattern passed as the call's data; the last check compares it to show that
  // neither entry wrote through the pointer.
  uint64_t bytes = 0x1122334455667788ull;
  // Invoke answers with an integer that carries the new item's address, hence the two casts.
  auto *made = reinterpret_cast<MovenaGL::S3DSceneComposer::Parameter *>(
      static_cast<intptr_t>(lamp.Invoke(nullptr, &bytes, 0, 0, 0)));
  ASSERT_NE(made, nullptr);
  // The caller owns what Invoke made, so this deletes it when the test ends.
  std::unique_ptr<MovenaGL::S3DSceneComposer::Parameter> owned(made);
  // Every script reference is gone with the call; the item lives on, its script with it.
  EXPECT_STREQ(made->GetScriptClassName(), L"Lamp");
  EXPECT_EQ(made->GetIntegerValue(20), 3);  // "power"
  // The query gets a wrapper even for no item, and its 2.9 is 2.
  EXPECT_EQ(lamp.Query(nullptr, nullptr, 0, 0, 0), 2);
  EXPECT_EQ(lamp.Query(nullptr, made, 0, 0, 0), 2);
  Sorvath::LScenePluginDescriptor plain(4, nullptr, nullptr, GlobalFunction(vm, U"makePlain"), nullptr);
  // The function runs and returns an object, but a Plain is no scene parameter, so the answer is
  // 0. The query after it has no function at all and answers 0 too.
  EXPECT_EQ(plain.Invoke(nullptr, &bytes, 0, 0, 0), 0);
  EXPECT_EQ(plain.Query(nullptr, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(bytes, 0x1122334455667788ull);
}

}  // namespace
}  // namespace sorvath_hosting_test
