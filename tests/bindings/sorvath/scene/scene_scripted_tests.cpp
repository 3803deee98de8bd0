// The scripted item and controller bases from whole programs: the second constructor makes the
// engine object (with the type id as its type name), the first none; the two flag words of a
// controller written in Sorvath change bit by bit, those of a built-in controller only read.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "bindings/sorvath/frame/native_frame.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "sorvath/vm/l_context.h"
#include "tests/bindings/sorvath/image/package_native_driver.h"
#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/bindings/sorvath/scene/scene_probe.h"

namespace sorvath_scene_test {
namespace {

using sorvath_image_test::RunWithPackage;

// Typed.tag(object): the type name of the engine object behind the wrapper ("none" without).
// Typed.asCustom(controller): a second wrapper of the same controller under the scripted class,
// as a script could never make one: the flag natives must check the engine class themselves.
void TypedTag(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  Sorvath::LObjPtr object = args.NextObject();
  const wchar_t *tag = L"none";
  if (auto *item = Sorvath::EngineObjectAs<MovenaGL::S3DSceneComposer::ItemSerializer>(object.Get())) {
    tag = item->GetTagName();
  } else if (auto *controller = Sorvath::EngineObjectAs<MovenaGL::S3DSceneComposer::Controller>(object.Get())) {
    tag = controller->GetTagName();
  }
  Sorvath::ReturnString(context, tag != nullptr ? tag : L"");
}

void TypedAsCustom(Sorvath::LContext &context) {
  Sorvath::LNativeArgs args(context);
  if (args.NextEngineObject<MovenaGL::S3DSceneComposer::Parameter>() == nullptr) return;
  Sorvath::LObjPtr wrapper =
      Sorvath::NewNativeObject(*context.m_pVM, U"RuxalTez4.SceneCustomController", args.LastHeld());
  Sorvath::ReturnObject(context, wrapper.Get());
}

const bool typedRegistered = [] {
  static Sorvath::LNativeFuncEntry natives[] = {
      {U"Typed_tag", &TypedTag, nullptr},
      {U"Typed_asCustom", &TypedAsCustom, nullptr},
  };
  for (Sorvath::LNativeFuncEntry &entry : natives) Sorvath::LNativeFuncRegistration link(entry);
  return RegisterSceneProbe();
}();

const char *kTypedSource =
    "class Typed {\n"
    "  public static native String tag(Object object);\n"
    "  public static native RuxalTez4.SceneCustomController asCustom(RuxalTez4.SceneController c);\n"
    "}\n"
    "String cls(Exception e) { return e.getClass().toString(); }\n"
    "class Blink extends RuxalTez4.SceneCustomController { public Blink() : SceneCustomController(\"blink\") { } }\n"
    "class Bare extends RuxalTez4.SceneCustomController { public Bare() : SceneCustomController(\"\") { } }\n"
    "class Unmade extends RuxalTez4.SceneCustomController { public Unmade() { } }\n"
    "class Pose extends RuxalTez4.ScenePoseController { public Pose() : ScenePoseController(\"pose\") { } }\n"
    "class Mesh extends RuxalTez4.SceneMeshController { public Mesh() : SceneMeshController(\"mesh\") { } }\n"
    "class Lamp extends RuxalTez4.SceneCustomItem { public Lamp() : SceneCustomItem(\"lamp\") { } }\n";

std::string RunScripted(const std::string &body) {
  const auto ran = RunWithPackage(std::string(kSceneProbeSource) + kTypedSource + "void body() {\n" + body + "\n}\nbody();\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  return ran.out;
}

TEST(SorvathSceneScripted, SecondConstructorsMakeTheEngineObjectUnderTheTypeId) {
  EXPECT_EQ(RunScripted("Console.print(Typed.tag(new Blink()) + \"[\" + Typed.tag(new Bare()) + \"]\" + Typed.tag(new Unmade())"
                "  + Typed.tag(new Pose()) + Typed.tag(new Mesh()) + Typed.tag(new Lamp()) + \" \");"
                "Lamp l = new Lamp(); Console.print(l.getParameterID(0) + (l.getComposition() == null) + \" \");"
                "try { new Unmade().getBehaviorFlags(); } catch (Exception e) { Console.print(cls(e)); }"),
            "blink[]noneposemeshlamp position1 NullPointerException");
}

TEST(SorvathSceneScripted, ScriptControllersChangeTheirFlagWordsBitByBit) {
  EXPECT_EQ(RunScripted("Blink b = new Blink(); Pose p = new Pose();"
                "Console.print(\"\" + b.getBehaviorFlags() + \" \" + b.modifyBehaviorFlags(0x100, 0) + \" \""
                "  + b.modifyBehaviorFlags(0x3) + \" \" + b.modifyBehaviorFlags(0, 0x100) + \" \" + b.getBehaviorFlags() + \" \");"
                // The render event classes are a word of their own.
                "Console.print(\"\" + b.modifyRenderEventClasses(0x80000001, 0) + \" \" + b.getBehaviorFlags()"
                "  + \" \" + b.modifyRenderEventClasses(0x10, 0x80000000) + \" \" + b.getRenderEventClasses() + \" \");"
                "Console.print(\"\" + p.modifyBehaviorFlags(0x100, 0) + p.modifyRenderEventClasses(2, 0) + \" \");"
                "Console.print(\"\" + b.modifyBehaviorFlags(-1, 0) + \" \" + b.modifyBehaviorFlags(0, -1));"
                // A bit named in both masks ends set: the set mask is applied after the clear.
                "Console.print(\" \" + b.modifyBehaviorFlags(0x4, 0x4));"),
            "0 256 259 3 3 2147483649 3 17 17 2562 4294967295 0 4");
}

TEST(SorvathSceneScripted, BuiltInControllersOnlyReadTheirFlags) {
  EXPECT_EQ(RunScripted("SceneProbe.build(\"<model id=\\\"m\\\"><controllers><depth_func id=\\\"d\\\"/></controllers></model>\");"
                "RuxalTez4.SceneCustomController d = Typed.asCustom((RuxalTez4.SceneController) SceneProbe.controller(\"m\", 0));"
                // A depth function takes part around the model pass.
                "Console.print(\"\" + d.getBehaviorFlags() + d.getRenderEventClasses() + \" \");"
                "try { d.modifyBehaviorFlags(0x100, 0); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { d.modifyRenderEventClasses(1, 0); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "Console.print(\"\" + d.getBehaviorFlags() + \" \");"
                "SceneProbe.drop();"
                "try { d.getBehaviorFlags(); } catch (Exception e) { Console.print(cls(e)); }"),
            "80 NullPointerException NullPointerException 8 NullPointerException");
}

// Scripts change a controller's flags on their own threads: two threads toggling their own
// bits never undo each other's (the item reads the word meanwhile).
TEST(SorvathSceneScripted, FlagChangesOnTwoThreadsLoseNoBit) {
  MovenaGL::S3DSceneComposer::Controller controller(L"shared");
  auto toggle = [&controller](uint64_t bit) {
    for (int i = 0; i < 20000; ++i) {
      controller.ModifyFlags(bit, 0);
      controller.ModifyFlags(0, bit);
    }
    controller.ModifyFlags(bit, 0);
  };
  std::thread a(toggle, uint64_t{0x100}), b(toggle, uint64_t{0x1} << 40);
  uint64_t seen = 0;
  for (int i = 0; i < 1000; ++i) seen |= controller.GetFlags();
  a.join();
  b.join();
  EXPECT_EQ(controller.GetFlags(), 0x100u | (uint64_t{0x1} << 40));
  EXPECT_EQ(seen & ~(0x100u | (uint64_t{0x1} << 40)), 0u);
}

// Every native the scripted bases, the composer and the manager declare has its registration.
TEST(SorvathSceneScripted, EveryDeclaredScriptedComposerAndManagerNativeIsImplemented) {
  sorvath_image_test::PackageNativeDriver driver;
  std::string missing;
  for (std::u32string_view prefix :
       {U"RuxalTez4.SceneCustomItem.", U"RuxalTez4.SceneCustomController.", U"RuxalTez4.ScenePoseController.",
        U"RuxalTez4.SceneMeshController.", U"RuxalTez4.SceneComposer.", U"RuxalTez4.SceneManager."}) {
    for (const std::u32string &name : driver.UnimplementedDeclarations(prefix)) {
      for (char32_t c : name) missing += c < 0x80 ? static_cast<char>(c) : '?';
      missing += ' ';
    }
  }
  EXPECT_EQ(missing, "");
}

}  // namespace
}  // namespace sorvath_scene_test
