// Controllers written in Sorvath: which script methods the item's passes reach under each
// behaviour flag, parameters from the class, and the names the composer sees.
#include <atomic>
#include <cwchar>
#include <memory>
#include <thread>
#include <string>

#include "bindings/sorvath/hosting/scene/l_scene_item_creator.h"
#include "bindings/sorvath/hosting/scene/scene_custom_controller.h"
#include "bindings/sorvath/hosting/scene/scene_mesh_controller.h"
#include "bindings/sorvath/hosting/scene/scene_pose_controller.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene3d/items/models/s3d_dynamic_model_serializer.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/scene/graph/s3d_scene_item.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene3d/sprites/mglx3d_scene_sprite.h"
#include "scene_host.h"
#include "sorvath/vm/l_argument_reader.h"

namespace sorvath_hosting_test {
namespace {

using Sorvath::SceneCustomController;
using Composer = MovenaGL::S3DSceneComposer;

constexpr char32_t kProbe[] =
    U"class Probe extends RuxalTez4.SceneCustomController {\n"
    U"  /** <name>Log</name> */ public String log = \"\";\n"
    U"  /** <name>Gain</name><range min=\"0\" max=\"2\"/> */ public double gain = 0.5;\n"
    U"  public Probe() : SceneCustomController(\"probe_tag\") { }\n"
    U"  void note(String what) { log = log + what + \";\"; }\n"
    U"  public void onExtendNotify(String a, String b, Object data, ulong n) { note(\"notify\"); }\n"
    U"  public void onTimer(Object scene, Object item, uint ms) { note(\"timer\"); }\n"
    U"  public void onUpdateFrame(Object item, double position, int mode) { note(\"frame\"); }\n"
    U"  public void onPrepareToRender(Object device, uint value) { note(\"prepare\"); }\n"
    U"  public void onRenderEvent(Object scene, uint phase, Object item) { note(\"event\"); }\n"
    U"  public void renderCollision(Object scene, Object item, Object collision) { note(\"collision\"); }\n"
    U"  public void beforeRenderModel(Object s, uint p, Object i, Object c, ulong v) { note(\"before\"); }\n"
    U"  public void renderModel(Object s, uint p, Object i, Object c, ulong v) { note(\"model\"); }\n"
    U"  public void afterRenderModel(Object s, uint p, Object i, Object c, ulong v) { note(\"after\"); }\n"
    U"}\n";

constexpr char32_t kShapers[] =
    U"class Poser extends RuxalTez4.ScenePoseController {\n"
    U"  /** <name>Log</name> */ public String log = \"\";\n"
    U"  public Poser() : ScenePoseController(\"poser\") { }\n"
    U"  public void onPoseTrack(Object item, Object model) { log = log + \"pose;\"; }\n"
    U"}\n"
    U"class Mesher extends RuxalTez4.SceneMeshController {\n"
    U"  /** <name>Log</name> */ public String log = \"\";\n"
    U"  public Mesher() : SceneMeshController(\"mesher\") { }\n"
    U"  public void addMesh(Object scene, Object item, Object[] buffers) {\n"
    U"    log = log + \"add\" + buffers.length();\n"
    U"    for (int i = 0; i < buffers.length(); i++) log = log + (buffers[i] == null ? \"-\" : \"b\");\n"
    U"    log = log + \";\";\n"
    U"  }\n"
    U"  public void updateMesh(Object scene, Object item, Object[] buffers) { log = log + \"update;\"; }\n"
    U"}\n";

class ScriptedController : public SceneHost {
 protected:
  void SetUp() override {
    SceneHost::SetUp();
    Compile(kProbe);
    Compile(kShapers);
    manager->RegisterControllerCreator(L"Probe", new Sorvath::LSceneItemCreator(vm->GetClassPathAs(U"Probe")));
  }
  // A light with the script controller; the controller, or null.
  SceneCustomController *Make() {
    Composer::Composition *made = Build("<light id=\"l\"><controllers><Probe/></controllers></light>");
    if (made == nullptr) return nullptr;
    BSLObject *found = made->FindItemByPath(L"l");
    owner = found != nullptr ? static_cast<Composer::ItemSerializer *>(found->DynamicCast(BSL_RUNTIME_CLASS(Composer::ItemSerializer)))
                             : nullptr;
    if (owner == nullptr || owner->GetControllerCount() != 1) return nullptr;
    return static_cast<SceneCustomController *>(owner->GetControllerAt(0)->DynamicCast(BSL_RUNTIME_CLASS(SceneCustomController)));
  }
  // One of each pass, as a scene and its composition make them; the scene updates the item
  // only when its update flag is set.
  void Drive() {
    owner->ExtendNotifyControllers(L"StartItem", nullptr, nullptr, nullptr);
    owner->ProgressFrame(0, 1);
    auto *item = static_cast<MovenaGL::S3DScene::Item *>(owner->DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::S3DScene::Item)));
    if (item != nullptr && (item->GetItemFlags() & MovenaGL::sceneItemUpdate) != 0) item->UpdateInScene(nullptr, 16);
    owner->OnCollectRenderResources(nullptr, 0);
    owner->OnRenderPhase(nullptr, 3);
    owner->OnPreRender(nullptr, nullptr);
    owner->OnBeforeDraw(nullptr, nullptr, 0);
    owner->OnDraw(nullptr, nullptr, 0);
    owner->OnAfterDraw(nullptr, nullptr, 0);
  }
  Composer::ItemSerializer *owner = nullptr;
};

TEST_F(ScriptedController, BehaviourFlagsGateTheScriptsCallbacks) {
  struct Row {
    uint64_t flags;
    const wchar_t *first;   // the first round's calls
    const wchar_t *second;  // the next round's
  };
  const Row rows[] = {
      {0x100, L"notify;", L"notify;"},
      {0x000, L"notify;frame;prepare;", L"notify;frame;prepare;"},
      // The update flag is set by the frame pass that collects 0x020: timers from then on.
      {0x020, L"notify;frame;timer;prepare;", L"notify;frame;timer;prepare;"},
      {0x008, L"notify;frame;prepare;before;after;", L"notify;frame;prepare;before;after;"},
      {0x001, L"notify;frame;prepare;event;", L"notify;frame;prepare;event;"},
  };
  for (const Row &row : rows) {
    SceneCustomController *controller = Make();
    ASSERT_NE(controller, nullptr);
    controller->SetFlags(row.flags);
    const int64_t log = controller->FindParameter(L"log");
    // The composition's first frame pass ran already; a write equal to the last text read or
    // written changes nothing, so the member is read first.
    controller->GetStringValue(log);
    controller->SetStringValue(log, L"");
    Drive();
    EXPECT_STREQ(controller->GetStringValue(log), row.first) << row.flags;
    controller->GetStringValue(log);
    controller->SetStringValue(log, L"");
    Drive();
    EXPECT_STREQ(controller->GetStringValue(log), row.second) << row.flags;
  }
  EXPECT_TRUE(composer->reports.empty());
}

TEST_F(ScriptedController, ItsParametersAreTheScriptClassesProperties) {
  SceneCustomController *controller = Make();
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(controller->GetParameterCount(), 2u);
  const int64_t gain = controller->FindParameter(L"gain");
  EXPECT_EQ(controller->GetParameterDescriptor(gain)->attributes, 0x7040u);
  EXPECT_EQ(controller->GetParameterDescriptor(gain)->rangeMax, 2.0);
  EXPECT_EQ(controller->GetRealValue(gain), 0.5);
  controller->SetRealValue(gain, 1.25);
  EXPECT_EQ(controller->GetRealValue(gain), 1.25);
  EXPECT_STREQ(controller->GetScriptClassName(), L"Probe");
  EXPECT_STREQ(controller->GetTagName(), L"probe_tag");
  EXPECT_STREQ(controller->GetParameterCategoryName(7), L"プロパティ");
  EXPECT_EQ(controller->GetParameterCategoryName(0), nullptr);
  EXPECT_EQ(controller->GetComposition(), composition.get());
}

template <class T>
T *Adopted(Sorvath::LVirtualMachine *vm, const char32_t *cls, std::unique_ptr<Composer::Parameter> &owned) {
  Sorvath::LSceneItemCreator creator(vm->GetClassPathAs(cls));
  owned.reset(creator.CreateItem());
  return owned ? static_cast<T *>(owned->DynamicCast(BSL_RUNTIME_CLASS(T))) : nullptr;
}

// What reaches the script with each call: the notification's texts, data and size, the frame's
// position and mode, an item wrapper even for no item; a negative integer property as true.
TEST_F(ScriptedController, TheCallbacksArgumentsReachTheScript) {
  Compile(U"class Echo extends RuxalTez4.SceneCustomController {\n"
          U"  /** <name>Log</name> */ public String log = \"\";\n"
          U"  /** <name>Level</name> */ public int level = -1;\n"
          U"  public Echo() : SceneCustomController(null) { }\n"
          U"  public void onExtendNotify(String a, String b, Object data, ulong n) {\n"
          U"    log = log + a + \"|\" + b + \"|\" + (data == null) + \"|\" + n + \";\"; }\n"
          U"  public void onUpdateFrame(Object item, double position, int mode) {\n"
          U"    log = log + (item != null) + \" \" + position + \" \" + mode + \";\"; }\n"
          U"}\n");
  std::unique_ptr<Composer::Parameter> owned;
  auto *echo = Adopted<SceneCustomController>(vm, U"Echo", owned);
  ASSERT_NE(echo, nullptr);
  EXPECT_TRUE(echo->GetBooleanValue(echo->FindParameter(L"level")));
  echo->OnExtendNotify(L"StartItem", nullptr, nullptr, nullptr);
  echo->ProgressFrame(nullptr, 2, 1.5);
  EXPECT_STREQ(echo->GetStringValue(echo->FindParameter(L"log")), L"StartItem||1|0;1 1.5 2;");
}

// The scene reaches the script as an object of the class the scene names: a scene sprite's
// scene is a SceneSprite, a plain scene a Scene.
TEST_F(ScriptedController, TheSceneArrivesAsTheScriptClassItNames) {
  Compile(U"class Seer extends RuxalTez4.SceneCustomController {\n"
          U"  /** <name>Log</name> */ public String log = \"\";\n"
          U"  public Seer() : SceneCustomController(null) { }\n"
          U"  public void onTimer(Object scene, Object item, uint ms) {\n"
          U"    log = log + (scene instanceof RuxalTez4.Scene) + (scene instanceof RuxalTez4.SceneSprite) + \";\"; }\n"
          U"}\n");
  std::unique_ptr<Composer::Parameter> owned;
  auto *seer = Adopted<SceneCustomController>(vm, U"Seer", owned);
  ASSERT_NE(seer, nullptr);
  MovenaGL::S3DScene scene;
  MovenaGL::S3DSceneSprite sprite;
  seer->PrepareFrame(&scene, nullptr, 16);
  seer->PrepareFrame(&sprite, nullptr, 16);
  EXPECT_STREQ(seer->GetStringValue(seer->FindParameter(L"log")), L"10;11;");
  EXPECT_TRUE(composer->reports.empty());
}

TEST_F(ScriptedController, PoseAndMeshPassesReachTheirScriptsUnlessDisabled) {
  std::unique_ptr<Composer::Parameter> poserOwned, mesherOwned;
  auto *poser = Adopted<Sorvath::ScenePoseController>(vm, U"Poser", poserOwned);
  auto *mesher = Adopted<Sorvath::SceneMeshController>(vm, U"Mesher", mesherOwned);
  ASSERT_NE(poser, nullptr);
  ASSERT_NE(mesher, nullptr);
  // The items find them as their interfaces, the way they look for them.
  auto *pose = BSLCast<MovenaGL::S3DDynamicModelSerializer::PoseInterface>(static_cast<BSLObject *>(
      static_cast<Composer::Controller *>(poser)));
  ASSERT_NE(pose, nullptr);
  auto *mesh = dynamic_cast<MovenaGL::S3DMeshBufferItemSerializer::MeshInterface *>(
      static_cast<Composer::Controller *>(mesher));
  ASSERT_NE(mesh, nullptr);
  pose->ApplyPose(nullptr, nullptr);
  pose->OnModelAttached(nullptr, nullptr);
  mesh->BuildMesh(nullptr, nullptr, nullptr, 0);
  mesh->UpdateMesh(nullptr, nullptr, nullptr, 0);
  poser->SetFlags(Composer::Controller::flagDisabled);
  mesher->SetFlags(Composer::Controller::flagDisabled);
  pose->ApplyPose(nullptr, nullptr);
  mesh->BuildMesh(nullptr, nullptr, nullptr, 0);
  EXPECT_STREQ(poser->GetStringValue(0), L"pose;");
  EXPECT_STREQ(mesher->GetStringValue(0), L"add0;update;");
  EXPECT_TRUE(composer->reports.empty());
}

// The script gets an array up to the last buffer the item holds; a missing buffer before it is
// a null element.
TEST_F(ScriptedController, MeshScriptsGetTheBuffersUpToTheLastOneHeld) {
  std::unique_ptr<Composer::Parameter> owned;
  auto *mesher = Adopted<Sorvath::SceneMeshController>(vm, U"Mesher", owned);
  ASSERT_NE(mesher, nullptr);
  MovenaGL::S3DVertexBuffer b0, b2;
  MovenaGL::S3DVertexBufferInterface *const gapped[] = {&b0, nullptr, &b2};
  MovenaGL::S3DVertexBufferInterface *const trailing[] = {&b0, nullptr};
  mesher->BuildMesh(nullptr, nullptr, gapped, 3);
  mesher->BuildMesh(nullptr, nullptr, trailing, 2);
  mesher->BuildMesh(nullptr, nullptr, gapped, 0);
  EXPECT_STREQ(mesher->GetStringValue(0), L"add3b-b;add1b;add0;");
  EXPECT_TRUE(composer->reports.empty());
}

TEST_F(ScriptedController, TwoControllersTimersRunAtOnceEachOnItsOwnTask) {
  Composer::Composition *made = Build(
      "<light id=\"a\"><controllers><Probe/></controllers></light><light id=\"b\"><controllers><Probe/></controllers></light>");
  ASSERT_NE(made, nullptr);
  Composer::ItemSerializer *owners[2] = {};
  SceneCustomController *controllers[2] = {};
  const wchar_t *ids[2] = {L"a", L"b"};
  for (int i = 0; i < 2; ++i) {
    BSLObject *found = made->FindItemByPath(ids[i]);
    ASSERT_NE(found, nullptr);
    owners[i] = static_cast<Composer::ItemSerializer *>(found->DynamicCast(BSL_RUNTIME_CLASS(Composer::ItemSerializer)));
    controllers[i] = static_cast<SceneCustomController *>(
        owners[i]->GetControllerAt(0)->DynamicCast(BSL_RUNTIME_CLASS(SceneCustomController)));
    controllers[i]->GetStringValue(controllers[i]->FindParameter(L"log"));
    controllers[i]->SetStringValue(controllers[i]->FindParameter(L"log"), L"");
  }
  ASSERT_NE(controllers[0]->GetTask(), controllers[1]->GetTask());
  // The pooled threads of a scene's child spaces: each runs one item's timer pass.
  constexpr int kRounds = 20;
  std::atomic<int> ready{0};
  auto pass = [&](Composer::ItemSerializer *owner) {
    ++ready;
    while (ready.load() < 2) {
    }
    for (int r = 0; r < kRounds; ++r) owner->PrepareFrameControllers(nullptr, 16);
  };
  std::thread first(pass, owners[0]);
  std::thread second(pass, owners[1]);
  first.join();
  second.join();
  std::wstring expected;
  for (int r = 0; r < kRounds; ++r) expected += L"timer;";
  for (SceneCustomController *controller : controllers) {
    EXPECT_EQ(std::wstring(controller->GetStringValue(controller->FindParameter(L"log"))), expected);
  }
  EXPECT_TRUE(composer->reports.empty());
}

// What a controller's native saw of the scene lock while the scene's update ran it.
struct LockVisit {
  std::atomic<int> calls{0};
  std::atomic<int> refused{0};    // Lock answered other than 0 within its bound
  std::atomic<int> outsidePass{0};  // called with no pass of the scene running
};
MovenaGL::S3DScene *g_pLockScene = nullptr;
LockVisit *g_pLockVisit = nullptr;

// Locker.lockScene(): takes and gives back the scene lock, as the scene natives do for their
// writes. Bounded, so that a lock the update's thread cannot re-enter fails the test instead
// of hanging it.
void LockScene(Sorvath::LContext &) {
  if (g_pLockScene == nullptr || g_pLockVisit == nullptr) return;
  ++g_pLockVisit->calls;
  if (g_pLockScene->GetPassDepth() == 0) ++g_pLockVisit->outsidePass;
  if (g_pLockScene->Lock(10000) != 0) {
    ++g_pLockVisit->refused;
    return;
  }
  g_pLockScene->Unlock();
}

constexpr char32_t kLocker[] =
    U"class Locker extends RuxalTez4.SceneCustomController {\n"
    U"  public Locker() : SceneCustomController(\"locker\") { }\n"
    U"  public native void lockScene();\n"
    U"  public void onExtendNotify(String a, String b, Object data, ulong n) { }\n"
    U"  public void onTimer(Object scene, Object item, uint ms) { lockScene(); }\n"
    U"  public void onUpdateFrame(Object item, double position, int mode) { }\n"
    U"  public void onPrepareToRender(Object device, uint value) { }\n"
    U"}\n";

// The scene's update holds the scene lock while it runs the items' timer passes; a controller
// whose native takes that lock again (on the update's thread or on a worker the pass admitted)
// goes on instead of waiting for itself.
TEST_F(ScriptedController, ANativeTakingTheSceneLockInsideTheSceneUpdateDoesNotDeadlock) {
  AddNative(U"Locker.lockScene", &LockScene);
  Compile(kLocker, "locker.sv");
  manager->RegisterControllerCreator(L"Locker", new Sorvath::LSceneItemCreator(vm->GetClassPathAs(U"Locker")));
  Composer::Composition *made =
      Build("<light id=\"a\"><controllers><Locker/></controllers></light>"
            "<light id=\"b\"><controllers><Locker/></controllers></light>");
  ASSERT_NE(made, nullptr);
  for (const wchar_t *path : {L"a", L"b"}) {
    BSLObject *found = made->FindItemByPath(path);
    ASSERT_NE(found, nullptr) << path;
    auto *item = static_cast<Composer::ItemSerializer *>(found->DynamicCast(BSL_RUNTIME_CLASS(Composer::ItemSerializer)));
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->GetControllerCount(), 1u);
    static_cast<SceneCustomController *>(item->GetControllerAt(0)->DynamicCast(BSL_RUNTIME_CLASS(SceneCustomController)))
        ->SetFlags(0x020);
  }
  MovenaGL::S3DScene scene;
  LockVisit visit;
  g_pLockScene = &scene;
  g_pLockVisit = &visit;
  scene.GetRootSpace().AddChildSpace(made);
  made->ProgressFrame(0, 1);  // the frame pass that turns the timers on
  const int before = visit.calls.load();
  for (int tick = 0; tick < 3; ++tick) scene.Update(16);
  scene.GetRootSpace().DetachChildSpace(made);
  g_pLockScene = nullptr;
  g_pLockVisit = nullptr;
  EXPECT_GE(visit.calls.load() - before, 6);  // both controllers, every tick
  EXPECT_EQ(visit.outsidePass.load(), 0);  // each call came while the update held the lock
  EXPECT_EQ(visit.refused.load(), 0);
  EXPECT_EQ(scene.GetLockCount(), 0);  // every hold was given back
  EXPECT_TRUE(composer->reports.empty());
}

}  // namespace
}  // namespace sorvath_hosting_test

namespace sorvath_hosting_test {
namespace {

// Script controllers of one kind (mesh or pose) that log their letter: "a", "b", "c", "l" for
// the ones added later, and "x" for the changer, which changes its item's controllers once, as
// ChangeLog.take says.
std::u32string ChangerScript(const std::u32string &kind, const std::u32string &signature) {
  std::u32string text;
  auto logger = [&](const std::u32string &name, const std::u32string &letter, const std::u32string &more) {
    text += U"class " + name + U" extends RuxalTez4.Scene" + kind + U"Controller {\n"
            U"  public " + name + U"() : Scene" + kind + U"Controller(\"" + letter + U"\") { }\n"
            U"  public void " + signature + U" { ChangeLog.note(\"" + letter + U"\");" + more + U" }\n}\n";
  };
  for (const char32_t *letter : {U"a", U"b", U"c"}) logger(kind + letter, letter, U"");
  logger(kind + U"Late", U"l", U"");
  logger(kind + U"Changer", U"x",
         U" int how = ChangeLog.take(); RuxalTez4.SceneItem o = getOwnerItem();"
         U" if (how == 0) o.removeControllerAt(2);"
         U" else if (how == 1) o.removeControllerAt(0);"
         U" else if (how == 2) { for (long i = o.getControllerCount() - 1; i >= 0; i--) o.removeControllerAt(i); }"
         U" else if (how == 3) { for (int k = 0; k < 8; k++) o.getComposer().createController(o, -1, \"" + kind +
             U"Late\", \"\"); }");
  return text;
}

// ChangeLog.note(letter) logs a call; ChangeLog.take() gives the change to make once, then -1.
std::string g_changeLog;
int g_change = -1;

void NoteChange(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  std::string utf8;
  args.NextString().ToUtf8(utf8);
  g_changeLog += utf8;
}

void TakeChange(Sorvath::LContext &context) {
  context.SetResultInteger(g_change);
  g_change = -1;
}

// A script controller that removes another controller of its item (after it or before it),
// removes them all, or adds some, from the item's mesh build or pose pass: that pass calls
// each controller the list held when it began, and the ones added, once each; what was removed
// is gone from the next pass. The sanitizer build sees no read of a freed controller or past
// the list's end.
TEST_F(ScriptedController, AControllerChangingItsItemsControllersDuringAPassSkipsAndRepeatsNone) {
  AddNative(U"ChangeLog.note", &NoteChange);
  AddNative(U"ChangeLog.take", &TakeChange);
  Compile((U"class ChangeLog { public static native void note(String letter); public static native int take(); }\n" +
           ChangerScript(U"Mesh", U"addMesh(Object scene, Object item, Object[] buffers)") +
           ChangerScript(U"Pose", U"onPoseTrack(Object item, Object model)"))
              .c_str(),
          "changers.sv");
  for (const char32_t *kind : {U"Mesh", U"Pose"}) {
    for (const char32_t *suffix : {U"a", U"b", U"c", U"Late", U"Changer"}) {
      const std::u32string name = std::u32string(kind) + suffix;
      const std::wstring wide(name.begin(), name.end());
      manager->RegisterControllerCreator(wide.c_str(), new Sorvath::LSceneItemCreator(vm->GetClassPathAs(name.c_str())));
    }
  }
  MovenaGL::S3DModelBuffer model;
  struct Kind {
    const char *item, *prefix;
    void (*pass)(Composer::ItemSerializer *item, MovenaGL::S3DModelBuffer *model);
  };
  const Kind kinds[] = {
      {"mesh_buffer", "Mesh",
       [](Composer::ItemSerializer *item, MovenaGL::S3DModelBuffer *) { item->OnCollectRenderResources(nullptr, 0); }},
      {"dynamic_model", "Pose",
       [](Composer::ItemSerializer *item, MovenaGL::S3DModelBuffer *pose) {
         auto *model = static_cast<MovenaGL::S3DDynamicModelSerializer *>(
             item->DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::S3DDynamicModelSerializer)));
         ASSERT_NE(model, nullptr);
         model->CommitControllerChanges();
         model->ApplyAnimators(pose);
       }},
  };
  struct Row {
    const char *name;
    int how;
    const char *first, *second;
  };
  const Row rows[] = {
      {"removes the one after it", 0, "axbc", "axc"},
      {"removes the one before it", 1, "axbc", "xbc"},
      {"removes every controller", 2, "axbc", ""},
      {"adds eight at the end", 3, "axbcllllllll", "axbcllllllll"},
  };
  for (const Kind &kind : kinds) {
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(kind.item) + ": " + row.name);
      const std::string p = kind.prefix;
      Composer::Composition *made = Build("<" + std::string(kind.item) + " id=\"m\"><controllers><" + p + "a/><" + p +
                                          "Changer/><" + p + "b/><" + p + "c/></controllers></" + kind.item + ">");
      ASSERT_NE(made, nullptr);
      BSLObject *found = made->FindItemByPath(L"m");
      ASSERT_NE(found, nullptr);
      auto *item = static_cast<Composer::ItemSerializer *>(found->DynamicCast(BSL_RUNTIME_CLASS(Composer::ItemSerializer)));
      ASSERT_NE(item, nullptr);
      ASSERT_EQ(item->GetControllerCount(), 4u);
      g_change = row.how;
      g_changeLog.clear();
      kind.pass(item, &model);
      EXPECT_EQ(g_changeLog, row.first);
      g_changeLog.clear();
      kind.pass(item, &model);
      EXPECT_EQ(g_changeLog, row.second);
      EXPECT_TRUE(composer->reports.empty());
    }
  }
}

}  // namespace
}  // namespace sorvath_hosting_test
