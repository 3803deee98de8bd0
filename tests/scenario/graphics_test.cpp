// The "graphics" processor driven by scenario modules through the host: screens, layers,
// moves and their saved form.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenaglx/sprite/action/mglx_sprite_action.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_blend_alpha.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_shading_off.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_tone.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "common/movenagl/render/software/mgl_software_render_device.h"
#include "common/movenaglx/sprite/movie/mglx_sprite_movie.h"
#include "scenario/graphics/ngl_graphics_layer.h"
#include "scenario/graphics/ngl_graphics_processor.h"
#include "game_natives.h"
#include "scenario_host_fixture.h"
#include "system/file/s_smart_buffer.h"
#include "tools/scenario_runner/scenario_runner.h"

namespace {

using SellundraGL::NGLGraphicsLayer;
using SellundraGL::NGLGraphicsProcessor;
using SellundraGL::NGLLayerMoveKey;
using SellundraGL::NGLLayerParameters;
using MovenaGL::MGLSprite;

// The helpers look everything up through the current host, so a test can put a new host in place
// and go on using them. Pointers taken from the old host do not survive that.
class Graphics : public scenario_test::ScenarioHost {
 protected:
  NGLGraphicsProcessor *G() { return Find<NGLGraphicsProcessor>(*host); }
  // "n=<count> <index>:<priority>/<children> ... cur=<index or ->", with the screens attached
  // below the root counted in "root=".
  std::string Screens(NGLGraphicsProcessor *graphics) {
    std::string out = "n=" + std::to_string(graphics->GetScreenCount());
    for (uint64_t i = 0; i < graphics->GetScreenCount(); ++i) {
      // Empty entries are counted in "n=" but not listed: "n=6 1:101/0 5:100/0" is a table of six
      // with two screens in it.
      if (NGLGraphicsLayer *screen = graphics->GetScreen(static_cast<int64_t>(i))) {
        out += " " + std::to_string(i) + ":" + std::to_string(screen->GetPriority()) + "/" +
               std::to_string(screen->GetChildCount());
      }
    }
    const int64_t current = graphics->IndexOfScreen(graphics->GetCurrentScreen());
    out += " cur=" + (current < 0 ? std::string("-") : std::to_string(current));
    out += " root=" + std::to_string(root.GetChildCount());
    return out;
  }
  NGLGraphicsLayer *Layer(const wchar_t *path) {
    // Null both for a path that leads nowhere and for a sprite that is not a layer, such as a
    // movie; tests that want the movie call FindLayerByPath themselves.
    return BSLCast<NGLGraphicsLayer>(NGLGraphicsLayer::FindLayerByPath(G()->GetCurrentScreen(), path));
  }
  // Type "layer" keeps the screen without a pixel buffer. The select is needed because layer
  // commands act on the current screen.
  static constexpr const char *kScreen = "<screen_init layer_type=\"layer\"/><screen_select/>";
};

TEST_F(Graphics, ScreenCommandsTable) {
  // Priorities count from 100, so priority="10" shows as 110. In the swap row screen 0 trades
  // places with the empty entry 5: the table grows to six, entry 0 becomes empty and the screen
  // keeps its 100. The clone row copies screen 1 at 103 into entry 0, where the copy shows 100 and
  // not the priority of its source.
  struct Row {
    const char *name, *code, *screens;
  } rows[] = {
      {"a second init keeps the first", "<screen_init priority=\"10\"/><screen_init priority=\"20\"/>",
       "n=1 0:110/0 cur=- root=1"},
      {"swap grows the table", "<screen_init/><screen_init screen=\"1\" priority=\"1\"/><screen_swap src_screen=\"5\"/>",
       "n=6 1:101/0 5:100/0 cur=- root=2"},
      {"a screen index past the table's bound is refused", "<screen_init screen=\"300\"/>", "n=0 cur=- root=0"},
      {"a swap past the bound changes nothing", "<screen_init/><screen_swap screen=\"0\" src_screen=\"300\"/>",
       "n=1 0:100/0 cur=- root=1"},
      {"clone without attributes copies 1 into 0", "<screen_init screen=\"1\" priority=\"3\"/><screen_clone/>",
       "n=2 0:100/0 1:103/0 cur=- root=2"},
      {"clone of an empty entry does nothing", "<screen_init/><screen_clone/>", "n=1 0:100/0 cur=- root=1"},
      {"a negative index is screen 0", "<screen_init screen=\"-3\"/><screen_select screen=\"-1\"/>",
       "n=1 0:100/0 cur=0 root=1"},
      {"deleting the current screen clears it", "<screen_init/><screen_select/><screen_delete/>", "n=1 cur=- root=0"},
      {"no current screen: layer commands do nothing",
       "<screen_init/><screen_select screen=\"4\"/><layer_create class=\"layer\" id=\"a\"/>", "n=1 0:100/0 cur=- root=1"},
      {"layer_delete aimed at a screen does nothing", "<screen_init/><screen_select/><layer_delete/>",
       "n=1 0:100/0 cur=0 root=1"},
      {"layers nest by dotted paths",
       "<screen_init/><screen_select/><layer_create class=\"layer\" id=\"a\"/>"
       "<layer_create class=\"layer\" layer=\"a\" id=\"b\"/><layer_create class=\"layer\" layer=\"a.b\" id=\"c\"/>",
       "n=1 0:100/1 cur=0 root=1"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A new host per row starts with an empty table. The sprite root is shared by all rows, so
    // "root=" fits only because the old host takes its screens off the root when it goes.
    host = MakeHost();
    Run(row.code);
    EXPECT_TRUE(host->AllHalted());
    EXPECT_EQ(Screens(G()), row.screens);
    EXPECT_TRUE(trace.text.empty());
  }
  host = MakeHost();
  Run(std::string(kScreen) + "<layer_create class=\"layer\" id=\"a\"/><layer_create class=\"layer\" layer=\"a\" id=\"b\"/>"
      "<layer_create class=\"layer\" layer=\"a.b\" id=\"c\"/>");
  ASSERT_NE(Layer(L"a.b.c"), nullptr);
  // A dot at the end of the path is ignored.
  EXPECT_EQ(Layer(L"a.b."), Layer(L"a.b"));
  // A missing part in the middle fails the whole path; the lookup does not fall back to the last
  // layer found.
  EXPECT_EQ(Layer(L"a.x.c"), nullptr);
  // A component that is no layer resolves the rest of the path from it as one sprite id.
  host = MakeHost();
  // "m" is a movie, so the id "x.y" is stored under it with its dot, and "a.m.x.y" finds it as one
  // name and not as "x" followed by "y".
  Run(std::string(kScreen) + "<layer_create class=\"layer\" id=\"a\"/><layer_create class=\"movie\" layer=\"a\" id=\"m\"/>"
      "<layer_create class=\"layer\" layer=\"a.m\" id=\"x.y\"/>");
  ASSERT_NE(NGLGraphicsLayer::FindLayerByPath(G()->GetCurrentScreen(), L"a.m"), nullptr);
  EXPECT_NE(Layer(L"a.m.x.y"), nullptr);
}

TEST_F(Graphics, StylesSetTypesPrioritiesAndOffsets) {
  // The attributes of the styles element form the default style, which each style inherits and may
  // override. The reference from "early" to "late" points forward on purpose.
  Configure(*host,
            "<configuration><graphics><styles layer_type=\"buf_layer\" layer_width=\"64\" layer_height=\"32\">"
            "<style id=\"s10\" priority=\"10\" offset_x=\"40\" layer_type=\"layer\"/><style id=\"plain\"/>"
            "<style id=\"early\" ref=\"late\"/><style id=\"late\" priority=\"7\"/></styles>"
            "<init_screen screen=\"2\" style=\"s10\"/></graphics></configuration>");
  NGLGraphicsProcessor *graphics = G();
  ASSERT_NE(graphics->GetScreen(2), nullptr);  // the initial screen of the configuration
  // "s10" names the type "layer" itself, which wins over the default "buf_layer".
  EXPECT_EQ(graphics->GetScreen(2)->GetStyle().layerType, SellundraGL::layerPlain);
  EXPECT_FALSE(graphics->GetScreen(2)->IsBuffered());
  const SSystem::SString plain(L"plain"), early(L"early");
  ASSERT_NE(graphics->FindStyle(&plain), nullptr);
  // "plain" sets nothing, so its type and width are those of the default style.
  EXPECT_EQ(graphics->FindStyle(&plain)->layerType, SellundraGL::layerBuffered);
  EXPECT_EQ(graphics->FindStyle(&plain)->width, 64);
  EXPECT_EQ(graphics->FindStyle(&early)->priority, 0);  // a ref to a later style starts from the default

  Run("<screen_select screen=\"2\"/><layer_create class=\"layer\" style=\"s10\" id=\"a\" priority=\"0\" x=\"0\"/>"
      "<layer_create class=\"layer\" style=\"s10\" id=\"b\" x=\"0\" dx=\"5\"/>"
      "<layer_create class=\"layer\" id=\"c\" tr=\"-20\"/><layer_create class=\"layer\" id=\"d\" layer_type=\"fb_cpu\"/>");
  ASSERT_NE(Layer(L"a"), nullptr);
  // 100 as the base, 10 from the style and 0 from the attribute.
  EXPECT_EQ(Layer(L"a")->GetPriority(), 110);  // "priority" counts from the base plus the style's
  // Positions also start from the style: x 0 plus the offset 40 gives 40, and "dx" adds 5 more for
  // "b".
  EXPECT_DOUBLE_EQ(Layer(L"a")->GetParameter().vDst[0], 40.0);
  EXPECT_DOUBLE_EQ(Layer(L"b")->GetParameter().vDst[0], 45.0);
  // A transparency below the range is raised to 0.
  EXPECT_EQ(Layer(L"c")->GetParameter().nTransparency, 0);
  EXPECT_TRUE(Layer(L"c")->IsBuffered());  // the default style: a 64 x 32 buf_layer
  EXPECT_EQ(Layer(L"d")->GetStyle().layerType, SellundraGL::layerFrameCpu);
}

// Without a configuration the default style is a 1280 x 720 "fb_ram" layer, so a layer_create
// naming no type makes that buffer; one of type "layer" holds no pixels, however many there are.
TEST_F(Graphics, OnlyBufferedTypesTakeImageMemory) {
  // The statistics cover the whole process, so only the difference from here on belongs to this
  // test.
  const int64_t before = MovenaGL::mglGetImageMemoryStatistics().bytes;
  std::string code = std::string(kScreen) + "<layer_create class=\"layer\" id=\"default\"/>";
  // Many layers make a mistake obvious: if even one of them took a buffer of the default size, the
  // sum would reach the upper bound.
  for (int i = 0; i < 300; ++i) code += "<layer_create class=\"layer\" layer_type=\"layer\" id=\"p" + std::to_string(i) + "\"/>";
  Run(code);
  ASSERT_NE(Layer(L"default"), nullptr);
  EXPECT_EQ(Layer(L"default")->GetStyle().layerType, SellundraGL::layerFrameRam);
  EXPECT_TRUE(Layer(L"default")->IsBuffered());
  ASSERT_NE(Layer(L"p299"), nullptr);
  EXPECT_FALSE(Layer(L"p299")->IsBuffered());
  // 1280 x 720 pixels of 4 bytes each, 3,686,400 bytes.
  const int64_t oneBuffer = int64_t{1280} * 720 * 4;
  const int64_t taken = MovenaGL::mglGetImageMemoryStatistics().bytes - before;
  // At least the one expected buffer and less than two; the room between allows for small images
  // that may be made besides.
  EXPECT_GE(taken, oneBuffer);
  EXPECT_LT(taken, 2 * oneBuffer);
}

// The buffer a layer type asks for: the frame-buffer types flag the video-memory one and give
// every device-drawn buffer a renderer; a buffer of the style's size is kept as it is.
TEST_F(Graphics, LayerTypesMakeTheirBuffers) {
  // Declared ahead of the layers, so it outlives the render contexts that refer to it.
  MovenaGL::MGLSoftwareRenderDevice device;
  const struct {
    const char *name;
    int32_t type;
    bool buffered;
    uint64_t flags;
    bool renderer;
  } rows[] = {
      {"fb_vram", SellundraGL::layerFrameVram, true, 256, true},
      {"fb_ram", SellundraGL::layerFrameRam, true, 0, true},
      {"fb_cpu", SellundraGL::layerFrameCpu, true, 0, false},
      {"layer_set", SellundraGL::layerSet, false, 0, false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    NGLGraphicsLayer layer;
    // Starts from the layer's own style, so fields that the table does not name keep their
    // defaults.
    SellundraGL::NGLLayerStyle style = layer.GetStyle();
    style.layerType = row.type;
    style.width = 16;
    style.height = 8;
    layer.SetStyle(style);
    layer.ApplyLayerType(&device);
    ASSERT_EQ(layer.IsBuffered(), row.buffered);
    // A layer without a buffer has no image or renderer to look at.
    if (!row.buffered) continue;
    MovenaGL::MGLImageObject *image = layer.GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetBufferFlags() & 256, row.flags);
    MovenaGL::S3DRenderContext *renderer = layer.GetBufferRenderContext();
    // True only for a renderer on this very device, so the "fb_cpu" row accepts no renderer as
    // well as one on another device.
    EXPECT_EQ(renderer != nullptr && renderer->GetRenderDeviceObject() == &device, row.renderer);
    // Applying the type again at an unchanged size has to keep the image, or whatever was drawn
    // into it would be lost.
    layer.ApplyLayerType(&device);
    EXPECT_EQ(layer.GetImage(), image);  // the same size: the buffer stays
  }
}

TEST_F(Graphics, LayerCreateReplacesAChildOfTheSameId) {
  // The second command puts an "a" inside "a", which replaces nothing, because only children of
  // the same parent compete for an id. The third meets the first "a" on the screen and takes its
  // place.
  Run(std::string(kScreen) + "<layer_create class=\"layer\" id=\"a\" x=\"1\"/>"
      "<layer_create class=\"layer\" layer=\"a\" id=\"a\" x=\"2\"/><layer_create class=\"layer\" id=\"a\" x=\"3\"/>");
  NGLGraphicsLayer *screen = G()->GetCurrentScreen();
  ASSERT_EQ(screen->GetChildCount(), 1u);
  EXPECT_DOUBLE_EQ(Layer(L"a")->GetParameter().vDst[0], 3.0);
  EXPECT_EQ(Layer(L"a")->GetChildCount(), 0u);  // the old "a" left with its child
}

TEST_F(Graphics, ImageNamesGetTheDefaultExtension) {
  // Only the part after the last slash decides whether there is an extension. The dot in "bg.d/a"
  // belongs to the folder, so ".olb" is added; "bg/a." ends in a dot with nothing behind it and
  // becomes "bg/a..olb".
  struct Row {
    const wchar_t *file, *opened;
  } rows[] = {
      {L"bg/a", L"bg/a.olb"}, {L"bg.d/a", L"bg.d/a.olb"}, {L"bg/a.png", L"bg/a.png"}, {L"bg/a.", L"bg/a..olb"},
      {L"bg\\a", L"bg\\a.olb"},
  };
  for (const Row &row : rows) {
    host = MakeHost();
    // The trace outlives the host, so the message of the row before has to go.
    trace.text.clear();
    std::string file;
    for (const wchar_t *c = row.file; *c != 0; ++c) file += static_cast<char>(*c);
    Run(std::string(kScreen) + "<layer_create class=\"image\" file=\"" + file + "\"/>");
    // None of these files exists, and the error names the path that was tried; this is how the
    // test sees the extension that was added.
    const std::u16string expected = scenario_test::U16(L"NGLGraphicsProcessor:error:image レイヤーへ \"") +
                                    scenario_test::U16(row.opened) + scenario_test::U16(L"\" の読み込みに失敗しました。\n");
    EXPECT_EQ(trace.text, expected) << file;
  }
}

// A move of x from 0 to 100 over a second, sampled as the host steps.
TEST_F(Graphics, MovesRunOnTheSpriteTicksAndTheThreadWaitsForThem) {
  Start(std::string(kScreen) + "<layer_create class=\"layer\" id=\"a\"/><layer_pre_move layer=\"a\"/>"
        "<layer_add_move layer=\"a\" x=\"100\" time=\"1000\" v0=\"0\" v1=\"0\"/><layer_start_move layer=\"a\"/>"
        "<layer_wait_move layer=\"a\"/><trace text=\"moved\"/>");
  // The first step runs the commands up to the wait and leaves the move at its start, so the steps
  // that follow measure from 0.
  Step(16);
  NGLGraphicsLayer *a = Layer(L"a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->GetActionCount(), 1u);
  EXPECT_EQ(a->GetActionAt(0)->duration, 1000u);
  Step(250);
  // With both slopes 0 the curve is 3t^2 - 2t^3: at 0.25 that is 0.1875 - 0.03125 = 0.15625, times
  // the distance of 100.
  EXPECT_NEAR(a->GetParameter().vDst[0], 15.625, 1e-9);  // smoothstep: d(0.25) = 0.15625
  Step(250);
  EXPECT_NEAR(a->GetParameter().vDst[0], 50.0, 1e-9);
  EXPECT_TRUE(trace.text.empty());
  Step(500);
  // The move reaches its end in the step before; one more lets the waiting thread go on to the
  // trace.
  Step(16);
  EXPECT_DOUBLE_EQ(a->GetParameter().vDst[0], 100.0);
  // The finished action is removed, and the layer keeps its end position as held parameters.
  EXPECT_EQ(a->GetActionCount(), 0u);
  EXPECT_TRUE(a->IsHeld());
  EXPECT_FLOAT_EQ(a->GetHeldParameters().x, 100.0f);
  EXPECT_EQ(trace.text, u"moved");
  EXPECT_TRUE(host->AllHalted());
}

TEST_F(Graphics, MoveStartsWaitsAndFlushes) {
  // NaN marks "not held", since 0 is a valid held position and one of the rows expects it. The
  // time of a key is the span from the key before, so 500 and 300 add up to 800. A key without a
  // time takes 1000 ms, as the loop row shows.
  struct Row {
    const char *name, *code;
    uint32_t actions;
    uint32_t duration;  // of the first action
    float heldX;        // NaN: not held
  } rows[] = {
      {"keys 0, 500 and 300 make one action of 800 ms",
       "<layer_pre_move/><layer_add_move time=\"500\" x=\"1\"/><layer_add_move time=\"300\" x=\"2\"/><layer_start_move/>",
       1, 800, 2.0f},
      {"a single key jumps there and holds it", "<layer_pre_move/><layer_start_move/>", 0, 0, 0.0f},
      {"a single key with offset does nothing", "<layer_pre_move offset=\"1\"/><layer_start_move offset=\"1\"/>", 0, 0,
       NAN},
      {"an unknown loop name runs once",
       "<layer_pre_move/><layer_add_move x=\"5\"/><layer_start_move loop=\"twice\"/><layer_wait_move/>", 0, 0, 5.0f},
      {"a loop move never makes the thread wait",
       "<layer_pre_move/><layer_add_move x=\"5\"/><layer_start_move loop=\"loop\"/><layer_wait_move/>"
       "<layer_flush_move/>",
       1, 1000, 5.0f},
      {"flushing every move ends a loop",
       "<layer_pre_move/><layer_add_move x=\"5\"/><layer_start_move loop=\"turn\"/><layer_flush_move all_move=\"1\"/>", 0,
       0, 5.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    host = MakeHost();
    Run(std::string(kScreen) + row.code, 200);
    EXPECT_TRUE(host->AllHalted());
    NGLGraphicsLayer *screen = G()->GetCurrentScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetActionCount(), row.actions);
    // The first action may be asked for only if there is one.
    if (row.actions != 0) {
      EXPECT_EQ(screen->GetActionAt(0)->duration, row.duration);
    }
    // In the loop row the layer is held while its action still runs: the held copy takes the
    // target when the move starts, not when it ends.
    EXPECT_EQ(screen->IsHeld(), !std::isnan(row.heldX));
    if (screen->IsHeld()) {
      EXPECT_FLOAT_EQ(screen->GetHeldParameters().x, row.heldX);
    }
    // Starting a move uses up the queued keys in every row, even in the one where a single key
    // with offset does nothing.
    EXPECT_TRUE(screen->GetMoveKeys().empty());
  }
}

// A target that is a sprite but no layer (a movie): the wait looks for once actions in its own
// list, a flush without "all_move" ends only those, with it every action.
TEST_F(Graphics, MovesOfASpriteThatIsNoLayer) {
  // The two waits of 40 ms give the test time to hang actions on the movie by hand before the
  // flush and before the wait command run.
  Start(std::string(kScreen) + "<layer_create class=\"movie\" id=\"m\"/><wait time=\"40\"/>"
        "<layer_flush_move layer=\"m\"/><wait time=\"40\"/><layer_wait_move layer=\"m\"/>"
        "<trace text=\"waited\"/><layer_flush_move layer=\"m\" all_move=\"1\"/>");
  Step(16);
  MGLSprite *movie = NGLGraphicsLayer::FindLayerByPath(G()->GetCurrentScreen(), L"m");
  ASSERT_NE(movie, nullptr);
  ASSERT_EQ(BSLCast<NGLGraphicsLayer>(movie), nullptr);
  // Builds an action far longer than the test, so it ends only when something flushes it. It is
  // handed to the sprite and not deleted here.
  const auto longMove = [](uint32_t type) {
    auto *action = new NGLGraphicsLayer::LayerMoveAction;
    NGLLayerMoveKey to{};
    to.time = 100000;
    action->keys = {NGLLayerMoveKey{}, to};
    action->duration = 100000;
    action->type = type;
    return action;
  };
  // The thread is still in its first wait, so both actions are in place when the flush without
  // "all_move" runs.
  movie->AddAction(longMove(MGLSprite::Action::actionOnce));
  movie->AddAction(longMove(MGLSprite::Action::actionLoop));
  Step(40);
  Step(16);
  ASSERT_EQ(movie->GetActionCount(), 1u);  // the flush ended the once action only
  EXPECT_EQ(movie->GetActionAt(0)->type, MGLSprite::Action::actionLoop);

  // Added during the second wait, before the thread gets to layer_wait_move.
  movie->AddAction(longMove(MGLSprite::Action::actionOnce));
  Step(40);
  Step(16);
  Step(16);
  EXPECT_EQ(trace.text.find(u"waited"), std::u16string::npos);  // a once action holds the thread
  // Only the once action is ended, and that alone releases the thread although the loop action
  // still runs.
  movie->FlushActionsOfType(MGLSprite::Action::actionOnce);
  Step(16);
  Step(16);
  EXPECT_NE(trace.text.find(u"waited"), std::u16string::npos);  // the loop action does not
  // The last command of the script, with "all_move", removed the loop action as well.
  EXPECT_EQ(movie->GetActionCount(), 0u);
  EXPECT_TRUE(host->AllHalted());
}

TEST_F(Graphics, RelativeMoveStacksOnTheAbsoluteOne) {
  // Two moves on one target: an absolute loop of 200 ms and an offset move of 100 ms, which runs
  // on top of it.
  Start(std::string(kScreen) + "<layer_pre_move/><layer_add_move x=\"100\" time=\"200\"/><layer_start_move loop=\"loop\"/>"
        "<layer_pre_move offset=\"1\"/><layer_add_move x=\"0\" y=\"10\" tr=\"128\" time=\"100\"/>"
        "<layer_start_move offset=\"1\"/>");
  Step(16);
  NGLGraphicsLayer *screen = G()->GetCurrentScreen();
  ASSERT_EQ(screen->GetActionCount(), 2u);
  EXPECT_FLOAT_EQ(screen->GetHeldParameters().x, 100.0f);  // the offset move leaves the held state
  Step(100);
  // The absolute move is halfway to 100, and the offset move adds an x of 0.
  EXPECT_DOUBLE_EQ(screen->GetParameter().vDst[0], 50.0);
  // The offset move has reached its end: 10 on top of a y of 0, and a transparency of 128 on top
  // of 0.
  EXPECT_DOUBLE_EQ(screen->GetParameter().vDst[1], 10.0);
  EXPECT_EQ(screen->GetParameter().nTransparency, 128);
}

TEST_F(Graphics, MoveActionInterpolatesItsKeys) {
  // With both slopes left at 1 the key is approached at an even speed.
  auto key = [](float x, int32_t transparency, uint32_t time, float v0 = 1, float v1 = 1) {
    NGLLayerMoveKey k;
    k.parameters.x = x;
    k.parameters.transparency = transparency;
    k.time = time;
    k.startSlope = v0;
    k.endSlope = v1;
    return k;
  };
  // The record starts with x at -1, so a row that expects -1 checks that nothing was written. The
  // elapsed time is progress times duration: 600 ms lies past keys that end at 300, and the record
  // stays as it was. Relative transparency multiplies what still shows: 128 over 128 leaves a
  // quarter of the 256 steps, 64, and gives 192. For 400 over -5 the result is held at 256.
  struct Row {
    const char *name;
    std::vector<NGLLayerMoveKey> keys;
    uint32_t duration;
    bool relative;
    double progress;
    int32_t recordTransparency;
    double x;
    int32_t transparency;
  } rows[] = {
      {"one key applies nothing", {key(50, 50, 0)}, 100, false, 1.0, 7, -1, 7},
      {"linear halfway", {key(0, 0, 0), key(100, 100, 1000)}, 1000, false, 0.5, 0, 50, 50},
      {"smoothstep at a quarter", {key(0, 0, 0), key(100, 0, 1000, 0, 0)}, 1000, false, 0.25, 0, 15.625, 0},
      {"a last key of time 0 is never reached", {key(0, 0, 0), key(30, 30, 300), key(99, 99, 0)}, 300, false, 1.0, 0,
       30, 30},
      {"past the keys nothing is written", {key(0, 0, 0), key(30, 30, 300)}, 600, false, 1.0, 3, -1, 3},
      {"relative transparency over 0", {key(0, 128, 0), key(0, 128, 10)}, 10, true, 1.0, 0, 0, 128},
      {"relative transparency over 128", {key(0, 128, 0), key(0, 128, 10)}, 10, true, 1.0, 128, 0, 192},
      {"relative transparency clamps", {key(0, 400, 0), key(0, 400, 10)}, 10, true, 1.0, -5, 0, 256},
      {"a key of time 0 reached at once keeps the one before", {key(0, 0, 0), key(10, 0, 0), key(20, 0, 100)}, 100,
       false, 0.0, 0, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    NGLGraphicsLayer::LayerMoveAction action;
    action.keys = row.keys;
    action.duration = row.duration;
    action.relative = row.relative;
    MGLSprite::Parameter record;
    record.vDst[0] = -1;
    record.nTransparency = row.recordTransparency;
    action.ApplyProgress(&record, row.progress);
    // Relative rows check transparency only: their keys add 0 to the starting x of -1, so the 0 in
    // the table is not compared.
    if (!row.relative) {
      EXPECT_NEAR(record.vDst[0], row.x, 1e-9);
    }
    EXPECT_EQ(record.nTransparency, row.transparency);
  }
  // The curve runs from 0 to 1 with the given slopes at its ends. Slopes 0 and 2 give t squared,
  // hence 0.25 at the middle, while 0 and 0 are symmetrical and pass through 0.5.
  EXPECT_DOUBLE_EQ(SellundraGL::LayerMoveEasing(0.5, 0, 0), 0.5);
  // The start slope shapes the beginning, the end slope the end.
  EXPECT_DOUBLE_EQ(SellundraGL::LayerMoveEasing(0.5, 0, 2), 0.25);
}

// Every channel: an absolute move sets zoom, rotation and both filter parameters; a relative one
// adds position and rotation, multiplies the zoom and leaves the filter parameters alone.
TEST_F(Graphics, MoveActionChannelsSetOrStack) {
  // The zoom starts at 1, the neutral value when a relative move multiplies.
  NGLLayerMoveKey from{};
  from.parameters.zoomX = 1;
  from.parameters.zoomY = 1;
  NGLLayerMoveKey to{};
  // Halfway from the first key this gives x 5, zoom 2 and 3, angle 10 and filter parameters 50 and
  // 20, which is the absolute row of the table.
  to.parameters = {10, 0, 3, 5, 20, 0, 100, 40};
  to.time = 100;
  to.startSlope = 1;
  to.endSlope = 1;
  const struct {
    bool relative;
    double x, zoomX, zoomY, angle;
    uint32_t filter, filter2;
  } rows[] = {
      {false, 5, 2, 3, 10, 50, 20},
      {true, 10, 6, 6, 20, 7, 8},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.relative);
    NGLGraphicsLayer::LayerMoveAction action;
    action.keys = {from, to};
    action.duration = 100;
    action.relative = row.relative;
    MGLSprite::Parameter record;
    // The relative row stacks on these values: x 5 + 5 = 10, zoom 3 * 2 = 6 and 2 * 3 = 6, angle
    // 10 + 10 = 20. The filter parameters 7 and 8 stay.
    record.vDst[0] = 5;
    record.vZoom[0] = 3;
    record.vZoom[1] = 2;
    record.zAngle = 10;
    record.paramFilter = 7;
    record.paramFilter2 = 8;
    action.ApplyProgress(&record, 0.5);
    EXPECT_DOUBLE_EQ(record.vDst[0], row.x);
    EXPECT_DOUBLE_EQ(record.vZoom[0], row.zoomX);
    EXPECT_DOUBLE_EQ(record.vZoom[1], row.zoomY);
    EXPECT_DOUBLE_EQ(record.zAngle, row.angle);
    EXPECT_EQ(record.paramFilter, row.filter);
    EXPECT_EQ(record.paramFilter2, row.filter2);
  }
}

TEST_F(Graphics, FreezesNestAndOtherOperationsKeepTheirDefaults) {
  // "a" is frozen twice and released once, which leaves 1. The defrost without a layer goes to the
  // current screen, which was never frozen, and takes its count to -1.
  Run(std::string(kScreen) + "<layer_create class=\"layer\" id=\"a\"/><layer_freeze layer=\"a\"/>"
      "<layer_freeze layer=\"a\"/><layer_defrost layer=\"a\"/><layer_defrost/>"
      "<layer_exist layer=\"a\"/>"
      "<layer_operate layer=\"a\" operate=\"dance\"/><layer_add_filter layer=\"a\" filter=\"transparency\"/>"
      "<layer_add_filter layer=\"a\" filter=\"no_such\"/>");
  EXPECT_TRUE(host->AllHalted());
  EXPECT_EQ(Layer(L"a")->GetBufferFreezeCount(), 1);
  EXPECT_EQ(G()->GetCurrentScreen()->GetBufferFreezeCount(), -1);  // nothing bounds a defrost
  // The unknown operation and the unknown filter name are passed over without a message.
  EXPECT_TRUE(trace.text.empty());
  EXPECT_EQ(Layer(L"a")->GetFilterCount(), 1u);
}

TEST_F(Graphics, LayerExistStoresWhetherThePathResolves) {
  // Gives the expressions a "this" to hang members on; without it the results would have no place
  // to go.
  host->GetKernel().GetDefaultValue() = SellundraGL::NGLScriptValue::NewMap(cm);
  // Starting all three at 5 tells a stored 0 apart from a value that was never written.
  Run(std::string(kScreen) + "<eval src=\"this.found = 5; this.missing = 5; this.untouched = 5;\"/>"
      "<layer_create class=\"layer\" id=\"a\"/><layer_create class=\"layer\" layer=\"a\" id=\"b\"/>"
      "<layer_exist result=\"this.found\" layer=\"a.b\"/><layer_exist result=\"this.missing\" layer=\"a.c\"/>"
      "<layer_exist layer=\"a\"/><trace text=\"%(this.found),%(this.missing),%(this.untouched)\"/>");
  EXPECT_TRUE(host->AllHalted());
  // Found is stored as -1 and missing as 0. The command without "result" resolves its path but
  // stores nothing, so the third value stays 5.
  EXPECT_EQ(trace.text, u"-1,0,5");
}

// Movie layers and filters: a movie that cannot be opened is reported and the layer stays, its
// operations do nothing; each filter name builds its own filter with the attributes it reads.
TEST_F(Graphics, MovieLayersAndFilters) {
  // The movie name gets ".mxi" appended, as the message shows. The wait before layer_clear_filter
  // holds the thread, so that the filters can be looked at first.
  Start(std::string(kScreen) + "<layer_create class=\"movie\" id=\"m\" file=\"clips/op\"/>"
      "<layer_operate layer=\"m\" operate=\"movie_play\" loop=\"1\"/><layer_operate layer=\"m\" operate=\"movie_wait\"/>"
      "<layer_operate layer=\"m\" operate=\"movie_stop\"/>"
      "<layer_add_filter filter=\"alpha_mask\" alpha_coef=\"100 + 28\"/>"
      "<layer_add_filter filter=\"shading_off\" transition=\"1\" over_color=\"ff00ff\"/>"
      "<layer_add_filter filter=\"tone_curve\"/><layer_add_filter filter=\"Transparency\"/><layer_add_filter/>"
      "<wait time=\"50\"/><layer_clear_filter/>");
  Step(16);
  EXPECT_EQ(trace.text, scenario_test::U16(L"NGLGraphicsProcessor:error:movie レイヤーで \"clips/op.mxi\" を開けませんでした。\n"));
  MGLSprite *movie = NGLGraphicsLayer::FindLayerByPath(G()->GetCurrentScreen(), L"m");
  // The movie sprite exists although its file did not open, and the three operations on it added
  // nothing to the trace.
  ASSERT_NE(BSLCast<MovenaGL::MGLSpriteMovie>(movie), nullptr);
  NGLGraphicsLayer *screen = G()->GetCurrentScreen();
  // Five filter commands leave three filters: the name with a capital letter and the missing name
  // make none.
  ASSERT_EQ(screen->GetFilterCount(), 3u);  // names match exactly: "Transparency" is none
  auto *alpha = BSLCast<MovenaGL::MGLSpriteFilterBlendAlpha>(screen->GetFilterAt(0));
  ASSERT_NE(alpha, nullptr);
  // The attribute is evaluated as an expression, 100 + 28.
  EXPECT_EQ(alpha->GetAlphaParameter(), 128);
  auto *shading = BSLCast<MovenaGL::MGLSpriteFilterShadingOff>(screen->GetFilterAt(1));
  ASSERT_NE(shading, nullptr);
  EXPECT_TRUE(shading->GetTransitionOption());
  // The colour is read as hexadecimal digits without a prefix.
  EXPECT_EQ(shading->GetWashColour(), 0xFF00FFu);
  EXPECT_NE(BSLCast<MovenaGL::MGLSpriteFilterTone>(screen->GetFilterAt(2)), nullptr);
  Step(50);
  Step(16);
  EXPECT_TRUE(host->AllHalted());
  EXPECT_EQ(screen->GetFilterCount(), 0u);
}

TEST_F(Graphics, MoveActionSavedFormRoundTrips) {
  NGLGraphicsLayer::LayerMoveAction action;
  action.type = 2;
  action.elapsed = 40;
  action.duration = 300;
  action.addMask = NGLGraphicsLayer::LayerMoveAction::kChannelMask;
  action.relative = true;
  action.keys.resize(2);
  action.keys[1].parameters.x = 9;
  action.keys[1].time = 300;
  SSystem::SSmartBuffer body;
  ASSERT_EQ(action.SaveObject(&body), 0);
  // 36 bytes of fields and 88 of keys, 124 in all. A key is 44 bytes: 32 of layer parameters, then
  // its time and two slopes. The number changes if a field is added to the saved form.
  EXPECT_EQ(body.GetLength(), 9u * 4 + 2 * 44);  // seven timing fields, the flag, the count, the keys
  // Writing left the position at the end, so the buffer is rewound before it is read.
  body.Seek(0, SSystem::SeekBegin);
  NGLGraphicsLayer::LayerMoveAction loaded;
  ASSERT_EQ(loaded.LoadObject(&body), 0);
  EXPECT_EQ(loaded.type, 2u);
  EXPECT_EQ(loaded.elapsed, 40u);
  EXPECT_EQ(loaded.addMask, 0x3307u);
  EXPECT_TRUE(loaded.relative);
  ASSERT_EQ(loaded.keys.size(), 2u);
  EXPECT_FLOAT_EQ(loaded.keys[1].parameters.x, 9.0f);
  // A copy takes its keys along.
  std::unique_ptr<MovenaGL::MGLObject> copy(loaded.Duplicate());
  // The copy comes back as a base object; the cast shows that it kept its own type and was not cut
  // down to a plain sprite action.
  auto *typed = BSLCast<NGLGraphicsLayer::LayerMoveAction>(copy.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->keys.size(), 2u);
  EXPECT_TRUE(typed->relative);
  // Cut short: the timing fields fail, what was read stays.
  SSystem::SSmartBuffer cut;
  cut.Write("\x01\x00\x00\x00\x00\x00\x00\x00", 8);  // the repeat mode and a clear delayed flag
  cut.Seek(0, SSystem::SeekBegin);
  NGLGraphicsLayer::LayerMoveAction partial;
  // Set against the clear flag in the buffer, so that taking the stored value too early would
  // show.
  partial.delayFlag = true;
  // The buffer ends after two of the timing fields, so loading fails with 1 before it gets to any
  // key.
  EXPECT_EQ(partial.LoadObject(&cut), 1);
  EXPECT_TRUE(partial.keys.empty());
  EXPECT_EQ(partial.type, 1u);
  EXPECT_TRUE(partial.delayFlag);  // taken only with the whole timing
}

TEST_F(Graphics, AttributesEvaluateInSorvathToo) {
  SellundraGL::NGLKernel &kernel = host->GetKernel();
  kernel.GetScriptContext().language = 1;
  kernel.GetScriptContext().sorvathObject = sv.sorvathObject;
  kernel.GetDefaultValue() = SellundraGL::NGLScriptValue::NewMap(sv);
  Run(std::string(kScreen) + "<layer_create class=\"layer\" id=\"a%(1 + 1)\" x=\"20 * 2\" visible=\"1 > 2\"/>"
      "<layer_parameter layer=\"a%(3 - 1)\" tr=\"200 / 2\" sx=\"0.5 + 0.25\"/>");
  // Both ids are built from text and an expression, "a%(1 + 1)" and "a%(3 - 1)"; they meet in the
  // one layer "a2", so the second command changes the layer made by the first.
  NGLGraphicsLayer *a = Layer(L"a2");
  ASSERT_NE(a, nullptr);
  EXPECT_DOUBLE_EQ(a->GetParameter().vDst[0], 40.0);
  EXPECT_FALSE(a->IsVisible());
  EXPECT_EQ(a->GetParameter().nTransparency, 100);
  EXPECT_DOUBLE_EQ(a->GetParameter().vZoom[0], 0.75);
  EXPECT_TRUE(trace.text.empty());
}

// The screens go into the kernel's saved state and come back in a second host.
// A load from the skip ask of a wait lets the waited layer go with its screen: the wait reads
// nothing of it and ends; the loaded thread makes the layer again and waits for its move (and
// is skipped or not).
TEST_F(Graphics, AMoveWaitWhoseSkipAskLoadsAGameReadsNothingOfTheLayerLetGo) {
  for (const bool grant : {true, false}) {
    SCOPED_TRACE(grant ? "skip granted" : "skip refused");
    host = MakeHost();
    trace.text.clear();
    SSystem::SXMLDocument saved;
    // The processor is made while the document is still empty; SaveState below fills it before the
    // first step, and so before the wait can ask for a skip.
    host->AddProcessor(new scenario_test::LoadOnSkip(*host, saved, grant));
    // A move of 100000 ms cannot end within the test, so "done" appears only if a skip was
    // granted.
    Start(std::string(kScreen) +
          "<layer_create class=\"layer\" id=\"a\"/><layer_pre_move layer=\"a\"/>"
          "<layer_add_move layer=\"a\" x=\"10\" time=\"100000\"/><layer_start_move layer=\"a\"/>"
          "<layer_wait_move layer=\"a\"/><trace text=\"done\"/>");
    host->SaveState(saved);
    Step(16);
    // The document was saved before the first step, so the loaded thread starts from the top. It
    // makes the layer again and comes to the wait in the same step.
    EXPECT_EQ(trace.text, grant ? u"done" : u"");
    ASSERT_NE(Layer(L"a"), nullptr);
    EXPECT_EQ(Layer(L"a")->HasRunningMoves(true), !grant);
    // Step tells whether anything is still running: with the skip refused the thread goes on
    // waiting, otherwise it has ended.
    EXPECT_EQ(host->Step(16), !grant);
  }
}

// A movie player that opens any path and plays until stopped.
class PlayingMovie : public MovenaGL::MGLMediaPlayer {
 public:
  MovenaGL::MGLError Open(const wchar_t *, int64_t, SSystem::SEnvironmentInterface *) override { return 0; }
  // The copy starts out stopped, whatever the state of this player; the caller receives a new
  // object.
  MovenaGL::MGLAudioPlayerInterface *ClonePlayer() override { return new PlayingMovie; }
  MovenaGL::MGLError Play(uint64_t) override {
    playing_ = true;
    return 0;
  }
  MovenaGL::MGLError Stop() override {
    playing_ = false;
    return 0;
  }
  MovenaGL::MGLError Pause() override { return 0; }
  MovenaGL::MGLError Restart() override { return 0; }
  MovenaGL::MGLError SetLoop(bool, int64_t, int64_t) override { return 0; }
  bool IsPlaying() override { return playing_; }
  bool IsPaused() override { return false; }
  int64_t GetPosition() override { return 0; }
  void SeekPosition(int64_t) override {}
  MovenaGL::MGLError GetVolume(float *volumes, uint32_t count) override {
    // Writes as many values as the caller asks for, so the array must hold at least that many.
    for (uint32_t i = 0; i < count; ++i) volumes[i] = 1.0f;
    return 0;
  }
  MovenaGL::MGLError SetVolume(const float *, uint32_t) override { return 0; }
  MovenaGL::MGLError GetVideoSize(uint32_t &width, uint32_t &height) override {
    width = height = 16;
    return 0;
  }
  MovenaGL::MGLError SetVideoView(MovenaGL::MGLAbstractWindow *, const MovenaGL::MGLRect &, uint64_t) override { return 0; }
  MovenaGL::MGLMediaPlayerFrameNotification *SetNotificationListener(MovenaGL::MGLMediaPlayerFrameNotification *) override {
    return nullptr;
  }

 private:
  // The only state, changed by Play and Stop alone; Pause leaves it set, so a paused movie still
  // counts as playing.
  bool playing_ = false;
};

// So does the movie's wait: the movie and its player go with the screens.
TEST_F(Graphics, AMovieWaitWhoseSkipAskLoadsAGameReadsNothingOfThePlayerLetGo) {
  // The factory is shared by all movie sprites of the process, so it is taken back at the end of
  // the test.
  MovenaGL::MGLSpriteMovie::SetPlayerFactory([]() -> MovenaGL::MGLMediaPlayer * { return new PlayingMovie; });
  for (const bool grant : {true, false}) {
    SCOPED_TRACE(grant ? "skip granted" : "skip refused");
    host = MakeHost();
    trace.text.clear();
    SSystem::SXMLDocument saved;
    host->AddProcessor(new scenario_test::LoadOnSkip(*host, saved, grant));
    Start(std::string(kScreen) +
          "<layer_create class=\"movie\" id=\"m\" file=\"clips/op\"/><layer_operate layer=\"m\" operate=\"movie_play\"/>"
          "<layer_operate layer=\"m\" operate=\"movie_wait\"/><trace text=\"done\"/>");
    host->SaveState(saved);
    Step(16);
    EXPECT_EQ(trace.text, grant ? u"done" : u"");
    auto *movie = BSLCast<MovenaGL::MGLSpriteMovie>(NGLGraphicsLayer::FindLayerByPath(G()->GetCurrentScreen(), L"m"));
    ASSERT_NE(movie, nullptr);
    ASSERT_NE(movie->GetPlayer(), nullptr);
    // Granting the skip stops the movie. When it is refused, the thread that was loaded has opened
    // and started a new one, which goes on playing.
    EXPECT_EQ(movie->GetPlayer()->IsPlaying(), !grant);
    EXPECT_EQ(host->Step(16), !grant);
  }
  // The host goes first, so its movies and their players are gone before the factory is cleared.
  host.reset();
  MovenaGL::MGLSpriteMovie::SetPlayerFactory(nullptr);
}

// A layer command whose attribute's expression calls the game's own load (or clear) lets the
// layer it found go with the screens: the command reads nothing of it and touches nothing of
// the loaded game (its screens, its layer "a" with no moves or filters at x 7, no layer "b").
TEST_F(Graphics, ALayerCommandWhoseExpressionLoadsAGameTouchesNothingOfTheLoadedScreens) {
  // Done once outside the loop, since the machine stays the same while the hosts change.
  scenario_test::DeclareGameNatives(calmeth);
  scenario_test::GameNatives game;
  // The natives reach the test through this static pointer to a local object, so it has to be
  // cleared before the test returns.
  scenario_test::CurrentGameNatives() = &game;
  const std::string layers = std::string(kScreen) + "<layer_create class=\"layer\" id=\"a\" x=\"7\"/>";
  SSystem::SXMLDocument saved;
  // The long wait keeps the saved thread alive and idle: once loaded, it changes nothing on the
  // screens and traces nothing while the rows are compared.
  Run(layers + "<wait time=\"100000\"/>", 1);
  host->SaveState(saved);
  // Describes the whole visible state as one text: the screens, then the queued keys, filters and
  // position of "a", and whether a "b" exists. Any trace that the interrupted command leaves in
  // the loaded game changes this text.
  auto look = [&]() {
    NGLGraphicsLayer *a = Layer(L"a");
    if (a == nullptr) return Screens(G()) + " no a";
    return Screens(G()) + " keys=" + std::to_string(a->GetMoveKeys().size()) +
           " filters=" + std::to_string(a->GetFilterCount()) +
           " x=" + std::to_string(static_cast<int>(a->GetCurrentParameters().x)) + (Layer(L"b") != nullptr ? " b" : "");
  };
  // The state to compare with comes from a plain load into a new host, with no command
  // interrupted.
  host = MakeHost();
  host->LoadState(saved);
  const std::string loaded = look();
  // Makes sure that the reference itself is the clean state; otherwise two equally wrong texts
  // would pass.
  ASSERT_NE(loaded.find("keys=0 filters=0 x=7"), std::string::npos) << loaded;
  // Each row puts the load into an attribute of a command, so the loss of the screens strikes at
  // different points of its work: while the path is being resolved, once the layer is found, or
  // before a screen or layer is made.
  const char *const rows[] = {
      "<layer_image layer=\"a\" fade=\"Game.load()\"/>",
      "<layer_pre_move layer=\"a\" offset=\"Game.load()\"/>",
      "<layer_add_move layer=\"a\" x=\"Game.load()\"/>",
      "<layer_start_move layer=\"a\" offset=\"Game.load()\"/>",
      "<layer_flush_move layer=\"a\" all_layer=\"Game.load()\"/>",
      "<layer_parameter layer=\"a\" x=\"Game.load()\"/>",
      "<layer_parameter layer=\"a\" visible=\"Game.load()\"/>",
      "<layer_add_filter layer=\"a\" filter=\"transparency%(Game.load())\"/>",
      "<layer_operate layer=\"a\" operate=\"movie_play%(Game.load())\"/>",
      "<layer_create class=\"layer\" id=\"b\" style=\"%(Game.load())\"/>",
      "<layer_create class=\"layer\" id=\"b\" x=\"Game.load()\"/>",
      "<layer_pre_move layer=\"%(Game.load())a\"/>",
      "<screen_init screen=\"1\" priority=\"Game.load()\"/>",
      "<screen_delete screen=\"Game.load()\"/>",
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row);
    host = MakeHost();
    trace.text.clear();
    // Resets the counters to 0 and sets the saved state again, which the first load of the row
    // before had taken away.
    game = {host.get(), &saved};
    folder.files[L"row.xmlngl"] = scenario_test::ModuleXml(layers + row + "<trace text=\"after\"/>");
    ASSERT_NE(host->Start(L"row"), nullptr);
    Step(16);
    // Shows that the expression really ran; without a load the comparison below would prove
    // nothing.
    EXPECT_EQ(game.loads, 1);
    EXPECT_EQ(look(), loaded);
    // The thread that held the command was replaced by the load, so its next command does not run.
    EXPECT_EQ(trace.text.find(u"after"), std::u16string::npos);
  }
  host.reset();
  scenario_test::CurrentGameNatives() = nullptr;
}

TEST_F(Graphics, SavedScreensReloadIntoAnotherHost) {
  // Leaves entry 1 empty, gives "a" a running loop move and then queues keys for a second move
  // without starting it, so the saved state has to carry both.
  Run("<screen_init layer_type=\"layer\"/><screen_init screen=\"2\" priority=\"5\" layer_type=\"layer\"/>"
      "<screen_select screen=\"2\"/><layer_create class=\"layer\" id=\"a\" x=\"7\"/>"
      "<layer_pre_move layer=\"a\"/><layer_add_move layer=\"a\" x=\"100\" time=\"1000\"/>"
      "<layer_start_move layer=\"a\" loop=\"loop\"/><layer_pre_move layer=\"a\"/>"
      "<layer_add_move layer=\"a\" y=\"3\"/>");
  ASSERT_TRUE(host->AllHalted());
  SSystem::SXMLDocument saved;
  host->SaveState(saved);
  SSystem::SXMLDocument *graphics = saved.FindElement(SSystem::SXMLDocument::xmlTag, L"graphics");
  ASSERT_NE(graphics, nullptr);
  // The default of -9 tells a missing attribute apart from any index that could be saved.
  EXPECT_EQ(graphics->GetAttrInteger(L"current_screen", -9), 2);

  // Declared before the second host, whose screens are attached to it, and separate from the
  // fixture's root, so only the loaded screens are counted.
  MGLSprite otherRoot;
  auto other = MakeHost();
  other->SetSpriteRoot(&otherRoot);
  other->LoadState(saved);
  NGLGraphicsProcessor *loaded = Find<NGLGraphicsProcessor>(*other);
  // Only the first 19 characters are compared. The rest of the text counts the children of the
  // fixture's root, which says nothing about this host.
  EXPECT_EQ(Screens(loaded).substr(0, 19), "n=3 0:100/0 2:105/1");
  EXPECT_EQ(otherRoot.GetChildCount(), 2u);
  auto *a = BSLCast<NGLGraphicsLayer>(NGLGraphicsLayer::FindLayerByPath(loaded->GetCurrentScreen(), L"a"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetMoveKeys().size(), 2u);  // queued, never started
  ASSERT_EQ(a->GetActionCount(), 1u);
  auto *move = BSLCast<NGLGraphicsLayer::LayerMoveAction>(a->GetActionAt(0));
  // The loaded action has its real type again, keys included, and not just that of a general
  // sprite action.
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->keys.size(), 2u);
  EXPECT_EQ(move->type, 1u);
  other->Step(500);
  // Halfway from the saved start of 7 to 100: 7 + 93 * 0.5 = 53.5, so the move goes on from its
  // first key and not from 0.
  EXPECT_NEAR(a->GetParameter().vDst[0], 7 + 93 * 0.5, 1e-4);
  // The host goes while the root that its screens hang on still exists.
  other.reset();
}

// A saved current screen that names no loaded screen leaves none current, and a screen saved
// at a negative index is not loaded.
TEST_F(Graphics, ALoadedStateWithoutItsCurrentScreenSelectsNone) {
  Run("<screen_init layer_type=\"layer\"/><screen_init screen=\"2\" layer_type=\"layer\"/><screen_select/>");
  ASSERT_TRUE(host->AllHalted());
  NGLGraphicsProcessor *graphics = G();
  SSystem::SXMLDocument saved;
  // Called on the processor directly, so the document itself is the processor's element and its
  // children are the screens.
  ASSERT_EQ(graphics->SaveState(&saved, nullptr), 0);
  ASSERT_EQ(saved.GetChildCount(), 2u);
  EXPECT_EQ(saved.GetChildAt(1)->GetAttrInteger(L"index", -9), 2);  // the empty index 1 is not written
  const struct {
    int64_t current;
    const char *screens;
  } rows[] = {{0, "n=3 0:100/0 2:100/0 cur=0"}, {-1, "n=3 0:100/0 2:100/0 cur=-"}, {3, "n=3 0:100/0 2:100/0 cur=-"}};
  for (const auto &row : rows) {
    saved.SetAttrInteger(L"current_screen", row.current);
    // Loading into the same processor replaces its screens, so each row starts from the same two
    // whatever the row before had selected.
    ASSERT_EQ(graphics->LoadState(&saved, nullptr), 0);
    // Compares just the beginning, since the expected texts leave out the "root=" part.
    EXPECT_EQ(Screens(graphics).substr(0, std::string(row.screens).size()), row.screens) << row.current;
  }
  // A negative index is refused on loading, while the screen commands take it as 0. Entry 0
  // therefore ends up empty, and the other screen still loads.
  saved.GetChildAt(0)->SetAttrInteger(L"index", -1);
  graphics->LoadState(&saved, nullptr);
  EXPECT_EQ(graphics->GetScreen(0), nullptr);
  EXPECT_NE(graphics->GetScreen(2), nullptr);
}

TEST_F(Graphics, ClonedMovingScreensMove) {
  // A clone without attributes copies screen 1 into entry 0, here while the source is in the
  // middle of a loop move.
  Run("<screen_init screen=\"1\" layer_type=\"layer\"/><screen_select screen=\"1\"/>"
      "<layer_pre_move/><layer_add_move x=\"100\" time=\"1000\"/><layer_start_move loop=\"loop\"/><screen_clone/>");
  NGLGraphicsLayer *copy = G()->GetScreen(0);
  ASSERT_NE(copy, nullptr);
  // Run may already have moved the copy, so the distance is measured from where it stands now.
  const double before = copy->GetParameter().vDst[0];
  Step(300);
  // The copy moves by itself, so it received an action of its own that acts on it and not on its
  // source.
  EXPECT_GT(copy->GetParameter().vDst[0], before + 20);
}

// What a layer reports as its parameters: the held copy first, then the last pending key; a
// held layer's copy follows what is applied. Once-moves anywhere below a layer keep it running.
TEST_F(Graphics, LayersReportHeldParametersAndMovesBelowThem) {
  NGLGraphicsLayer layer;
  NGLLayerParameters held;
  held.x = 1;
  NGLLayerMoveKey pending{};
  pending.parameters.x = 2;
  layer.AddMoveKey(pending);
  EXPECT_FLOAT_EQ(layer.GetCurrentParameters().x, 2.0f);
  // The pending key is still queued, but the held copy takes precedence: the layer reports 1 and
  // not 2.
  layer.SetHeld(held);
  EXPECT_FLOAT_EQ(layer.GetCurrentParameters().x, 1.0f);
  NGLLayerParameters applied;
  applied.x = 3;
  // On a held layer this updates the held copy too; otherwise the layer would go on reporting 1.
  layer.SetLayerParameters(applied);
  EXPECT_FLOAT_EQ(layer.GetCurrentParameters().x, 3.0f);

  auto *child = new NGLGraphicsLayer;
  auto *grandchild = new NGLGraphicsLayer;
  // The children are handed over to their parents and not deleted here.
  layer.AddOwnedChild(child);
  child->AddOwnedChild(grandchild);
  auto *fade = new MovenaGL::MGLSpriteAction;
  fade->SetTransparencyTo(grandchild, 256);
  fade->duration = 100;
  grandchild->AddAction(fade);
  // The argument asks for the layers below as well: without it the fade two levels down goes
  // unseen, with it the layer counts as running.
  EXPECT_FALSE(layer.HasRunningMoves(false));
  EXPECT_TRUE(layer.HasRunningMoves(true));
  // Reaches the grandchild's fade too and ends it at once, without any time passing.
  layer.FinishMoves(true, false);
  EXPECT_FALSE(layer.HasRunningMoves(true));
}

TEST_F(Graphics, SavedLayersToleratePartsTheyDoNotKnow) {
  // A layer body whose style record is 40 bytes: 36 are read, 4 skipped, and reading goes on.
  NGLGraphicsLayer source;
  // Only the sprite part is written by the class; the layer part after it is put together by hand
  // in the order in which LoadObject reads it: style size and style, held flag, size and held
  // parameters, then the number of keys.
  SSystem::SSmartBuffer body;
  ASSERT_EQ(source.MGLSprite::SaveObject(&body), 0);
  auto put = [&body](uint32_t v) { body.Write(&v, 4); };
  put(40);
  // Ten fields of 4 bytes, one more than the loader knows. The 99 has to be skipped by the size
  // given ahead of the record, or it would be read as the held flag.
  const int32_t style[10] = {0, SellundraGL::layerSet, 3, 64, 32, 1, 2, 3, 4, 99};
  body.Write(style, sizeof(style));
  // The held flag, followed by the 32 bytes that the parameters take.
  put(1);
  put(32);
  NGLLayerParameters held;
  held.x = 12;
  body.Write(&held, sizeof(held));
  put(1000000);  // more keys than bytes: none are read
  body.Seek(0, SSystem::SeekBegin);
  NGLGraphicsLayer loaded;
  // An impossible number of keys does not fail the load; the layer keeps what was read before it.
  EXPECT_EQ(loaded.LoadObject(&body), 0);
  EXPECT_EQ(loaded.GetStyle().layerType, SellundraGL::layerSet);
  // The ninth field, the last one known, so the whole record was read in step.
  EXPECT_EQ(loaded.GetStyle().pivotY, 4);
  EXPECT_TRUE(loaded.IsHeld());
  EXPECT_FLOAT_EQ(loaded.GetHeldParameters().x, 12.0f);
  EXPECT_TRUE(loaded.GetMoveKeys().empty());
  // Only the low bit of the saved held flag counts.
  NGLGraphicsLayer twice;
  SSystem::SSmartBuffer other;
  ASSERT_EQ(source.MGLSprite::SaveObject(&other), 0);
  const uint32_t fields[] = {0, 2};  // no style record, a held word of 2
  other.Write(fields, sizeof(fields));
  other.Seek(0, SSystem::SeekBegin);
  // The data ends right after the held word, and the load still succeeds with no keys.
  EXPECT_EQ(twice.LoadObject(&other), 0);
  EXPECT_FALSE(twice.IsHeld());

  // Saved screens of a broken state are skipped, not trusted.
  std::unique_ptr<SSystem::SXMLDocument> state = scenario_test::ParseXml(
      "<graphics current_screen=\"9\"><screen index=\"1\" base64=\"AAAA\"/><screen index=\"-1\" base64=\"AAAA\"/>"
      "<screen index=\"100000\" base64=\"AAAA\"/><screen index=\"2\"/><screen index=\"3\" base64=\"!!\"/></graphics>");
  // Stands alone without a host, so the state is loaded with no kernel and no sprite root.
  NGLGraphicsProcessor processor;
  SSystem::SXMLDocument *element = state->FindElement(SSystem::SXMLDocument::xmlTag, L"graphics");
  processor.LoadState(element, nullptr);
  // Only the entry at index 1 counts, and the table reaches just that far: the negative and the
  // huge index, the missing data and the undecodable text neither make a screen nor extend the
  // table.
  EXPECT_EQ(processor.GetScreenCount(), 2u);
  // The data at index 1 decodes to just three zero bytes, too short for a layer, yet a screen is
  // made for it.
  EXPECT_NE(processor.GetScreen(1), nullptr);
  // The saved current index 9 lies outside the table, so no screen is selected.
  EXPECT_EQ(processor.GetCurrentScreen(), nullptr);
}

}  // namespace

namespace {

// Screens, layers and a move in a module run by the runner: every command is known, the move
// is waited for and the run ends with nothing traced.
TEST(ScenarioRunnerGraphics, AModuleWithLayersRunsThroughTheRunnersCode) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("scenario_graphics_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The stream is a temporary that closes with this statement, so the module is complete on disk
  // before the runner opens it. In the module, the wait for sound channel 3, on which nothing was
  // started, must not hold the run up.
  std::ofstream(dir / "layers.xmlngl") << scenario_test::ModuleXml(
      "<screen_init layer_type=\"layer\"/><screen_select/><layer_create class=\"layer\" id=\"a\"/>"
      "<layer_pre_move layer=\"a\"/><layer_add_move layer=\"a\" x=\"10\" time=\"100\"/>"
      "<layer_start_move layer=\"a\"/><layer_wait_move layer=\"a\"/><sound_wait channel=\"3\"/>"
      "<screen_delete/>");
  ScenarioRunner::Options options;
  options.module = (dir / "layers.xmlngl").string();
  // Ample for the move of 100 ms, which is the only thing here that takes time.
  options.timeMs = 1000;
  std::string trace;
  // The trace is printed on failure, since it tells which command the runner complained about.
  EXPECT_EQ(ScenarioRunner::RunModule(options, trace), 0) << trace;
  std::filesystem::remove_all(dir);
}

}  // namespace
