// A whole scene as a game runs it, through OpenGL on the GL rig: a program makes a manager and
// a composer, reads a checked-in scene file whose own script registers a scripted item class,
// creates the composition, shows it in a scene sprite and plays it. The scripted item turns
// the arm model at every update; then the program starts the arm's second pose. The pictures
// read back show the arm, turned after the updates, bent after the pose; the scripted item
// heard its events in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/hosting/engine_hosting.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/sprites/mglx3d_scene_sprite.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "system/file/file_confinement.h"
#include "system/thread/system_locks.h"
#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/movenagl/render/software_test_support.h"
#include "tools/gl_rig/gl_rig.h"

namespace sorvath_whole_stage_test {
namespace {

constexpr uint32_t kStage = 64;

using Picture = std::vector<uint32_t>;

struct Stage {
  gltest::Rig *rig = nullptr;
  std::vector<Picture> pictures;
};

Stage &TheStage() {
  static Stage stage;
  return stage;
}

MovenaGL::S3DRenderContextInterface *MakeOpenGL(int32_t) {
  return MovenaGL::mglCreateRenderContext(MovenaGL::renderModeOpenGL);
}

// SceneRig.device(): the rig's OpenGL device, as a window hands its device to a game.
void StageDevice(Sorvath::LContext &context) {
  Stage &stage = TheStage();
  if (stage.rig == nullptr) return Sorvath::ReturnObject(context, nullptr);
  auto *device = static_cast<MovenaGL::S3DRenderDevice *>(stage.rig->producer);
  Sorvath::LObjPtr wrapper = Sorvath::NewNativeObject(*context.m_pVM, U"RuxalTez4.RenderDevice",
                                                      Sorvath::MakeReference(device));
  Sorvath::ReturnObject(context, wrapper.Get());
}

// SceneRig.tick(sprite, ms): one timer pass of the window over the sprite.
void StageTick(Sorvath::LContext &context) {
  Sorvath::LNativeArgs args(context);
  auto *sprite = args.NeedEngineObject<MovenaGL::S3DSceneSprite>();
  const auto ms = static_cast<uint32_t>(args.NextInt64());
  if (sprite != nullptr) sprite->OnTimer(ms);
}

// SceneRig.draw(sprite): the window draws the sprite through OpenGL, seen by the scene's main
// camera, and keeps the picture; answers its number, -1 when anything on the way failed.
void StageDraw(Sorvath::LContext &context) {
  Sorvath::LNativeArgs args(context);
  auto *sprite = args.NeedEngineObject<MovenaGL::S3DSceneSprite>();
  Stage &stage = TheStage();
  if (sprite == nullptr || stage.rig == nullptr) return;
  int64_t number = -1;
  MovenaGL::mglxSetSpriteRenderContextFactory(&MakeOpenGL);
  MovenaGL::S3DScene::Camera *camera = sprite->GetMainCamera();
  if (camera != nullptr) sprite->AttachTargetObject(camera);
  if (camera != nullptr && sprite->CreateBuffer(kStage, kStage, MovenaGL::formatARGB, 32, 0, true, false, 1) == 0 &&
      sprite->AttachRenderDevice(stage.rig->producer) == 0) {
    MovenaGL::MGLSprite root;
    root.AddChild(sprite);
    software_test::SoftImage window(kStage, kStage);
    std::unique_ptr<MovenaGL::S3DRenderContextInterface> renderer(MakeOpenGL(0));
    if (renderer != nullptr && renderer->AttachTargetImage(&window.image, nullptr, nullptr) == 0) {
      sprite->PrepareFrame();
      sprite->PostUpdate(nullptr);
      root.UpdateBufferImage(0);
      root.Draw(renderer.get(), nullptr, 0);
      renderer->Finish();
      renderer->DetachTargetImage();
      Picture picture;
      for (uint32_t y = 0; y < kStage; ++y) {
        for (uint32_t x = 0; x < kStage; ++x) picture.push_back(window.At(x, y));
      }
      stage.pictures.push_back(std::move(picture));
      number = static_cast<int64_t>(stage.pictures.size()) - 1;
    }
    root.RemoveAllChildren();
  }
  // The sprite's GL resources go while the rig lives.
  sprite->ReleaseBuffer();
  if (camera != nullptr) sprite->DetachTargetObject(camera);
  MovenaGL::mglxSetSpriteRenderContextFactory(nullptr);
  context.SetResultInteger(number);
}

const bool stageRegistered = [] {
  static Sorvath::LNativeFuncEntry natives[] = {
      {U"SceneRig_device", &StageDevice, nullptr},
      {U"SceneRig_tick", &StageTick, nullptr},
      {U"SceneRig_draw", &StageDraw, nullptr},
  };
  for (Sorvath::LNativeFuncEntry &entry : natives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

// The arm's pixels: whatever is far from the stage's dark blue background (18 20 30).
bool IsArm(uint32_t argb) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return std::abs(r - 0x18) + std::abs(g - 0x20) + std::abs(b - 0x30) > 60;
}

struct Silhouette {
  std::vector<bool> covered;
  int count = 0;
  double x = 0, y = 0;  // centroid
};

Silhouette SilhouetteOf(const Picture &picture) {
  Silhouette s;
  s.covered.resize(picture.size());
  for (size_t i = 0; i < picture.size(); ++i) {
    if (!IsArm(picture[i])) continue;
    s.covered[i] = true;
    ++s.count;
    s.x += static_cast<double>(i % kStage);
    s.y += static_cast<double>(i / kStage);
  }
  if (s.count > 0) {
    s.x /= s.count;
    s.y /= s.count;
  }
  return s;
}

// Pixels covered by one silhouette and not the other.
int Differing(const Silhouette &a, const Silhouette &b) {
  int differing = 0;
  for (size_t i = 0; i < a.covered.size() && i < b.covered.size(); ++i) differing += a.covered[i] != b.covered[i];
  return differing;
}

std::string Describe(const Picture &picture) {
  std::string text;
  for (uint32_t y = 0; y < kStage; y += 2) {
    for (uint32_t x = 0; x < kStage; x += 2) text += IsArm(picture[y * kStage + x]) ? '#' : '.';
    text += '\n';
  }
  return text;
}

class SorvathWholeStage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scene file's own script compiles through the engine's hosting.
    Sorvath::InstallEngineHosting();
    // The scene's lock is the system lock, which the engine's start makes.
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    MovenaGL::MGLImage::RegisterStandardDecoders();
    fixtures = std::filesystem::path(RUXAL_FIXTURE_DIR) / "scene3d";
    SSystem::SetConfinementRoots({}, {SSystem::ResolveNativePath(fixtures.string())});
    rig = std::make_unique<gltest::Rig>();
    ASSERT_TRUE(rig->window->HasContext()) << rig->window->ContextError();
    EXPECT_TRUE(rig->producer->CompileDefaultShader(1));
    EXPECT_TRUE(rig->producer->CompileDefaultShader(2));
    TheStage().rig = rig.get();
    TheStage().pictures.clear();
  }
  void TearDown() override {
    TheStage().rig = nullptr;
    TheStage().pictures.clear();
    rig.reset();
    SSystem::ClearConfinementRoots();
  }
  std::filesystem::path fixtures;
  std::unique_ptr<gltest::Rig> rig;
};

TEST_F(SorvathWholeStage, TheScriptedItemTurnsTheArmAndTheSecondPoseBendsIt) {
  const std::string stage = (fixtures / "whole_scene" / "stage.xml").string();
  const auto ran = sorvath_image_test::RunWithPackage(
      "class SceneRig {\n"
      "  public static native RuxalTez4.RenderDevice device();\n"
      "  public static native void tick(RuxalTez4.SceneSprite s, long ms);\n"
      "  public static native long draw(RuxalTez4.SceneSprite s);\n"
      "}\n"
      "void play() {\n"
      "  RuxalTez4.SceneManager m = new RuxalTez4.SceneManager();\n"
      "  RuxalTez4.SceneComposer c = new RuxalTez4.SceneComposer(m);\n"
      "  if (!c.loadComposeFile(\"" + stage + "\")) { Console.print(\"unread\"); return; }\n"
      "  RuxalTez4.SceneComposition stage = c.createComposition(\"stage\");\n"
      "  RuxalTez4.SceneSprite s = new RuxalTez4.SceneSprite();\n"
      "  int* size = new int[2]; size[0] = 64; size[1] = 64;\n"
      "  stage.applySceneParameters(s, size);\n"
      "  stage.prepareToRender(SceneRig.device(), s, 0);\n"
      "  s.addSceneItem(stage);\n"
      "  stage.initializeItems(s); stage.playComposition();\n"
      "  Console.print(\" turner:\" + stage.getSceneItemAs(\"turner\").getItemIdentity());\n"
      "  SceneRig.tick(s, 0);\n"
      "  Console.print(\" draw:\" + SceneRig.draw(s));\n"
      "  RuxalTez4.SceneDynamicModel arm = (RuxalTez4.SceneDynamicModel) stage.getSceneItemAs(\"arm\");\n"
      // Four updates of 16 ms: a turn of one radian, sin 1 = 0.841.
      "  for (int i = 0; i < 4; i++) SceneRig.tick(s, 16);\n"
      "  Console.print(\" turn:\" + (long) (((double*) arm.getItemRotation())[1] * 1000));\n"
      "  Console.print(\" draw:\" + SceneRig.draw(s));\n"
      // The second pose: the arm's own pose, fully bent, found through its pose library.
      "  RuxalTez4.ModelPoseLibrary poses = arm.getPoseLibraryChain();\n"
      "  String bend = poses.getPoseIdentityAt(0);\n"
      "  Console.print(\" pose:\" + bend + (poses.getPoseAs(bend) != null));\n"
      "  long pose = arm.findParameterID(\"pose\");\n"
      "  Console.print(\" was:\" + arm.getCommandParameter(pose));\n"
      "  arm.setCommandParameter(pose, bend + \",1\");\n"
      "  SceneRig.tick(s, 0);\n"
      "  Console.print(\" now:\" + arm.getCommandParameter(pose));\n"
      "  Console.print(\" draw:\" + SceneRig.draw(s));\n"
      "  stage.finishComposition();\n"
      "  s.detachSceneItem(stage);\n"
      "}\n"
      "play();\n");
  ASSERT_EQ(ran.exitCode, 0) << ran.AllErrors() << ran.out;
  EXPECT_EQ(ran.out,
            "<InitializeItem><StartItem> turner:turner draw:0 turn:841 draw:1 pose:Bend1 was:Bend,0 now:Bend,1 draw:2"
            "<FinishItem>");
  const std::vector<Picture> &pictures = TheStage().pictures;
  ASSERT_EQ(pictures.size(), 3u);
  const Silhouette upright = SilhouetteOf(pictures[0]), turned = SilhouetteOf(pictures[1]),
                   bent = SilhouetteOf(pictures[2]);
  // The arm stands in the middle of the stage.
  EXPECT_GT(upright.count, 100) << Describe(pictures[0]);
  EXPECT_NEAR(upright.x, 32, 4) << Describe(pictures[0]);
  // Turned by one radian about the view axis: much of the silhouette moved, its centre with it.
  EXPECT_GT(turned.count, 100) << Describe(pictures[1]);
  EXPECT_GT(Differing(upright, turned), upright.count / 2) << Describe(pictures[0]) << "\n" << Describe(pictures[1]);
  EXPECT_GT(std::abs(turned.x - upright.x) + std::abs(turned.y - upright.y), 4.0)
      << upright.x << "," << upright.y << " " << turned.x << "," << turned.y;
  // The bent elbow folds the upper half: another picture again, at the same turn.
  EXPECT_GT(bent.count, 80) << Describe(pictures[2]);
  EXPECT_GT(Differing(turned, bent), turned.count / 4) << Describe(pictures[1]) << "\n" << Describe(pictures[2]);
}

}  // namespace
}  // namespace sorvath_whole_stage_test
