// RenderableSprite driven by the engine's own calls: the script's overrides on the tick, the
// extent and the hit test, their errors under both error modes, and what remains once the
// script object lets go.
#include <vector>

#include "loaded_program_fixture.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "system/file/standard_streams.h"
#include "system/file/s_smart_buffer.h"

namespace CalmethBindingsTest {
namespace {

class RenderableSprites : public LoadedProgramTest {
 protected:
  int64_t Integer(const wchar_t *owner, const wchar_t *name) {
    return Calmeth::ReadMemberInteger(Ctx(), Global(owner), name);
  }
};

const char *const kDrawn =
    "class Drawn extends RenderableSprite { int ticks = 0; long last = 0; int hits = 0; boolean answer = true; "
    "int rx = 10; int ry = 20; int rw = 5; int rh = 4; String views = \"\"; "
    "function onTimer(t) { ticks = ticks + 1; last = t; } "
    "function onRender(c, v) { views = views + v + (c == null) + \",\"; } "
    "function getRenderRect(r) { r.x = rx; r.y = ry; r.w = rw; r.h = rh; return answer; } "
    "function isHitTest(x, y) { hits = hits + 1; return x > 100; } } "
    "Drawn d = new Drawn(); class Plain extends RenderableSprite { } Plain p = new Plain(); ";

TEST_F(RenderableSprites, OverridesRunOnTheEngineCalls) {
  Load(kDrawn);
  MovenaGL::MGLSprite *drawn = Sprite(L"d");
  MovenaGL::MGLSprite *plain = Sprite(L"p");
  ASSERT_NE(drawn, nullptr);
  ASSERT_NE(plain, nullptr);
  Tick(drawn, 0xFFFFFFFFu);
  Tick(drawn, 7);
  EXPECT_EQ(Integer(L"d", L"ticks"), 2);
  EXPECT_EQ(Integer(L"d", L"last"), 7);

  MovenaGL::MGLSpriteRect rect = {0, 0, -1, -1};
  ASSERT_TRUE(drawn->GetRectangle(&rect));
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 14);
  EXPECT_EQ(rect.bottom, 23);
  EXPECT_FALSE(drawn->IsHitSprite(5, 5));
  EXPECT_TRUE(drawn->IsHitSprite(500, 5));
  EXPECT_EQ(Integer(L"d", L"hits"), 2);
  // A point the sprite itself hits is not asked of the script.
  Load("Rect area = new Rect(); area.w = 10; area.h = 10; d.setClickableRect(area); ");
  EXPECT_TRUE(drawn->IsHitSprite(5, 5));
  EXPECT_EQ(Integer(L"d", L"hits"), 2);
  // The view goes to onRender as the engine gives it.
  for (int32_t view : {-1, 0, 1}) drawn->Render(nullptr, view);
  EXPECT_EQ(Utf8(Calmeth::CMObject::GetMemberText(Global(L"d"), Ctx(), L"views", L"", nullptr)),
            "-1true,0true,1true,");

  // Answering false leaves the base's answer.
  Load("d.answer = false; ");
  MovenaGL::MGLSpriteRect none = {1, 2, 3, 4};
  EXPECT_FALSE(drawn->GetRectangle(&none));
  EXPECT_EQ(none.left, 1);

  // With a rectangle of its own (here its child's), the script's widens it; answering false
  // leaves it as it is.
  Load("d.answer = true; Drawn e = new Drawn(); e.rx = 0; e.ry = 0; e.rw = 50; e.rh = 50; d.addChild(e); ");
  MovenaGL::MGLSpriteRect both = {0, 0, -1, -1};
  ASSERT_TRUE(drawn->GetRectangle(&both));
  EXPECT_EQ(std::vector<int32_t>({both.left, both.top, both.right, both.bottom}), std::vector<int32_t>({0, 0, 49, 49}));
  Load("e.rx = 12; e.ry = 22; e.rw = 1; e.rh = 1; ");
  ASSERT_TRUE(drawn->GetRectangle(&both));
  EXPECT_EQ(std::vector<int32_t>({both.left, both.top, both.right, both.bottom}), std::vector<int32_t>({10, 20, 14, 23}));
  Load("d.answer = false; ");
  MovenaGL::MGLSpriteRect base = {0, 0, -1, -1};
  ASSERT_TRUE(drawn->GetRectangle(&base));
  EXPECT_EQ(std::vector<int32_t>({base.left, base.top, base.right, base.bottom}), std::vector<int32_t>({12, 22, 12, 22}));

  // Overriding nothing behaves as a plain sprite.
  Tick(plain, 5);
  EXPECT_FALSE(plain->GetRectangle(&none));
  EXPECT_FALSE(plain->IsHitSprite(500, 5));
  EXPECT_EQ(Ctx()->GetPendingException(), nullptr);
}

TEST_F(RenderableSprites, AThrowingTickIsReportedUnderErrorStdOutAndKeepsRunning) {
  SSystem::OpenStandardStreams();
  auto *output = new SSystem::SSmartBuffer;
  SSystem::StandardOutput.AttachFile(output, true);
  Load("class Thrower extends RenderableSprite { int n = 0; function onTimer(t) { n = n + 1; "
       "throw new Exception(\"in the tick\"); } } Thrower a = new Thrower(); Thrower b = new Thrower(); "
       "a.setErrorMode(RenderableSprite.errorStdOut); b.setErrorMode(2); Thrower gone = new Thrower(); "
       "gone.dispose(); gone.setErrorMode(1); ");
  Tick(Sprite(L"a"), 1);
  Tick(Sprite(L"a"), 1);
  Tick(Sprite(L"b"), 1);
  EXPECT_EQ(Integer(L"a", L"n"), 2);
  EXPECT_EQ(Integer(L"b", L"n"), 1);
  SSystem::StandardOutput.Flush();
  std::string written(output->GetLength(), '\0');
  output->Seek(0, 0);
  output->Read(written.data(), written.size());
  SSystem::CloseStandardStreams();
  // Two reports, from a only.
  const size_t first = written.find("exception:in the tick\r\n");
  ASSERT_NE(first, std::string::npos) << written;
  EXPECT_NE(written.find("exception:in the tick\r\n", first + 1), std::string::npos) << written;
  EXPECT_NE(written.find("program.cm("), std::string::npos) << written;
  EXPECT_EQ(Ctx()->GetPendingException(), nullptr);
}

TEST_F(RenderableSprites, ADisposedSpriteLeavesItsParentAndCallsNoScript) {
  Load(std::string(kDrawn) + "Sprite parent = new Sprite(); parent.addChild(d); Sprite kept = parent.getChildAt(0); ");
  MovenaGL::MGLSprite *parent = Sprite(L"parent");
  MovenaGL::MGLSprite *drawn = Sprite(L"d");
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->GetParent(), parent);
  // A borrowed wrapper going away cuts nothing.
  Load("kept = null; ");
  Tick(drawn, 1);
  EXPECT_EQ(Integer(L"d", L"ticks"), 1);
  Load("d.dispose(); ");
  EXPECT_EQ(parent->GetChildCount(), 0u);
  EXPECT_EQ(Sprite(L"d"), nullptr);
}

TEST_F(RenderableSprites, ReleasedWhileItsOwnTickRunsReadsNothingFreed) {
  // The handler drops the only script reference to its own object mid-call.
  Load("class Self extends RenderableSprite { function onTimer(t) { holder = null; } } "
       "Sprite parent = new Sprite(); RenderableSprite holder = new Self(); parent.addChild(holder); ");
  MovenaGL::MGLSprite *parent = Sprite(L"parent");
  MovenaGL::MGLSprite *drawn = Sprite(L"holder");
  ASSERT_NE(drawn, nullptr);
  parent->Lock(-1);
  parent->OnTimer(1);
  parent->Unlock();
  EXPECT_EQ(parent->GetChildCount(), 0u);
}

TEST_F(RenderableSprites, ARenderContextKeptPastOnRenderRefusesAfterwards) {
  // The pass's render context is the engine's again once the call is over: a script that kept
  // it, in a member or an array, gets the usual error instead of reaching it.
  Load("class Keeper extends RenderableSprite { RenderContext kept; RenderContext[] list = new RenderContext[1]; "
       "int seen = -2; function onRender(c, v) { kept = c; list[0] = c; seen = c.currentParallaxView(); } } "
       "Keeper k = new Keeper(); ");
  MovenaGL::MGLSprite *sprite = Sprite(L"k");
  ASSERT_NE(sprite, nullptr);
  auto *context = new MovenaGL::S3DRenderContext();
  sprite->Render(context, -1);
  EXPECT_EQ(Integer(L"k", L"seen"), context->CurrentParallaxView());
  for (const char *use : {"k.kept.currentParallaxView();", "k.list[0].currentParallaxView();"}) {
    EXPECT_EQ(Raised(use), "RenderContext.currentParallaxView の this が null です") << use;
  }
  delete context;
}

TEST_F(RenderableSprites, ImagesGivenToThePassContextThatEndAfterOnRenderAreNamedNoMore) {
  // onRender gives the engine's context images only its own call holds: further targets and a
  // shadow map, or a target. They end when the call does; the frame goes on with the context.
  Load("Image img() { Image i = new Image(); i.createImage(4, 4); return i; } "
       "class Giver extends RenderableSprite { boolean target = false; function onRender(c, v) { "
       "if (target) { c.attachTargetImage(img()); return; } Image[] list = new Image[2]; "
       "list[0] = img(); list[1] = img(); c.attachMultiTargetImages(list); "
       "c.setShadowMap(1, img(), new RenderContext.ShadowMapInfo()); } } "
       "Giver g = new Giver(); ");
  MovenaGL::MGLSprite *sprite = Sprite(L"g");
  ASSERT_NE(sprite, nullptr);
  const int32_t mode = MovenaGL::mglDefaultRenderMode.exchange(MovenaGL::renderModeSoftware);
  auto *context = new MovenaGL::S3DRenderContext();
  MovenaGL::mglDefaultRenderMode = mode;
  auto *software = static_cast<MovenaGL::S3DSoftwareBufferedRenderer *>(
      context->GetInnerContext()->DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::S3DSoftwareBufferedRenderer)));
  ASSERT_NE(software, nullptr);
  const auto restOfTheFrame = [&] {
    context->FillRectangle(0, 0, 4, 4, 0xFF102030u, 0, 0);
    context->Flush();
    context->Finish();
  };

  sprite->Render(context, -1);
  EXPECT_EQ(Ctx()->GetPendingException(), nullptr);
  uint64_t count = 0;
  MovenaGL::MGLImageObject **extra = context->GetMultiTargetImages(&count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(extra[0], nullptr);
  EXPECT_EQ(extra[1], nullptr);
  const auto &shadowMaps = software->Renderer().ShadowMaps();
  ASSERT_EQ(shadowMaps.size(), 1u);
  EXPECT_EQ(shadowMaps[0].depth, nullptr);
  restOfTheFrame();

  Load("g.target = true; ");
  sprite->Render(context, -1);
  EXPECT_EQ(Ctx()->GetPendingException(), nullptr);
  MovenaGL::MGLImageObject *target = context->GetTargetImage();
  ASSERT_TRUE(target == nullptr || target->GetImageObject() == nullptr);
  restOfTheFrame();
  context->DetachTargetImage();
  delete context;
}

}  // namespace
}  // namespace CalmethBindingsTest
