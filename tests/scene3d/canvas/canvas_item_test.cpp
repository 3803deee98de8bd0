// The canvas item: its scene-file form and defaults, the matrix it builds, the frame buffer it
// keeps, and how it walks its controllers to draw, take input and apply effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "scene3d/items/canvas/s3d_canvas_blur_effect_controller.h"
#include "scene3d/items/canvas/s3d_canvas_form_controller.h"
#include "scene3d/items/canvas/s3d_canvas_image_controller.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/canvas/canvas_test_support.h"

namespace {

using canvas_test::CallLog;
using canvas_test::LoggingDrawer;
using canvas_test::LoggingEffector;
using composer_test::FirstElement;
using composer_test::XmlText;
using MovenaGL::S3DCanvasSerializer;
using MovenaGL::S3DSceneComposer;
using C = S3DCanvasSerializer;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own. The
// manager and the composition they use come from the base.
class CanvasItem : public canvas_test::CanvasTest {};

// Returns the canvas as scene-file text for substring checks. The check inside is an EXPECT
// because gtest's ASSERT macros can't be used in a function that returns a value, so a failed
// write is reported and the text is still returned.
std::string CanvasText(S3DCanvasSerializer &canvas) {
  SSystem::SXMLDocument element;
  EXPECT_EQ(canvas.WriteXML(nullptr, element, false), 0u);
  return XmlText(element);
}

TEST_F(CanvasItem, ATagMadeCanvasHasItsOwnDefaults) {
  S3DCanvasSerializer *canvas = BuildCanvas("<canvas id=\"c\"/>");
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->GetRenderClass(), 20);
  EXPECT_STREQ(canvas->GetStringValue(17), L"effect3");
  EXPECT_EQ(canvas->GetOrderPriority(), 4);
  EXPECT_EQ(static_cast<MovenaGL::S3DScene::Item *>(canvas)->GetItemFlags(), 13u);
  EXPECT_EQ(canvas->GetIntegerValue(C::indexCanvasWidth), 1280);
  EXPECT_EQ(canvas->GetIntegerValue(C::indexCanvasHeight), 720);
  // Despite its name this follows the canvas width: 1280 here, not the height of 720, and 640 once
  // a later test sets the width to 640.
  EXPECT_EQ(canvas->GetReferenceHeight(), 1280);
  EXPECT_TRUE(canvas->GetBooleanValue(C::indexFrameBuffer));
  EXPECT_DOUBLE_EQ(canvas->GetRealValue(C::indexView3DScale), 100);
  EXPECT_DOUBLE_EQ(canvas->GetRealValue(C::indexView2DAngle), 60);
  EXPECT_DOUBLE_EQ(canvas->GetViewTangent(), 0.5);
  EXPECT_STREQ(canvas->GetStringValue(C::indexCoordsMode), L"frame_3d");
  EXPECT_STREQ(canvas->GetStringValue(C::indexDepthMaskOp), L"no_write");
  EXPECT_EQ(canvas->GetDepthMode(), 2);
  EXPECT_NE(canvas->GetParameter().nFlags & 0x4, 0u);
  EXPECT_STREQ(canvas->GetParameterCategoryName(1), L"キャンバス");
  EXPECT_STREQ(canvas->GetParameterFriendlyName(C::indexDepthMaskOp), L"表示モード");

  // Class name and the tag go to the same class.
  std::unique_ptr<S3DSceneComposer::ItemSerializer> made(manager.CreateItem(L"canvas"));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(&S3DCanvasSerializer::kClassRecord));
  // Items and controllers are looked up separately, so an item's tag makes no controller.
  EXPECT_EQ(manager.CreateController(L"canvas"), nullptr);
}

TEST_F(CanvasItem, ValuesAreStoredRoundedClampedOrLeftAsTheyWere) {
  S3DCanvasSerializer canvas;
  const struct {
    double set;
    int32_t stored;
  } alphaRows[] = {{0.5, 128}, {-1, 0}, {2, 255}, {0.2, 51}};
  // Alpha is kept as a whole number from 0 to 255: 0.5 * 255 = 127.5 is stored as 128, and 0.2
  // gives 51. Reading divides the stored number by 255, so 0.5 comes back as 128 / 255, about
  // 0.502.
  for (const auto &row : alphaRows) {
    canvas.SetRealValue(C::indexBackAlpha, row.set);
    EXPECT_EQ(canvas.GetBackAlpha(), row.stored) << row.set;
    EXPECT_DOUBLE_EQ(canvas.GetRealValue(C::indexBackAlpha), row.stored / 255.0);
  }

  const struct {
    int64_t index;
    const wchar_t *set, *read;
  } textRows[] = {
      {C::indexCoordsMode, L"view_2d", L"view_2d"},   {C::indexCoordsMode, L"Frame_3D", L"view_2d"},
      {C::indexCoordsMode, nullptr, L"view_2d"},      {C::indexCoordsMode, L"frame_3d", L"frame_3d"},
      {C::indexCoordsMode, L"VIEW_2D", L"frame_3d"},  {C::indexDepthMaskOp, L"no_test", L"no_test"},
      {C::indexDepthMaskOp, L"No_Write", L"no_test"}, {C::indexDepthMaskOp, L"default", L"default"},
  };
  // The rows share one canvas and depend on their order. A null or a name in the wrong case is
  // refused without an error, and the value read is the one left by the last accepted row, such as
  // "view_2d" after "Frame_3D".
  for (const auto &row : textRows) {
    canvas.SetStringValue(row.index, row.set);
    EXPECT_STREQ(canvas.GetStringValue(row.index), row.read) << (row.set != nullptr ? "text" : "null");
  }

  // The centre takes exactly two reals.
  const double centre[2] = {3.5, -2};
  EXPECT_EQ(canvas.SetValue(C::indexCanvasCenter, centre, 16), 16u);
  double bytes[2] = {0, 0};
  // Sizes are in bytes, and two doubles need 16. With 15 the call reports 0 and stores nothing,
  // not even the first number: the later read still finds 3.5 and -2, not these zeros.
  EXPECT_EQ(canvas.SetValue(C::indexCanvasCenter, bytes, 15), 0u);
  EXPECT_EQ(canvas.GetValue(bytes, 15, C::indexCanvasCenter), 0u);
  // A read into too small a buffer leaves it untouched instead of filling part of it.
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(canvas.GetValue(bytes, 16, C::indexCanvasCenter), 16u);
  EXPECT_EQ(bytes[0], 3.5);
  EXPECT_EQ(bytes[1], -2);

  canvas.SetRealValue(C::indexView2DAngle, 90);
  // The tangent is that of half the angle: 90 / 2 = 45 degrees, whose tangent is 1.
  EXPECT_NEAR(canvas.GetViewTangent(), 1.0, 1e-12);
  canvas.SetIntegerValue(C::indexCanvasWidth, 640);
  EXPECT_EQ(canvas.GetReferenceHeight(), 640);

  SSystem::SStringArray modes, ops;
  ASSERT_TRUE(canvas.ListValueChoices(C::indexCoordsMode, modes));
  ASSERT_TRUE(canvas.ListValueChoices(C::indexDepthMaskOp, ops));
  EXPECT_EQ(modes.count, 2u);
  ASSERT_EQ(ops.count, 5u);
  EXPECT_EQ(ops[3]->Compare(L"no_write_gt"), 0);
}

TEST_F(CanvasItem, TheSceneFileHoldsOnlyTheSettingsValidInTheMode) {
  S3DCanvasSerializer *canvas = BuildCanvas(
      "<canvas id=\"c\"><coords_mode value=\"view_2d\"/><depth_mask_op value=\"write\"/>"
      "<view3d_scale value=\"7\"/><view2d_angle value=\"40\"/><canvas_width value=\"320\"/>"
      "<canvas_center value=\"1 2\"/></canvas>");
  ASSERT_NE(canvas, nullptr);
  EXPECT_STREQ(canvas->GetStringValue(C::indexCoordsMode), L"view_2d");
  // Neither is read in the 2D mode.
  EXPECT_STREQ(canvas->GetStringValue(C::indexDepthMaskOp), L"no_write");
  EXPECT_DOUBLE_EQ(canvas->GetView3DScale(), 100);
  EXPECT_DOUBLE_EQ(canvas->GetRealValue(C::indexView2DAngle), 40);
  EXPECT_EQ(canvas->GetCanvasWidth(), 320);
  EXPECT_EQ(canvas->GetCanvasCenter()[1], 2);

  std::string text = CanvasText(*canvas);
  // These are substring searches, so "fit_view" rules out every tag that begins with it. The
  // values skipped on reading are left out on writing too.
  for (const char *absent : {"depth_mask_op", "view3d_scale", "fit_view", "force_toon", "use_collision", "hide_far"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in " << text;
  EXPECT_NE(text.find("view2d_angle"), std::string::npos) << text;

  // In the 3D frame the angle is left out; the depth operation is written only without a
  // buffer (a buffered canvas, the default, draws through its buffer).
  canvas->SetStringValue(C::indexCoordsMode, L"frame_3d");
  // The writer goes by the mode the canvas is in now, so changing the mode on a loaded canvas
  // changes which tags are saved.
  text = CanvasText(*canvas);
  EXPECT_EQ(text.find("depth_mask_op"), std::string::npos) << text;
  canvas->SetBooleanValue(C::indexFrameBuffer, false);
  text = CanvasText(*canvas);
  EXPECT_EQ(text.find("view2d_angle"), std::string::npos) << text;
  // Both values are still at their defaults, "no_write" and 100, and are written all the same.
  // What decides is the mode and the buffer, not whether a value was changed.
  EXPECT_NE(text.find("depth_mask_op"), std::string::npos) << text;
  EXPECT_NE(text.find("view3d_scale"), std::string::npos) << text;
}

TEST_F(CanvasItem, FittingTheViewAngleTakesTheCompositionScreenAndNeedsAllOfIt) {
  S3DCanvasSerializer *canvas = BuildCanvas("<canvas id=\"c\"><coords_mode value=\"view_2d\"/></canvas>");
  ASSERT_NE(canvas, nullptr);
  ASSERT_NE(composition->GetDescriptor(), nullptr);
  // A reference, so the rows below change the composition's own screen settings, which the fit
  // command reads.
  S3DSceneComposer::CompositionInfo &screen = *composition->GetDescriptor();
  const struct {
    float centerX, screenZ;
    double angle;
  } rows[] = {{640, 1108.5125732421875f, 60}, {640, 640, 90}, {0, 1000, 90}, {640, 0, 90}};
  // The fitted angle is twice the arctangent of centre over distance: 640 / 1108.51 is about
  // 0.577, so 2 * 30 = 60 degrees, and 640 / 640 gives 2 * 45 = 90. With either number at 0 the
  // angle stays at the 90 of the row before, so the order of the rows matters.
  for (const auto &row : rows) {
    screen.parallaxCenterX = row.centerX;
    screen.screenZ = row.screenZ;
    canvas->SetBooleanValue(C::indexFitViewAngle, true);
    EXPECT_NEAR(canvas->GetRealValue(C::indexView2DAngle), row.angle, 1e-4) << row.centerX << " " << row.screenZ;
    // Like other commands, it reads false again once it has run.
    EXPECT_FALSE(canvas->GetBooleanValue(C::indexFitViewAngle));
  }
  EXPECT_NEAR(canvas->GetViewTangent(), 1.0, 1e-6);
  // Without a camera the position command leaves the item where it is.
  const double before = canvas->GetPosition()[0];
  canvas->SetBooleanValue(C::indexFitViewPos, true);
  EXPECT_EQ(canvas->GetPosition()[0], before);
}

TEST_F(CanvasItem, FittingThePositionOutsideASceneUsesTheCompositionsDefaultCamera) {
  // A camera has to stand beside the canvas, so the whole composition is built here. It replaces
  // the fixture's own, and the canvas is then found in it by its id.
  composition = Build(
      "<camera id=\"eye\"><position value=\"10 20 30\"/></camera>"
      "<canvas id=\"c\"><coords_mode value=\"view_2d\"/></canvas>");
  ASSERT_NE(composition, nullptr);
  auto *canvas = Find<S3DCanvasSerializer>(*composition, L"c");
  ASSERT_NE(canvas, nullptr);
  S3DSceneComposer::CompositionInfo &screen = *composition->GetDescriptor();
  screen.screenWidth = 1280;
  screen.parallaxCenterX = 640;
  screen.screenZ = 1108.5125732421875f;
  // A path that names no camera leaves the item where it is.
  screen.defaultCamera = SSystem::SString("nobody");
  // The camera is looked up when the command runs. That is why the same canvas can fail with
  // "nobody" and succeed with "eye" without being rebuilt.
  canvas->SetBooleanValue(C::indexFitViewPos, true);
  EXPECT_EQ(canvas->GetPosition()[0], 0);

  screen.defaultCamera = SSystem::SString("eye");
  canvas->SetBooleanValue(C::indexFitViewPos, true);
  // An unturned camera: half the canvas back from it, at the screen distance in front.
  EXPECT_NEAR(canvas->GetPosition()[0], 10 - 640, 1e-6);
  // The canvas has its default size of 1280 by 720, so the halves are 640 and 360. With the camera
  // at (10, 20, 30) the position becomes about (-630, -340, 1138.51).
  EXPECT_NEAR(canvas->GetPosition()[1], 20 - 360, 1e-6);
  EXPECT_NEAR(canvas->GetPosition()[2], 30 + 1108.5125732421875, 1e-3);
}

TEST_F(CanvasItem, TheItemMatrixIsScaledToScenePixelsOnlyInTheThreeDFrame) {
  S3DCanvasSerializer canvas;
  canvas.SetVectorValue(S3DSceneComposer::CommonSerializer::indexZoom, S3DSceneComposer::Vector3{{2, 1, 1}});
  // In the 3D frame the zoom is divided by the 3D scale: 2 / 100 = 0.02 across and 1 / 100 = 0.01
  // down. A scale of 50 therefore doubles the result to 0.04.
  EXPECT_DOUBLE_EQ(canvas.GetMatrix()[0], 0.02);
  EXPECT_DOUBLE_EQ(canvas.GetMatrix()[4], 0.01);
  canvas.SetRealValue(C::indexView3DScale, 50);
  EXPECT_DOUBLE_EQ(canvas.GetMatrix()[0], 0.04);
  canvas.SetStringValue(C::indexCoordsMode, L"view_2d");
  // The 2D mode leaves the scale out, though it is still set to 50, and the plain zoom remains.
  EXPECT_DOUBLE_EQ(canvas.GetMatrix()[0], 2);
  EXPECT_DOUBLE_EQ(canvas.GetMatrix()[8], 1);
}

TEST_F(CanvasItem, ABufferedCanvasKeepsItsBufferAtTheCanvasSizeAndFilledWithTheBackColour) {
  S3DCanvasSerializer canvas;
  canvas.SetIntegerValue(C::indexCanvasWidth, 16);
  canvas.SetIntegerValue(C::indexCanvasHeight, 8);
  canvas.SetRealValue(C::indexBackAlpha, 0.5);
  canvas.PrepareItemDraw(nullptr);
  MovenaGL::MGLSprite::Buffer *buffer = canvas.GetBuffer();
  ASSERT_NE(buffer, nullptr);
  MovenaGL::MGLImageBufferInfo info{};
  ASSERT_EQ(buffer->image.GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 16u);
  EXPECT_EQ(info.height, 8u);
  EXPECT_TRUE(buffer->fill);
  // The back alpha of 0.5 is stored as 128, or 0x80, and fills the top byte above a black colour.
  EXPECT_EQ(buffer->fillColor, 0x80000000u);
  // Preparing also puts the sprite's centre in the middle of the canvas: 16 / 2 = 8 and 8 / 2 = 4.
  EXPECT_EQ(canvas.GetParameter().vCenter[0], 8);
  EXPECT_EQ(canvas.GetParameter().vCenter[1], 4);

  // A size change makes a new buffer at the next frame; the same size keeps it.
  canvas.PrepareItemDraw(nullptr);
  EXPECT_EQ(canvas.GetBuffer(), buffer);
  canvas.SetIntegerValue(C::indexCanvasWidth, 24);
  canvas.PrepareItemDraw(nullptr);
  // The buffer is fetched again because the earlier pointer may be dead after the size change. The
  // check is on the width, as a new buffer could land at the old address.
  ASSERT_NE(canvas.GetBuffer(), nullptr);
  ASSERT_EQ(canvas.GetBuffer()->image.GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 24u);

  // Sides past the bound or negative make no buffer.
  for (const int32_t side : {8193, -1, 1 << 30}) {
    canvas.SetIntegerValue(C::indexCanvasWidth, side);
    canvas.PrepareItemDraw(nullptr);
    EXPECT_EQ(canvas.GetBuffer(), nullptr) << side;
  }

  // Direct drawing keeps no buffer, and the 2D mode clears the sprite's flag 4.
  canvas.SetIntegerValue(C::indexCanvasWidth, 16);
  canvas.PrepareItemDraw(nullptr);
  // A buffer has to exist again first. Otherwise the null below could be left over from the
  // refused sizes and would say nothing about direct drawing.
  EXPECT_NE(canvas.GetBuffer(), nullptr);
  canvas.SetBooleanValue(C::indexFrameBuffer, false);
  canvas.SetStringValue(C::indexCoordsMode, L"view_2d");
  canvas.PrepareItemDraw(nullptr);
  EXPECT_EQ(canvas.GetBuffer(), nullptr);
  EXPECT_EQ(canvas.GetParameter().nFlags & 0x4, 0u);
}

TEST_F(CanvasItem, DrawersDrawLastFirstAndTakeEventsFirstFirst) {
  S3DCanvasSerializer canvas;
  CallLog log;
  // AddController hands the drawers to the canvas, which destroys them, so the test must not
  // delete them.
  auto *top = new LoggingDrawer("top", log);
  auto *under = new LoggingDrawer("under", log);
  auto *off = new LoggingDrawer("off", log);
  // Sits between the other two and must appear in none of the expected logs, neither for drawing
  // nor for input.
  off->SetFlags(off->GetFlags() | S3DSceneComposer::Controller::flagDisabled);
  canvas.AddController(top);
  canvas.AddController(off);
  canvas.AddController(under);

  MovenaGL::MGLDrawImageParamList list;
  canvas.BuildFormDrawList(&list);
  // Later drawing covers earlier, so the first controller has to be drawn last to end up on top.
  // Input goes the other way, and the one on top is asked first.
  EXPECT_EQ(log, (CallLog{"under draw", "top draw"}));

  // Each row holds the answer the top drawer gives, the event to send and the calls expected. A
  // true answer stops the event there, except for a leave, which has no answer and goes to every
  // enabled drawer.
  const struct {
    const char *name;
    bool topAnswers;
    bool (*send)(S3DCanvasSerializer &);
    CallLog calls;
  } rows[] = {
      {"move taken by the top", true, [](S3DCanvasSerializer &c) { return c.OnMouseMove(1, 2, 0); }, {"top move"}},
      {"move passed on", false, [](S3DCanvasSerializer &c) { return c.OnMouseMove(1, 2, 0); },
       {"top move", "under move"}},
      {"hit", false, [](S3DCanvasSerializer &c) { return c.IsHitSprite(1, 2); }, {"top hit", "under hit"}},
      {"leave reaches all", true, [](S3DCanvasSerializer &c) {
         c.OnMouseLeave(0);
         return false;
       },
       {"top leave", "under leave"}},
      {"down", true, [](S3DCanvasSerializer &c) { return c.OnButtonDown(1, 2, 3u << 16); }, {"top down"}},
      {"wheel", true, [](S3DCanvasSerializer &c) { return c.OnMouseWheel(1, 2, 512, 0); }, {"top wheel"}},
  };
  for (const auto &row : rows) {
    log.clear();
    top->answer = row.topAnswers;
    row.send(canvas);
    // The sprite's own handling after the drawers may hit-test them again: only the first
    // round of hit tests counts.
    const bool hitRow = std::string(row.name) == "hit";
    if (hitRow) log.resize(std::min(log.size(), row.calls.size()));
    // For all rows but "hit", hit-test lines are dropped, as they come from the sprite's own
    // handling. In the "hit" row the condition is false for each line, so nothing is removed
    // there.
    std::erase_if(log, [&](const std::string &line) { return !hitRow && line.ends_with(" hit"); });
    EXPECT_EQ(log, row.calls) << row.name;
  }
  EXPECT_EQ(top->lastButton, 0);  // button 3 passes as 0
  // The wheel row sent 512 and the drawer received 2.0, so 256 counts as one step.
  EXPECT_FLOAT_EQ(top->lastDelta, 2.0f);

  // The button number sits above bit 16 of the flags. 1 and 2 pass through, while 3 and 0 arrive
  // as 0. In the last row 0x101 still gives 1, so the higher bit is ignored.
  const struct {
    uint64_t flags;
    int32_t button;
  } buttons[] = {{1u << 16, 1}, {2u << 16, 2}, {3u << 16, 0}, {0, 0}, {0x101u << 16, 1}};
  for (const auto &row : buttons) {
    canvas.OnButtonUp(0, 0, row.flags);
    EXPECT_EQ(top->lastButton, row.button) << row.flags;
  }

  // A drawer's hit makes the canvas the hit sprite.
  top->answer = true;
  double point[2] = {5, 5};
  // The result is the canvas itself and not the drawer that was hit, so callers deal with the
  // canvas alone.
  EXPECT_EQ(canvas.GetHitSpriteAt(point), &canvas);
  top->answer = false;
  EXPECT_EQ(canvas.GetHitSpriteAt(point), nullptr);
}

TEST_F(CanvasItem, EffectorsRunInReverseOrderAlternatingTheWorkImageAndTheBuffer) {
  S3DCanvasSerializer canvas;
  canvas.SetIntegerValue(C::indexCanvasWidth, 8);
  canvas.SetIntegerValue(C::indexCanvasHeight, 4);
  CallLog log;
  auto *first = new LoggingEffector("first", log);
  auto *second = new LoggingEffector("second", log);
  auto *idle = new LoggingEffector("idle", log);
  auto *off = new LoggingEffector("off", log);
  // One effector that has no effect lies between the two working ones, and a disabled one comes
  // last. Neither may run or use up a turn in the alternation of images.
  idle->effective = false;
  off->SetFlags(S3DSceneComposer::Controller::flagDisabled);
  canvas.AddController(first);
  canvas.AddController(idle);
  canvas.AddController(second);
  canvas.AddController(off);

  MovenaGL::MGLImage buffer;
  scene_test::MakeImage(buffer, 8, 4);
  // The buffer is passed as both source and destination. "second" reads it and writes the work
  // image, then "first" reads the work image and writes the buffer. Neither reads the image it is
  // writing, and after two steps the result is back in the buffer.
  MovenaGL::MGLImageObject *result = canvas.AdjustRenderParam(nullptr, &buffer, &buffer);
  EXPECT_EQ(log, (CallLog{"second effect", "first effect"}));
  EXPECT_EQ(second->lastSource, &buffer);
  EXPECT_EQ(second->lastDestination, &canvas.GetEffectWorkImage());
  EXPECT_EQ(first->lastSource, &canvas.GetEffectWorkImage());
  EXPECT_EQ(first->lastDestination, &buffer);
  EXPECT_EQ(result, &buffer);
  MovenaGL::MGLImageBufferInfo info{};
  // The canvas makes the work image itself, at 8 by 4, the size of both canvas and buffer.
  ASSERT_EQ(canvas.GetEffectWorkImage().GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 8u);
  EXPECT_EQ(info.height, 4u);

  // Only effective ones ask for a redraw of the buffer.
  log.clear();
  first->effective = second->effective = false;
  // With nothing to apply, the image passed in comes straight back and no effector is called.
  EXPECT_EQ(canvas.AdjustRenderParam(nullptr, &buffer, &buffer), &buffer);
  EXPECT_TRUE(log.empty());
}

}  // namespace

namespace {

// Checks two ways of making the same controllers: by scene-file tag through the manager, and by
// full class name through the class registry. The two tables have to agree for each row.
TEST(CanvasRegistration, ControllerTagsMakeTheirClassesAndNoItem) {
  MovenaGL::S3DCompositionManager manager;
  const struct {
    const wchar_t *tag;
    const wchar_t *className;
    const BSLClassRecord *cls;
  } rows[] = {
      {L"canvas_image", L"MovenaGL::S3DCanvasImageController", &MovenaGL::S3DCanvasImageController::kClassRecord},
      {L"canvas_form", L"MovenaGL::S3DCanvasBasicFormController",
       &MovenaGL::S3DCanvasBasicFormController::kClassRecord},
      {L"canvas_blur_effector", L"MovenaGL::S3DCanvasBlurEffectController",
       &MovenaGL::S3DCanvasBlurEffectController::kClassRecord},
  };
  for (const auto &row : rows) {
    std::unique_ptr<S3DSceneComposer::Controller> made(manager.CreateController(row.tag));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(row.cls));
    EXPECT_STREQ(made->GetTagName(), row.tag);
    // The reverse of the canvas rule: a controller's tag must not make an item.
    EXPECT_EQ(manager.CreateItem(row.tag), nullptr);
    MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(row.className);
    ASSERT_NE(factory, nullptr);
    BSLObject *object = factory();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsKindOf(row.cls));
    // The registry's factory returns a plain pointer that the caller owns, unlike the one above,
    // which its unique_ptr frees.
    delete object;
  }
  // The abstract bases make nothing by name.
  EXPECT_EQ(MovenaGL::FindClassFactory(L"MovenaGL::S3DCanvasBasicMediaController"), nullptr);
  EXPECT_EQ(manager.CreateController(L"canvas"), nullptr);
}

}  // namespace
