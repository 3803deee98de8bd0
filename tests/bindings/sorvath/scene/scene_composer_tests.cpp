// RuxalTez4.SceneComposer from whole programs: scene files read through the confined opening,
// compositions of the file and of its imports owned by their script objects, items and
// controllers of registered script classes made in code, assets and libraries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/hosting/engine_hosting.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "system/file/file_confinement.h"
#include "system/object/s_smart_object.h"
#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/bindings/sorvath/sprite/log_capture.h"

namespace sorvath_scene_test {
namespace {

using sorvath_image_test::RunWithPackage;

// Assets.addModel(composer, id): a model asset, as a scene file's assets give one.
void AssetsAddModel(Sorvath::LContext &context) {
  Sorvath::LNativeArgs args(context);
  // The arguments are taken in the order of the script declaration, composer first and id second;
  // swapping these two reads would pair each with the wrong script value.
  auto *composer = args.NextEngineObject<MovenaGL::S3DSceneComposer>();
  const Sorvath::LString id = args.Reader().NextString();
  // A script that passes null for the composer gets a quiet return, and the check comes before the
  // model is allocated, so nothing is left over.
  if (composer == nullptr) return;
  auto *model = new MovenaGL::S3DModelBuffer;
  // The smart object built below takes a BSLObject pointer, so the model is converted through its
  // own class record rather than by a plain pointer cast to the base.
  BSLObject *object = static_cast<BSLObject *>(model->DynamicCast(&BSLObject::kClassRecord));
  // The cast on the id reinterprets the string's units and converts nothing, so it depends on
  // wchar_t having the same width and encoding as those units. The asset is stored under the
  // script's id: addModel(c, "body") is what lets getAssetModelAs("body") find a model later.
  composer->GetResourceAssets().SetResource(
      reinterpret_cast<const wchar_t *>(id.c_str()),
      new MovenaGL::S3DSceneComposer::ResourceContainer(new SSystem::SSmartObject(object), L"model", nullptr, nullptr,
                                                        nullptr));
}

// The initializer runs for its side effect, the registration, while the program's static objects
// are set up, so the native is linked before a test runs a script that declares it. The bool
// itself carries no information; it gives the lambda a variable to initialize.
const bool assetsRegistered = [] {
  // The table is static so that its entries outlive the lambda call. The entry name joins the
  // script class and method with an underscore, and has to change together with the native
  // declaration of addModel in kComposerSource.
  static Sorvath::LNativeFuncEntry natives[] = {{U"Assets_addModel", &AssetsAddModel, nullptr}};
  // The entry is bound by reference so that the registration sees the static array element and not
  // a loop copy. The link object itself ends with each pass.
  for (Sorvath::LNativeFuncEntry &entry : natives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

// Script text placed ahead of the test bodies. Each class passes its type id to the base
// constructor, and the tests register it under that same id, as with "lamp" for Lamp. cls turns a
// caught exception into its class name so that it can be compared as output. Refuser throws on the
// StartItem notice alone, so initializing the items passes and starting them is what fails.
const char *kComposerSource =
    "class Assets { public static native void addModel(RuxalTez4.SceneComposer c, String id); }\n"
    "String cls(Exception e) { return e.getClass().toString(); }\n"
    "class Lamp extends RuxalTez4.SceneCustomItem { public Lamp() : SceneCustomItem(\"lamp\") { } }\n"
    "class Lantern extends RuxalTez4.SceneCustomItem { public Lantern() : SceneCustomItem(\"lantern\") { } }\n"
    "class Blink extends RuxalTez4.SceneCustomController { public Blink() : SceneCustomController(\"blink\") { } }\n"
    "class Refuser extends RuxalTez4.SceneCustomController {\n"
    "  public Refuser() : SceneCustomController(\"refuser\") { }\n"
    "  public void onExtendNotify(String a, String b, Object data, ulong n) {\n"
    "    if (a == \"StartItem\") throw new Exception(\"refused to start\");\n"
    "  }\n"
    "}\n";

// Fixture that gives each test a fresh folder tree and runs a script against it. Tests compare
// what the script prints: a boolean joined to a string prints as 1 or 0, so a run of digits in an
// expected text is a row of conditions and counts in the order they were joined.
class SorvathSceneComposer : public ::testing::Test {
 protected:
  std::filesystem::path root;
  // Builds the tree in a fixed order: the game folder has to exist before its path is resolved as
  // a root and before files are written into it, since opening an output stream does not create
  // folders.
  void SetUp() override {
    Sorvath::InstallEngineHosting();
    // The process id keeps test processes that run at the same time out of each other's files.
    root = std::filesystem::temp_directory_path() / ("sorvath_scene_composer_" + std::to_string(::getpid()));
    // A folder left by an earlier run that ended before TearDown, under a process id now in use
    // again, would otherwise mix its files with these.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "game");
    // The game folder is given as the one root in the second list, and the first list stays empty.
    // The parent folder is not a root, which is what puts outside.xml beyond reach although it
    // sits right next to the game folder.
    SSystem::SetConfinementRoots({}, {SSystem::ResolveNativePath((root / "game").string())});
    // This composition is reached both directly, by loading part.xml, and through the import in
    // main.xml. Its model has the id "far", which main.xml does not use, so finding it proves
    // where it came from.
    Write("game/part.xml", "<scene><compositions><composition id=\"imported\"><space id=\"\"><children>"
                           "<model id=\"far\"/></children></space></composition></compositions></scene>");
    // The import is written relative to main.xml. The root space of "top" holds two direct
    // children, s and m, and the child counts in the tests start from that 2. "holder" contains a
    // sub-composition that refers to "top", so its instances are made from the same definition.
    Write("game/main.xml", "<scene><imports><import src=\"part.xml\"/></imports><compositions>"
                           "<composition id=\"top\"><space id=\"\"><children><space id=\"s\"/><model id=\"m\"/>"
                           "</children></space></composition>"
                           "<composition id=\"holder\"><space id=\"\"><children><sub_composition id=\"sc\">"
                           "<ref_composition value=\"top\"/></sub_composition></children></space></composition>"
                           "</compositions></scene>");
    // This file is well formed and defines "top", so a failure to load it comes from where it lies
    // and not from its content.
    Write("outside.xml", "<scene><compositions><composition id=\"top\"/></compositions></scene>");
    // The text breaks off inside a tag, before the attribute has a value, so the file opens but
    // cannot be parsed.
    Write("game/broken.xml", "<scene><compositions><composition id=");
  }
  // The confinement roots are set through free functions and outlive the fixture object, so they
  // are cleared here; otherwise later tests in the same process would run confined to a folder
  // that is gone.
  void TearDown() override {
    SSystem::ClearConfinementRoots();
    std::filesystem::remove_all(root);
  }
  // The stream is a temporary that is flushed and closed at the end of the statement, so the
  // content is on disk before a script opens the file.
  void Write(const std::string &name, const std::string &text) const { std::ofstream(root / name) << text; }
  // The result is pasted into script string literals without escaping, so the temporary folder's
  // path must contain no quote or backslash.
  std::string Path(const std::string &name) const { return (root / name).string(); }

  // The body runs with m (a new manager) and c (a new composer on it) that has read main.xml.
  std::string Run(const std::string &body) { return RunWithClasses("", body); }
  // Joins the shared classes, the test's own classes and a body function into one program. The
  // extra classes stand at top level, ahead of the function that names them, while m and c are
  // locals of body, which lets a test drop its references by assigning null. A failed load prints
  // "unread " into the compared output, so it shows up as a mismatch and does not end the script.
  std::string RunWithClasses(const std::string &classes, const std::string &body) {
    const auto ran = RunWithPackage(std::string(kComposerSource) + classes +
                                    "void body() {\n"
                                    "RuxalTez4.SceneManager m = new RuxalTez4.SceneManager();\n"
                                    "RuxalTez4.SceneComposer c = new RuxalTez4.SceneComposer(m);\n"
                                    "if (!c.loadComposeFile(\"" + Path("game/main.xml") + "\")) Console.print(\"unread \");\n" +
                                    body + "\n}\nbody();\n");
    // EXPECT lets the function go on and return the output after a script error, so the test
    // reports both the error text and the output it got.
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    return ran.out;
  }
};

// A refused or failed load returns false rather than throwing, and leaves the composer usable: the
// same object o goes through every failure and then loads part.xml.
TEST_F(SorvathSceneComposer, FilesOpenOnlyInsideTheGameFolders) {
  // The first five digits are the failed loads: the outside file, the same file reached through
  // "..", a file that does not exist, an empty path and the broken file. The sixth, 1, says that
  // none of them left a composition "top" behind, though outside.xml defines one. The last two are
  // the good load and its composition.
  EXPECT_EQ(Run("RuxalTez4.SceneComposer o = new RuxalTez4.SceneComposer(m);"
                "Console.print(\"\" + o.loadComposeFile(\"" + Path("outside.xml") + "\") + o.loadComposeFile(\"" +
                Path("game/../outside.xml") + "\") + o.loadComposeFile(\"" + Path("game/none.xml") +
                "\") + o.loadComposeFile(\"\") + o.loadComposeFile(\"" + Path("game/broken.xml") +
                "\") + (o.createComposition(\"top\") == null) + \" \");"
                "Console.print(\"\" + o.loadComposeFile(\"" + Path("game/part.xml") + "\") + (o.createComposition(\"imported\") != null));"),
            "000001 11");
}

// Shows which references keep what alive. A composition reaches its composer and manager after the
// script has dropped both, but an item does not keep its composition: once top is null, calling
// the item throws NullPointerException.
TEST_F(SorvathSceneComposer, CompositionsOfTheFileAndItsImportsLiveWithTheirScriptObjects) {
  // In "11112" the final 2 is the child count of "top", s and m. far was created with the manager
  // as owner, so its user object is still there after the script sets m to null, and it also
  // provides the way back to a composer for the last two checks.
  EXPECT_EQ(Run("RuxalTez4.SceneComposition top = c.createComposition(\"top\"), far = c.createComposition(\"imported\", m);"
                "Console.print(\"\" + (top != null) + (far != null) + (c.createComposition(\"none\") == null)"
                "  + (c.createComposition(\"\") == null) + top.getChildItemCount() + \" \");"
                "RuxalTez4.SceneItem item = top.getSceneItemAs(\"m\");"
                // The composition keeps its composer, and the composer its manager.
                "m = null; c = null;"
                "Console.print(item.getItemIdentity() + (item.getComposer() != null) + (item.getManager() != null) + \" \");"
                "top = null;"
                "try { item.getItemIdentity(); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "Console.print(far.getSceneItemAs(\"far\").getItemIdentity() + (far.getUserObject() != null) + \" \");"
                // The owner given is the composition's user object, and none given is none.
                "RuxalTez4.SceneComposer again = far.getComposer();"
                "Console.print(\"\" + (again.createComposition(\"imported\").getUserObject() == null)"
                "  + (again.createComposition(\"imported\", again).getUserObject() == again));"),
            "11112 m11 NullPointerException far1 11");
}

// An unknown type id gives null and adds nothing, whereas a null space, item or class throws.
// Registered classes and the type "depth_func", which the script does not register, go through the
// same createController call.
TEST_F(SorvathSceneComposer, ItemsAndControllersOfRegisteredClassesAreMadeInCode) {
  // "1l111" is the class check, the identity l1, the lookup and one child in s. "[]311" is an
  // empty identity, then three direct children of top (s, m and the unnamed lamp; l1 inside s is
  // not counted), then null for "nope" and s still at one. In "1k1120112", after k1 and the owner
  // check, the controller count is 2, k1 has id 0 and d has id 1, "nope" gives null and the count
  // stays 2.
  EXPECT_EQ(Run("m.setItemClass(\"lamp\", Lamp); m.setControllerClass(\"blink\", Blink);"
                "RuxalTez4.SceneComposition top = c.createComposition(\"top\");"
                "RuxalTez4.SceneSpace s = (RuxalTez4.SceneSpace) top.getSceneItemAs(\"s\");"
                "RuxalTez4.SceneItem l = c.createItemeChildOf(s, \"lamp\", \"l1\");"
                "Console.print(\"\" + (l instanceof Lamp) + l.getItemIdentity() + (top.getSceneItemAs(\"l1\") != null)"
                "  + s.getChildItemCount() + \" \");"
                "RuxalTez4.SceneItem unnamed = c.createItemeChildOf(top, \"lamp\", \"\");"
                "Console.print(\"[\" + unnamed.getItemIdentity() + \"]\" + top.getChildItemCount()"
                "  + (c.createItemeChildOf(s, \"nope\", \"x\") == null) + s.getChildItemCount() + \" \");"
                // A second registration of the type id replaces the first.
                "m.setItemClass(\"lamp\", Lantern);"
                "Console.print(\"\" + (c.createItemeChildOf(s, \"lamp\", \"l2\") instanceof Lantern) + \" \");"
                "RuxalTez4.SceneController k = c.createController(l, 0, \"blink\", \"k1\");"
                "RuxalTez4.SceneController d = c.createController(l, -1, \"depth_func\", \"d\");"
                "Console.print(\"\" + (k instanceof Blink) + k.getItemIdentity() + (k.getOwnerItem() != null)"
                "  + l.getControllerCount() + l.findControllerID(\"k1\") + l.findControllerID(\"d\")"
                "  + (c.createController(l, 0, \"nope\", \"z\") == null) + l.getControllerCount() + \" \");"
                "try { c.createController(null, 0, \"blink\", \"\"); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { c.createItemeChildOf(null, \"lamp\", \"\"); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { m.setItemClass(\"lamp\", null); } catch (Exception e) { Console.print(cls(e)); }"),
            "1l111 []311 1 1k1120112 NullPointerException NullPointerException NullPointerException");
}

// Asset lookups are by kind as well as by id: "body" is stored as a model, so asking for audio
// under that id gives null, just as an unknown model id does.
TEST_F(SorvathSceneComposer, AssetsLibrariesAndTheManagerArgument) {
  // Six conditions print as "111111". The logged line goes to outputLog and is not part of the
  // compared text. At the end gone is the script's one remaining reference to the composer, and
  // its texture library still answers with the manager variable cleared.
  EXPECT_EQ(Run("Assets.addModel(c, \"body\");"
                "Console.print(\"\" + (c.getAssetModelAs(\"body\") instanceof RuxalTez4.ModelBuffer)"
                "  + (c.getAssetAudioAs(\"body\") == null) + (c.getAssetModelAs(\"none\") == null)"
                "  + (c.getTextureLibrary() != null) + (c.getMaterialLibrary() != null)"
                "  + (c.getModelPoseLibrary().getPoseCount() == 0) + \" \");"
                "c.outputLog(\"composer log ログ\");"
                "try { new RuxalTez4.SceneComposer(null); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "RuxalTez4.SceneComposer gone = c; c = null; m = null;"
                "Console.print(\"\" + (gone.getTextureLibrary() != null));"),
            "111111 NullPointerException 1");
}

// The route of a scene whose file carries its own script: the script asset's top-level code
// registers its class with the manager that reads the file (the current one meanwhile), the
// composition's items of that type are made from it, and the composition's frames reach it.
TEST_F(SorvathSceneComposer, AScenesOwnScriptRegistersTheItemsItsFileNames) {
  // The type id "turner" has to agree in three places: the base constructor call, the setItemClass
  // call and the element name in title.xml. The script is written beside the scene file because
  // src is given relative to it.
  Write("game/turner.svs",
        "class Turner extends RuxalTez4.SceneCustomItem {\n"
        "  /** <name>Frames</name> */ public int frames = 0;\n"
        "  public Turner() : SceneCustomItem(\"turner\") { }\n"
        "  public void onUpdateFrame(double position, int mode) { frames = frames + 1; }\n"
        "}\n"
        "RuxalTez4.SceneManager.getCurrent().setItemClass(\"turner\", Turner);\n");
  Write("game/title.xml", "<scene><assets><script_sorvath id=\"s\" src=\"turner.svs\"/></assets><compositions>"
                          "<composition id=\"title\" frames_per_sec=\"0\"><space id=\"\"><children><turner id=\"t\"/>"
                          "</children></space></composition></compositions></scene>");
  // A second composer on the same manager reads the scene. The one posted frame raises the counter
  // from 0 to 1, so "t191" reads as the identity t, parameter id 19 and value 1. The id is part of
  // the expected text, so a change in how parameters are numbered changes this string too.
  EXPECT_EQ(Run("RuxalTez4.SceneComposer t = new RuxalTez4.SceneComposer(m);"
                "RuxalTez4.SceneComposition title = t.loadComposeFile(\"" + Path("game/title.xml") +
                "\") ? t.createComposition(\"title\") : null;"
                "RuxalTez4.SceneItem turner = title.getSceneItemAs(\"t\");"
                "long frames = turner.findParameterID(\"frames\");"
                "title.initializeItems(); title.playComposition(); title.postTimelineFrame(3.0);"
                "Console.print(turner.getItemIdentity() + frames + turner.getIntegerParameter(frames));"),
            "t191");
}

// A lookup hands out the item's or controller's own script object: what its constructor and
// the script set in it, the same object each time; kept after the item is gone, it reaches
// nothing.
TEST_F(SorvathSceneComposer, LookupsGiveTheItemsOwnScriptObject) {
  // The values tell the script object from a newly built one: the initializer gives tag 1, the
  // constructor 7 and setTag 42, so "42111" means the lookup returned the changed object, followed
  // by three identity checks. The counter goes 5 + 4 = 9 and is read by name and by index, giving
  // "99". After the removal t is still held by the script, yet calling it throws.
  EXPECT_EQ(RunWithClasses(
                "class Tagger extends RuxalTez4.SceneCustomItem {\n"
                "  public int tag = 1;\n"
                "  public Tagger() : SceneCustomItem(\"tagger\") { tag = 7; }\n"
                "  public void setTag(int t) { tag = t; }\n"
                "}\n"
                "class Counter extends RuxalTez4.SceneCustomController {\n"
                "  public int n = 1;\n"
                "  public Counter() : SceneCustomController(\"counter\") { n = 5; }\n"
                "}\n",
                "m.setItemClass(\"tagger\", Tagger); m.setControllerClass(\"counter\", Counter);"
                "RuxalTez4.SceneComposition top = c.createComposition(\"top\");"
                "RuxalTez4.SceneSpace s = (RuxalTez4.SceneSpace) top.getSceneItemAs(\"s\");"
                "Tagger t = (Tagger) c.createItemeChildOf(s, \"tagger\", \"t1\");"
                "Console.print(\"\" + t.tag + \" \");"
                "t.setTag(42);"
                "Tagger again = (Tagger) top.getSceneItemAs(\"t1\");"
                "Console.print(\"\" + again.tag + (again == t) + (top.getSceneItemAs(\"t1\") == top.getSceneItemAs(\"t1\"))"
                "  + (s.getChildItemAt(0) == t) + \" \");"
                "Counter k = (Counter) c.createController(t, 0, \"counter\", \"k\"); k.n = k.n + 4;"
                "Console.print(\"\" + ((Counter) t.getControllerAs(\"k\")).n + ((Counter) again.getControllerAt(0)).n + \" \");"
                "Console.print(\"\" + top.removeSpaceChild(s, t) + (top.getSceneItemAs(\"t1\") == null) + \" \");"
                "try { t.getItemIdentity(); } catch (Exception e) { Console.print(cls(e)); }"),
            "7 42111 99 11 NullPointerException");
}

// The owner a script names is the composition's script instance, for a composition it makes
// and for an instance of a sub-composition; an owner that keeps its own composition is freed
// with it: a thousand of them, each with a large text, stay within a heap a tenth their size.
TEST_F(SorvathSceneComposer, OwnersAreKeptAndAnOwnerKeepingItsCompositionIsFreed) {
  Sorvath::SorvathLimits small;
  // 8 << 20 is 8388608 bytes. The block starts at 8 characters and doubles 13 times to 65536, so a
  // thousand keepers carry more than 65 million characters and cannot all be live at once.
  // Appending i makes each text a separate string, so the keepers cannot share one copy.
  small.maxHeapBytes = uint64_t{8} << 20;
  Sorvath::SetSorvathLimits(small);
  // Keeper and its composition refer to each other, one through comp and the other through its
  // user object. The loop therefore finishes only if such a pair is reclaimed once the script
  // drops it. The output is stored first so that the limit can be lifted before it is compared.
  const std::string out = RunWithClasses(
      "class Keeper {\n"
      "  public RuxalTez4.SceneComposition comp;\n"
      "  public String pad;\n"
      "  public Keeper(RuxalTez4.SceneComposer c, String p) { pad = p; comp = c.createComposition(\"top\", this); }\n"
      "}\n",
      "RuxalTez4.SceneComposition holder = c.createComposition(\"holder\");"
      "RuxalTez4.SceneSubComposition sc = (RuxalTez4.SceneSubComposition) holder.getSceneItemAs(\"sc\");"
      "Keeper k = new Keeper(c, \"\");"
      "Console.print(\"\" + (k.comp.getUserObject() == k) + (sc.createInstance(k).getUserObject() == k)"
      "  + (sc.createInstance().getUserObject() == null) + \" \");"
      "String block = \"abcdefgh\"; for (int i = 0; i < 13; i++) block = block + block;"
      "for (int i = 0; i < 1000; i++) { Keeper each = new Keeper(c, block + i); }"
      "Console.print(\"done\");");
  // The limits are set through a free function and would otherwise apply to later tests in this
  // process as well, so default values are put back here.
  Sorvath::SetSorvathLimits({});
  // The three digits are the owner of a composition made by the script, the owner of a
  // sub-composition instance, and null for an instance made without an owner. "done" shows that
  // the loop ran to its end under the small heap.
  EXPECT_EQ(out, "111 done");
}

// Instances of a sub-composition stay live until released; a delayed release keeps one live
// until the item lets it go itself.
TEST_F(SorvathSceneComposer, SubCompositionInstancesLiveUntilReleased) {
  // Releasing a leaves b alone, so the second group is "01". The delayed release is asked for
  // twice on b to show that a repeat does not end it early either; no frame is posted in between.
  // Validity of a null instance is an exception and not false.
  EXPECT_EQ(Run("RuxalTez4.SceneComposition holder = c.createComposition(\"holder\");"
                "RuxalTez4.SceneSubComposition sc = (RuxalTez4.SceneSubComposition) holder.getSceneItemAs(\"sc\");"
                "RuxalTez4.SceneComposition a = sc.createInstance(), b = sc.createInstance();"
                "Console.print(\"\" + (a != b) + sc.isValidInstance(a) + sc.isValidInstance(b) + \" \");"
                "sc.releaseInstance(a); sc.delayReleaseInstance(b); sc.delayReleaseInstance(b);"
                "Console.print(\"\" + sc.isValidInstance(a) + sc.isValidInstance(b) + \" \");"
                "try { sc.isValidInstance(null); } catch (Exception e) { Console.print(cls(e)); }"),
            "111 01 NullPointerException");
}

// A composition a script made joins another composition's space as a child space, and each
// object leaves the space holding it when its owner goes first: the child composition, the
// composition of a moved item, the composition of the space.
TEST_F(SorvathSceneComposer, ACompositionJoinsASpaceAndLeavesItWhenItGoes) {
  // In "1110" the 0 is the refused other.addChild(top): other already sits in s, which belongs to
  // top, so accepting it would close a loop. "011" and "0112" each begin with s back at 0 children
  // after the owner of its child was dropped. The space n is made without a composition and
  // outlives top, whose end removes both m and s from it, hence the last 0.
  EXPECT_EQ(Run("RuxalTez4.SceneComposition top = c.createComposition(\"top\"), other = c.createComposition(\"top\");"
                "RuxalTez4.SceneSpace s = (RuxalTez4.SceneSpace) top.getSceneItemAs(\"s\");"
                "Console.print(\"\" + s.addChild(other) + s.getChildItemCount() + (other.getParentSpaceItem() != null)"
                "  + other.addChild(top) + \" \");"
                "other = null;"
                "RuxalTez4.SceneComposition third = c.createComposition(\"top\");"
                "Console.print(\"\" + s.getChildItemCount() + s.addChild(third.getSceneItemAs(\"m\")) + s.getChildItemCount() + \" \");"
                "third = null;"
                "RuxalTez4.SceneSpace n = new RuxalTez4.SceneSpace();"
                "Console.print(\"\" + s.getChildItemCount() + n.addChild(top.getSceneItemAs(\"m\")) + n.addChild(s)"
                "  + n.getChildItemCount() + \" \");"
                "top = null;"
                "Console.print(\"\" + n.getChildItemCount());"),
            "1110 011 0112 0");
}

// A constructor that throws makes no item or controller; a handler the class leaves out is
// not called, so the frames leave no trace of it.
TEST_F(SorvathSceneComposer, AFailedConstructorMakesNothingAndMissingHandlersStayQuiet) {
  // The capture is created before the script runs because the log lines checked below are written
  // during that run.
  sorvath_sprite_test::LogCapture log;
  // "101" is null for the item, no child in s and no lookup result for "f"; "10" is null for the
  // controller and a count of 0. Lamp and Blink define no handlers at all, so the five frames
  // afterwards exercise the case of absent handlers, and the final 1 is Blink still attached.
  EXPECT_EQ(RunWithClasses(
                "class Faulty extends RuxalTez4.SceneCustomItem {\n"
                "  public Faulty() : SceneCustomItem(\"faulty\") { throw new Exception(\"no item\"); }\n"
                "}\n"
                "class FaultyCtl extends RuxalTez4.SceneCustomController {\n"
                "  public FaultyCtl() : SceneCustomController(\"faultyctl\") { throw new Exception(\"no controller\"); }\n"
                "}\n",
                "m.setItemClass(\"faulty\", Faulty); m.setItemClass(\"lamp\", Lamp);"
                "m.setControllerClass(\"faultyctl\", FaultyCtl); m.setControllerClass(\"blink\", Blink);"
                "RuxalTez4.SceneComposition top = c.createComposition(\"top\");"
                "RuxalTez4.SceneSpace s = (RuxalTez4.SceneSpace) top.getSceneItemAs(\"s\");"
                "Console.print(\"\" + (c.createItemeChildOf(s, \"faulty\", \"f\") == null) + s.getChildItemCount()"
                "  + (top.getSceneItemAs(\"f\") == null) + \" \");"
                "RuxalTez4.SceneItem l = c.createItemeChildOf(s, \"lamp\", \"l\");"
                "Console.print(\"\" + (c.createController(l, 0, \"faultyctl\", \"k\") == null) + l.getControllerCount() + \" \");"
                "c.createController(l, 0, \"blink\", \"b\");"
                "top.initializeItems(); top.playComposition();"
                "for (int i = 1; i <= 5; i++) { top.postTimelineFrame(i); }"
                "Console.print(\"\" + l.getControllerCount());"),
            "101 10 1");
  // The script gets just a null back, so the log is where the text of the constructor's exception
  // can be found.
  EXPECT_NE(log.All().find("no item"), std::string::npos) << log.All();
  EXPECT_NE(log.All().find("no controller"), std::string::npos) << log.All();
  // The searched text says that a function has no implementation. It must be absent although Lamp
  // and Blink implement no handlers, so leaving a handler out counts as normal.
  EXPECT_EQ(log.All().find("関数の実装が存在しません"), std::string::npos) << log.All();
}

// A controller that throws when its item starts is reported to the engine trace, and the
// composition plays on.
TEST_F(SorvathSceneComposer, AThrowingControllerIsReportedAndTheCompositionPlays) {
  sorvath_sprite_test::LogCapture log;
  // Refuser throws during playComposition, when the StartItem notice arrives. "10" then says that
  // the composition is still playing after a posted frame and that the controller reference is not
  // null, so the exception neither reached the script nor stopped playback.
  EXPECT_EQ(Run("m.setControllerClass(\"refuser\", Refuser);"
                "RuxalTez4.SceneComposition top = c.createComposition(\"top\");"
                "RuxalTez4.SceneController r = c.createController(top.getSceneItemAs(\"m\"), 0, \"refuser\", \"r\");"
                "top.initializeItems(); top.playComposition(); top.postTimelineFrame(2.0);"
                "Console.print(\"\" + top.isPlayingComposition() + ((Refuser) r == null));"),
            "10");
  EXPECT_NE(log.All().find("refused to start"), std::string::npos) << log.All();
}

// A script class's constructor runs while the item or controller is made: when it lets go of
// the composition (and with it the space or item asked for), nothing is added anywhere.
TEST_F(SorvathSceneComposer, AConstructorThatDropsTheCompositionAddsNothing) {
  // held is a top-level script variable so that the constructors can clear it, and it is the one
  // reference that keeps the composition alive, since s and item do not. It is filled again before
  // the second case because the first constructor emptied it. The final exception proves that the
  // composition really went away during the createController call.
  const auto ran = RunWithPackage(std::string(kComposerSource) +
                                  "RuxalTez4.SceneComposition held = null;\n"
                                  "class Dropper extends RuxalTez4.SceneCustomItem {\n"
                                  "  public Dropper() : SceneCustomItem(\"dropper\") { held = null; }\n"
                                  "}\n"
                                  "class DropCtl extends RuxalTez4.SceneCustomController {\n"
                                  "  public DropCtl() : SceneCustomController(\"dropctl\") { held = null; }\n"
                                  "}\n"
                                  "void body() {\n"
                                  "  RuxalTez4.SceneManager m = new RuxalTez4.SceneManager();\n"
                                  "  RuxalTez4.SceneComposer c = new RuxalTez4.SceneComposer(m);\n"
                                  "  c.loadComposeFile(\"" + Path("game/main.xml") + "\");\n"
                                  "  m.setItemClass(\"dropper\", Dropper); m.setControllerClass(\"dropctl\", DropCtl);\n"
                                  "  held = c.createComposition(\"top\");\n"
                                  "  RuxalTez4.SceneItem s = held.getSceneItemAs(\"s\");\n"
                                  "  Console.print(\"\" + (c.createItemeChildOf((RuxalTez4.SceneSpace) s, \"dropper\", \"d\") == null) + \" \");\n"
                                  "  held = c.createComposition(\"top\");\n"
                                  "  RuxalTez4.SceneItem item = held.getSceneItemAs(\"m\");\n"
                                  "  Console.print(\"\" + (c.createController(item, 0, \"dropctl\", \"k\") == null));\n"
                                  "  try { item.getItemIdentity(); } catch (Exception e) { Console.print(\" \" + cls(e)); }\n"
                                  "}\n"
                                  "body();\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Both calls return null to the script even though the constructors themselves ended normally.
  EXPECT_EQ(ran.out, "1 1 NullPointerException");
}

// Item events reach the controllers a script made synchronously, on the calling thread: each
// play-state change has been seen by the time it returns, a space's before the items'.
TEST_F(SorvathSceneComposer, ItemEventsReachScriptControllersBeforeTheCallReturns) {
  // The controllers are created on m first and on s second, so the order s, m in the output does
  // not come from creation order. seen is printed right after each call and then cleared, so a
  // late notice would land in the wrong section. Before finishComposition the composition is
  // played again and seen is emptied, which leaves that second StartItem pair out of the output.
  const auto ran = RunWithPackage(std::string(kComposerSource) +
                                  "String seen = \"\";\n"
                                  "class Witness extends RuxalTez4.SceneCustomController {\n"
                                  "  public Witness() : SceneCustomController(\"witness\") { }\n"
                                  "  public void onExtendNotify(String a, String b, Object data, ulong n) {\n"
                                  "    seen = seen + ((RuxalTez4.SceneItem) getOwnerItem()).getItemIdentity() + \":\" + a + \" \";\n"
                                  "  }\n"
                                  "}\n"
                                  "void body() {\n"
                                  "  RuxalTez4.SceneManager m = new RuxalTez4.SceneManager();\n"
                                  "  RuxalTez4.SceneComposer c = new RuxalTez4.SceneComposer(m);\n"
                                  "  c.loadComposeFile(\"" + Path("game/main.xml") + "\");\n"
                                  "  m.setControllerClass(\"witness\", Witness);\n"
                                  "  RuxalTez4.SceneComposition top = c.createComposition(\"top\");\n"
                                  "  c.createController(top.getSceneItemAs(\"m\"), 0, \"witness\", \"\");\n"
                                  "  c.createController(top.getSceneItemAs(\"s\"), 0, \"witness\", \"\");\n"
                                  "  top.initializeItems(); Console.print(seen + \"| \"); seen = \"\";\n"
                                  "  top.playComposition(); Console.print(seen + \"| \"); seen = \"\";\n"
                                  "  top.stopCompositoin(); Console.print(seen + \"| \"); seen = \"\";\n"
                                  "  top.playComposition(); seen = \"\"; top.finishComposition(); Console.print(seen);\n"
                                  "}\n"
                                  "body();\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out,
            "s:InitializeItem m:InitializeItem | s:StartItem m:StartItem | s:StopItem m:StopItem | "
            "s:FinishItem m:FinishItem ");
}

}  // namespace
}  // namespace sorvath_scene_test
