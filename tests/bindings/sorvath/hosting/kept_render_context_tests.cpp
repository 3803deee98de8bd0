// A render context the engine hands a scripted item or controller for one draw is the
// engine's for that call only: a script that keeps it in a static and calls it from a later
// pass gets the null exception instead of reaching the context outside its draw.
#include <string>

#include "bindings/sorvath/hosting/scene/l_scene_item_creator.h"
#include "bindings/sorvath/hosting/scene/s3d_scene_custom_item.h"
#include "bindings/sorvath/hosting/scene/scene_custom_controller.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene_host.h"

namespace sorvath_hosting_test {
namespace {

using Composer = MovenaGL::S3DSceneComposer;

// Each draw callback calls its context and keeps it; the next frame pass calls the kept one.
constexpr char32_t kKeepers[] =
    U"class Kept { public static RuxalTez4.RenderContext context; }\n"
    U"String useKept() {\n"
    U"  if (Kept.context == null) return \"nothing kept\";\n"
    U"  String out = \"used\";\n"
    U"  try { Kept.context.getParallax(); } catch (Exception e) { out = e.getClass().toString(); }\n"
    U"  return out;\n"
    U"}\n"
    U"class KeepingItem extends RuxalTez4.SceneCustomItem {\n"
    U"  /** <name>Seen</name> */ public String seen = \"\";\n"
    U"  /** <name>During</name> */ public String during = \"\";\n"
    U"  public KeepingItem() : SceneCustomItem(\"keeping_item\") { }\n"
    U"  public void onUpdateFrame(double position, int mode) { seen = useKept(); Kept.context = null; }\n"
    U"  public void beforeItemRenderModel(Object scene, Object context, ulong pass) { Kept.context = (RuxalTez4.RenderContext) context; during = useKept(); }\n"
    U"  public void onItemRenderModel(Object scene, Object context, ulong pass) { Kept.context = (RuxalTez4.RenderContext) context; during = useKept(); }\n"
    U"  public void afterItemRenderModel(Object scene, Object context, ulong pass) { Kept.context = (RuxalTez4.RenderContext) context; during = useKept(); }\n"
    U"}\n"
    U"class KeepingController extends RuxalTez4.SceneCustomController {\n"
    U"  /** <name>Seen</name> */ public String seen = \"\";\n"
    U"  /** <name>During</name> */ public String during = \"\";\n"
    U"  public KeepingController() : SceneCustomController(\"keeping_controller\") { }\n"
    U"  public void onUpdateFrame(Object item, double position, int mode) { seen = useKept(); Kept.context = null; }\n"
    U"  public void beforeRenderModel(Object s, uint p, Object i, Object c, ulong v) { Kept.context = (RuxalTez4.RenderContext) c; during = useKept(); }\n"
    U"  public void renderModel(Object s, uint p, Object i, Object c, ulong v) { Kept.context = (RuxalTez4.RenderContext) c; during = useKept(); }\n"
    U"  public void afterRenderModel(Object s, uint p, Object i, Object c, ulong v) { Kept.context = (RuxalTez4.RenderContext) c; during = useKept(); }\n"
    U"}\n";

// Registers two script classes so that scene text can create them, then takes an item or a
// controller's owner through a frame, one draw call and another frame. The draw callback stores
// its context in a static and writes the outcome of calling it to during; the next onUpdateFrame
// calls the stored one, writes that outcome to seen and clears the static. The test reads both
// members back as parameters of the engine object.
class KeptRenderContext : public SceneHost {
 protected:
  void SetUp() override {
    SceneHost::SetUp();
    Compile(kKeepers);
    // The sources must be compiled first, because the creators are given classes looked up by
    // name. The registered names are the tags used in the scene text below.
    manager->RegisterItemCreator(L"KeepingItem", new Sorvath::LSceneItemCreator(vm->GetClassPathAs(U"KeepingItem")));
    manager->RegisterControllerCreator(L"KeepingController",
                                       new Sorvath::LSceneItemCreator(vm->GetClassPathAs(U"KeepingController")));
  }
  Composer::ItemSerializer *Find(Composer::Composition *made, const wchar_t *path) {
    BSLObject *found = made != nullptr ? made->FindItemByPath(path) : nullptr;
    // Gives null for a missing composition, an unknown path or an object of another class.
    // DynamicCast does the checking, and the static_cast only restores the type.
    return found != nullptr ? static_cast<Composer::ItemSerializer *>(found->DynamicCast(BSL_RUNTIME_CLASS(Composer::ItemSerializer)))
                            : nullptr;
  }
};

TEST_F(KeptRenderContext, AContextKeptPastItsDrawCallbackRefusesLaterCalls) {
  enum class Pass { kBefore, kDraw, kAfter };
  struct Row {
    const char *name;
    bool controller;
    Pass pass;
  } rows[] = {
      {"item before", false, Pass::kBefore},     {"item draw", false, Pass::kDraw},
      {"item after", false, Pass::kAfter},       {"controller before", true, Pass::kBefore},
      {"controller draw", true, Pass::kDraw},    {"controller after", true, Pass::kAfter},
  };
  // One context outlives all the rows, so it still exists when the late call is made. The expected
  // exception therefore can't come from a destroyed context.
  MovenaGL::S3DRenderContext context;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A new scene for each row starts with empty seen and during, so a result from an earlier row
    // can't satisfy the checks.
    Composer::Composition *made =
        Build("<KeepingItem id=\"i\"/><light id=\"l\"><controllers><KeepingController/></controllers></light>");
    Composer::ItemSerializer *item = Find(made, L"i");
    Composer::ItemSerializer *light = Find(made, L"l");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(light, nullptr);
    ASSERT_EQ(light->GetControllerCount(), 1);
    auto *controller = static_cast<Sorvath::SceneCustomController *>(
        light->GetControllerAt(0)->DynamicCast(BSL_RUNTIME_CLASS(Sorvath::SceneCustomController)));
    ASSERT_NE(controller, nullptr);
    // Both flags are set in every row, so one setup serves the before, draw and after passes.
    controller->SetFlags(MovenaGL::S3DSceneComposer::Controller::flagRenderModel |
                         MovenaGL::S3DSceneComposer::Controller::flagAroundRenderModel);
    // A controller is reached through the item that owns it, so its rows draw the light.
    Composer::ItemSerializer *drawn = row.controller ? light : item;
    // A frame pass collects the controller's flags before the draw, as a scene's frame does.
    drawn->ProgressFrame(0, 1);
    // Just one draw call is made per row, so during comes from the callback that the row names.
    switch (row.pass) {
      case Pass::kBefore:
        drawn->OnBeforeDraw(nullptr, &context, 0);
        break;
      case Pass::kDraw:
        drawn->OnDraw(nullptr, &context, 0);
        break;
      case Pass::kAfter:
        drawn->OnAfterDraw(nullptr, &context, 0);
        break;
    }
    // This pass makes the late call. It also sets the static back to null, so the next row's first
    // frame finds nothing kept.
    drawn->ProgressFrame(0, 2);
    auto text = [&](const wchar_t *name) -> std::wstring {
      const wchar_t *value = row.controller ? controller->GetStringValue(controller->FindParameter(name))
                                            : item->GetStringValue(item->FindParameter(name));
      // A std::wstring can't be built from a null pointer, so a missing value becomes a text that
      // fails the comparison readably.
      return value != nullptr ? value : L"(none)";
    };
    // The call must work inside the callback; otherwise a context that was never usable would pass
    // the next check too.
    EXPECT_EQ(text(L"during"), L"used");
    EXPECT_EQ(text(L"seen"), L"NullPointerException");
  }
  // The script catches the exception itself, so the refused calls must leave no report behind.
  EXPECT_TRUE(composer->reports.empty());
}

}  // namespace
}  // namespace sorvath_hosting_test
