// The tracked controller model and its hand controller, read from scene-file text and run frame
// by frame against a scripted VR runtime: tracking, the pointing ray and what it draws, hovering
// and clicking panels, and button changes reaching a virtual input device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenaglx/sprite/button/mglx_sprite_button.h"
#include "common/movenaglx/sprite/input/mglx_virtual_input.h"
#include "scene3d/composer/vr/s3d_vr_controller_model_serializer.h"
#include "scene3d/composer/vr/s3d_vr_hand_controller.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/object/s_reference.h"
#include "system/object/s_smart_reference.h"
#include "tests/movenagl/render/recording_context.h"
#include "tests/scene3d/items/items_test_support.h"
#include "tests/scene3d/vr/vr_test_support.h"

namespace {

using MovenaGL::MGLVirtualInput;
using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;
using MovenaGL::S3DVRControllerModelSerializer;
using MovenaGL::S3DVRHandController;
using scene_test::ExpectNear3;
using vr_test::NotingSprite;
using vr_test::ScriptedProducer;

const float kIdentityPose[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// Keeps the triangles it is given.
class TriangleContext : public render_test::RecordingContext {
 public:
  struct List {
    MovenaGL::S3DMaterial *material;
    uint32_t flags;
    int32_t type;
    std::vector<float> positions, normals;
    std::vector<uint32_t> indices;
    bool withTexCoords, withColours;
  };
  std::vector<List> lists;

  int32_t AddIndexedPrimitiveList(MovenaGL::S3DMaterial *material, uint32_t flags, int32_t type, uint64_t indexCount,
                                  uint64_t vertexCount, const float *positions, const float *normals,
                                  const float *texCoords, const uint32_t *colours, const uint32_t *indices) override {
    lists.push_back({material, flags, type, std::vector<float>(positions, positions + vertexCount * 4),
                     std::vector<float>(normals, normals + vertexCount * 4),
                     std::vector<uint32_t>(indices, indices + indexCount), texCoords != nullptr, colours != nullptr});
    return 0;
  }
};

class VRHand : public items_test::ComposedItems {
 protected:
  void SetUp() override {
    items_test::ComposedItems::SetUp();
    composition = Build("<vr_controller_model id=\"hand\"><position value=\"9 9 9\"/></vr_controller_model>"
                        "<model id=\"frame\"/>");
    ASSERT_NE(composition, nullptr);
    model = Find<S3DVRControllerModelSerializer>(*composition, L"hand");
    ASSERT_NE(model, nullptr);
    hand = new S3DVRHandController;
    model->AddController(hand);
    model->SetProducer(&producer, 1, 2);
    hand->SetProducer(&producer, 1, 2);
    hand->SetEventInput(&input);
  }
  void TearDown() override {
    composition.reset();
    items_test::ComposedItems::TearDown();
  }
  void Frame() { model->UpdateInScene(&scene, 16); }
  // The pose of device 1 and the buttons of input 2.
  void Track(const float pose[12], uint64_t buttons) {
    producer.Track(1, pose, buttons);
    producer.inputs[2] = producer.inputs[1];
  }
  std::vector<MGLVirtualInput::InputEvent> Drain() {
    std::vector<MGLVirtualInput::InputEvent> events;
    MGLVirtualInput::InputEvent e;
    while (input.GetInputEvent(e) == 0) events.push_back(e);
    return events;
  }
  // A panel sprite across the ray: the plane z = depth in the frame of "frame", axes x and y.
  void AddPanel(NotingSprite &sprite, double depth, const double u[3] = nullptr, const double v[3] = nullptr) {
    const double origin[3] = {-10, -10, depth}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    ASSERT_TRUE(hand->AddPanel(&sprite, origin, u != nullptr ? u : x, v != nullptr ? v : y));
  }

  std::unique_ptr<S3DSceneComposer::Composition> composition;
  S3DVRControllerModelSerializer *model = nullptr;
  S3DVRHandController *hand = nullptr;
  ScriptedProducer producer;
  MGLVirtualInput input;
  S3DScene scene;
};

TEST_F(VRHand, TrackingNeedsBothPoseBitsThePresentInputAndAShownModel) {
  struct Row {
    const char *name;
    uint32_t status;
    uint32_t inputFlags;
    int32_t pointerResult;
    uint32_t kind, flags;
    bool tracked;
    bool renderModel;
  } rows[] = {
      {"tracked", 3, 1, 0, 0, 0, true, false},
      {"rotation only", 1, 1, 0, 0, 0, false, false},
      {"position only", 2, 1, 0, 0, 0, false, false},
      {"input absent", 3, 0, 0, 0, 0, false, false},
      {"no pointer record", 3, 1, 1, 1, 1, true, false},
      {"render model shown", 3, 1, 0, 1, 1, true, true},
      {"render model hidden", 3, 1, 0, 1, 0, false, true},
  };
  auto *shape = reinterpret_cast<MovenaGL::S3DVertexBufferInterface *>(0x1000);  // only compared
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    model->SetProducer(&producer, 1, 2);  // forgets the render model
    producer.devices[1].status = row.status;
    producer.inputs[2].flags = row.inputFlags;
    producer.pointerResult = row.pointerResult;
    producer.pointer.kind = row.kind;
    producer.pointer.flags = row.flags;
    producer.pointer.renderModel = shape;
    Frame();
    EXPECT_EQ(model->IsTracked(), row.tracked);
    EXPECT_EQ(model->GetRenderModel() != nullptr, row.renderModel);
  }
  model->SetProducer(nullptr, 0, 0);
  Frame();
  EXPECT_FALSE(model->IsTracked());
}

TEST_F(VRHand, ADisabledRayStillMovesTheItemAndMapsKeyAssigns) {
  float pose[12];
  vr_test::YawQuarterPose(pose, 1, 2, 3);
  MGLVirtualInput::InputEvent trigger;
  trigger.typeDevice = MGLVirtualInput::deviceJoyStick;
  trigger.numDevice = 0;
  trigger.codeKey = 3;
  ASSERT_TRUE(hand->SetKeyAssign(7, &trigger));
  Track(pose, (uint64_t{1} << 7) | (uint64_t{1} << 4));  // the primary button too
  Frame();
  ExpectNear3(model->GetVectorValue(S3DSceneComposer::CommonSerializer::indexPosition).v, {1, 2, 3});
  const S3DSceneComposer::Matrix3 m = model->GetMatrixValue(S3DSceneComposer::CommonSerializer::indexRotation);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], pose[(i / 3) * 4 + i % 3], 1e-9) << i;
  EXPECT_FALSE(model->IsRayShown());
  EXPECT_EQ(producer.readsOutsideTheLock, 0);

  MGLVirtualInput::JoyStickState state{};
  ASSERT_TRUE(input.GetJoyStickState(state, 0));
  EXPECT_EQ(state.buttons, uint64_t{1} << 3);
  // Only the key assign was sent: without the ray, buttons do not click.
  std::vector<MGLVirtualInput::InputEvent> events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].typeDevice, MGLVirtualInput::deviceJoyStick);

  Track(pose, 0);
  Frame();
  ASSERT_TRUE(input.GetJoyStickState(state, 0));
  EXPECT_EQ(state.buttons, 0u);
  // A held button sends nothing more.
  Track(pose, 0);
  Frame();
  EXPECT_TRUE(Drain().empty());
}

TEST_F(VRHand, TheRayStopsAtTheNearestPanelInFrontAndReachesItsMaximumWithoutOne) {
  struct Row {
    const char *name;
    double depths[2];
    double along;           // the panel's second axis leans this far off z (0: it faces the ray)
    uint32_t pointerFlags;  // 1: the pointer frame turns the ray back; 2: it starts 1 ahead
    double length;
    int hovered;  // the panel under the ray, -1 for none
  } rows[] = {
      {"nothing in the way", {}, 0, 0, 5.0, -1},
      {"a panel at 3", {3, 0}, 0, 0, 3.0, 0},
      {"the nearer of two", {4, 2}, 0, 0, 2.0, 1},
      {"the nearer of two, listed first", {2, 4}, 0, 0, 2.0, 0},
      {"a panel behind", {-2, 0}, 0, 0, 5.0, -1},
      {"a panel beyond the maximum", {8, 0}, 0, 0, 5.0, 0},
      {"a panel along the ray", {3, 0}, 1, 0, 5.0, -1},
      {"a panel all but along the ray", {3, 0}, 1 - 1e-9, 0, 5.0, -1},
      {"a pointer turned back", {3, 0}, 0, 1, 5.0, -1},
      {"a pointer ahead of the hand", {3, 0}, 0, 2, 2.0, 0},
  };
  hand->SetRayEnabled(true);
  hand->SetRaySpace(static_cast<SSystem::SObject *>(
      static_cast<MovenaGL::MGLObject *>(BSLCast<S3DScene::Item>(composition->FindItemByPath(L"frame")))));
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    hand->RemoveAllPanels();
    model->SetRayLength(1);
    NotingSprite panels[2];
    const double lean[3] = {0, 1 - row.along, row.along}, x[3] = {1, 0, 0};
    for (int i = 0; i < 2; ++i)
      if (row.depths[i] != 0) AddPanel(panels[i], row.depths[i], x, row.along != 0 ? lean : nullptr);
    producer.pointer = {};
    producer.pointer.poseFlags = row.pointerFlags;
    const float back[12] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0};
    if ((row.pointerFlags & 1) != 0) std::copy(back, back + 12, producer.pointer.frame);
    producer.pointer.offset[2] = 1;
    Track(kIdentityPose, 0);
    Frame();
    EXPECT_TRUE(model->IsRayShown());
    EXPECT_FLOAT_EQ(model->GetRayLength(), static_cast<float>(row.length));
    EXPECT_EQ(hand->GetHoveredSprite(), row.hovered >= 0 ? &panels[row.hovered] : nullptr);
    EXPECT_EQ(hand->GetCursorSprite()->GetParent(), nullptr);  // the cursor goes along only when asked
  }
}

TEST_F(VRHand, TheHoveredPanelGetsMovesClicksAndTheCursorAndAHandledPressGoesNoFurther) {
  hand->SetRayEnabled(true);
  hand->SetCursorAttach(true);
  hand->SetRaySpace(static_cast<SSystem::SObject *>(
      static_cast<MovenaGL::MGLObject *>(BSLCast<S3DScene::Item>(composition->FindItemByPath(L"frame")))));
  NotingSprite near;
  near.handlesDown = true;
  AddPanel(near, 2);
  const float away[12] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0};  // the panel is behind

  // The ray from (0, 0, 0) along +z meets the panel at (10, 10) in its axes from (−10, −10).
  Track(kIdentityPose, 1u << 4);
  Frame();
  EXPECT_EQ(hand->GetHoveredSprite(), &near);
  EXPECT_EQ(hand->GetCursorSprite()->GetParent(), &near);
  EXPECT_DOUBLE_EQ(near.lastPoint[0], 10);
  EXPECT_DOUBLE_EQ(near.lastPoint[1], 10);
  EXPECT_DOUBLE_EQ(hand->GetCursorSprite()->GetParameter().vDst[0], 10);
  EXPECT_DOUBLE_EQ(hand->GetCursorSprite()->GetParameter().vDst[1], 10);
  const uint64_t pointer = 0x2000001;
  ASSERT_EQ(near.events.size(), 2u);
  EXPECT_EQ(near.events[0], "move " + std::to_string(pointer));
  EXPECT_EQ(near.events[1], "down " + std::to_string(pointer));
  EXPECT_TRUE(Drain().empty());  // handled

  // The secondary button on the same panel, not handled: the input gets the right button.
  near.handlesDown = false;
  Track(kIdentityPose, (1u << 4) | (1u << 5));
  Frame();
  EXPECT_EQ(near.events.back(), "down " + std::to_string(pointer | 0x10000));
  std::vector<MGLVirtualInput::InputEvent> events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].typeDevice, MGLVirtualInput::deviceMouse);
  EXPECT_EQ(events[0].codeKey, 2);

  // Turning away: the panel is left and loses the cursor; the release has no sprite to go to.
  Track(away, 1u << 4);
  Frame();
  EXPECT_EQ(hand->GetHoveredSprite(), nullptr);
  EXPECT_EQ(hand->GetCursorSprite()->GetParent(), nullptr);
  EXPECT_EQ(near.events.back(), "leave " + std::to_string(pointer));
  EXPECT_FLOAT_EQ(model->GetRayLength(), 5.0f);
}

TEST_F(VRHand, AHoveredSpriteThatGoesAwayIsForgotten) {
  hand->SetRayEnabled(true);
  hand->SetCursorAttach(true);
  hand->SetRaySpace(static_cast<SSystem::SObject *>(
      static_cast<MovenaGL::MGLObject *>(BSLCast<S3DScene::Item>(composition->FindItemByPath(L"frame")))));
  auto panel = std::make_unique<NotingSprite>();
  AddPanel(*panel, 2);
  Track(kIdentityPose, 0);
  Frame();
  ASSERT_EQ(hand->GetHoveredSprite(), panel.get());
  ASSERT_EQ(hand->GetCursorSprite()->GetParent(), panel.get());
  panel.reset();  // with the cursor on it
  EXPECT_EQ(hand->GetCursorSprite()->GetParent(), nullptr);
  EXPECT_EQ(hand->GetHoveredSprite(), nullptr);
  Track(kIdentityPose, 1u << 4);
  Frame();  // neither the hover nor the press reaches the freed sprite
  EXPECT_EQ(hand->GetHoveredSprite(), nullptr);
  ASSERT_EQ(Drain().size(), 1u);
}

// The panel the ray leaves lets go of the one it reaches in its leave handler, as a script's
// mouse listener may: the newly reached panel gets no cursor, move or press, and is not hovered.
TEST_F(VRHand, APanelLetGoByTheLeaveOfTheOneBeforeItIsNotReached) {
  class LeavingSprite : public NotingSprite {
   public:
    std::function<void()> onLeave;
    void OnMouseLeave(uint64_t flags) override {
      NotingSprite::OnMouseLeave(flags);
      if (onLeave) onLeave();
    }
  };
  hand->SetRayEnabled(true);
  hand->SetCursorAttach(true);
  hand->SetRaySpace(static_cast<SSystem::SObject *>(
      static_cast<MovenaGL::MGLObject *>(BSLCast<S3DScene::Item>(composition->FindItemByPath(L"frame")))));
  LeavingSprite front;
  auto behind = std::make_unique<NotingSprite>();
  AddPanel(front, 2);
  AddPanel(*behind, -2);
  const float away[12] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0};
  Track(kIdentityPose, 0);
  Frame();
  ASSERT_EQ(hand->GetHoveredSprite(), &front);
  front.onLeave = [&] { behind.reset(); };
  Track(away, 1u << 4);
  Frame();
  EXPECT_EQ(behind, nullptr);
  EXPECT_EQ(front.events.back(), "leave " + std::to_string(0x2000001));
  EXPECT_EQ(hand->GetHoveredSprite(), nullptr);
  EXPECT_EQ(hand->GetCursorSprite()->GetParent(), nullptr);
  EXPECT_EQ(Drain().size(), 1u);  // the press goes to the input
}

// A button panel (owned the way a script owns a sprite) whose status listener lets go of it as
// the ray reaches or leaves it: the button's own event goes on after that listener, and the
// button ends once the event is done with it.
TEST_F(VRHand, AButtonPanelLettingItselfGoInItsStatusChangeEndsAfterTheHandsCall) {
  class StatusListener : public MovenaGL::MGLSpriteButtonListener {
   public:
    std::function<void()> onStatus;
    int32_t OnChangedButtonStatus(MovenaGL::MGLSpriteButton *) override {
      if (onStatus) onStatus();
      return 0;
    }
  };
  const float away[12] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0};
  const struct {
    const char *name;
    // The pose of the frame whose status change lets go (the ray pointed away before).
    const float *pose;
  } rows[] = {{"the ray reaches it", kIdentityPose}, {"the ray leaves it", away}};
  hand->SetRayEnabled(true);
  hand->SetCursorAttach(true);
  hand->SetRaySpace(static_cast<SSystem::SObject *>(
      static_cast<MovenaGL::MGLObject *>(BSLCast<S3DScene::Item>(composition->FindItemByPath(L"frame")))));
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    hand->RemoveAllPanels();
    Track(away, 0);
    Frame();
    auto *button = new MovenaGL::MGLSpriteButton();
    button->SetButtonSize(30, 30);
    auto owner = std::make_unique<SSystem::SSyncReference>(new MovenaGL::MGLOwningBox(button));
    SSystem::SSmartReference<MovenaGL::MGLSprite> alive(button);  // clears when the button ends
    StatusListener listener;
    button->AttachButtonListener(&listener);
    const double origin[3] = {-10, -10, 2}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    ASSERT_TRUE(hand->AddPanel(button, origin, x, y));
    if (row.pose != kIdentityPose) {
      Track(kIdentityPose, 0);
      Frame();
      ASSERT_EQ(hand->GetHoveredSprite(), button);
    }
    bool fired = false;
    listener.onStatus = [&] {
      if (fired) return;
      fired = true;
      owner.reset();
      EXPECT_NE(alive.Get(), nullptr);
    };
    Track(row.pose, 0);
    Frame();
    EXPECT_TRUE(fired);
    EXPECT_EQ(alive.Get(), nullptr);
    EXPECT_EQ(hand->GetHoveredSprite(), nullptr);
    EXPECT_EQ(hand->GetCursorSprite()->GetParent(), nullptr);
  }
}

TEST_F(VRHand, TheRayIsOneTriangleFromThePointerAlongItsDirection) {
  struct Row {
    const char *name;
    float frame[12];
    float offset[3];
    float length;
    float end[3], left[3];  // the end point and the start point plus half the width
  } rows[] = {
      {"straight", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {0, 0, 0}, 2.0f, {0, 0, 2.0f}, {0.015f, 0, 0.05f}},
      // Turned a quarter about y: +z goes to +x, +x to −z; from an offset.
      {"turned", {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0}, {0, 1, 0}, 3.0f, {3.0f, 1, 0}, {0.05f, 1, -0.015f}},
      // Shorter than the start: the minimum segment remains.
      {"short", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {0, 0, 0}, 0.01f, {0, 0, 0.1f}, {0.015f, 0, 0.05f}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Track(kIdentityPose, 0);
    producer.pointer = {};
    producer.pointer.poseFlags = 3;
    std::copy(row.frame, row.frame + 12, producer.pointer.frame);
    std::copy(row.offset, row.offset + 3, producer.pointer.offset);
    Frame();
    ASSERT_TRUE(model->IsTracked());
    model->SetRayShown(true);
    model->SetRayLength(row.length);
    TriangleContext context;
    scene.currentPhase_ = model->GetRenderClass();
    model->Draw(&scene, &context, 0);
    ASSERT_EQ(context.lists.size(), 1u);
    const TriangleContext::List &list = context.lists[0];
    EXPECT_EQ(list.flags, 2u);
    EXPECT_EQ(list.type, 4);
    EXPECT_EQ(list.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_FALSE(list.withTexCoords || list.withColours);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(list.positions[i], row.end[i], 1e-6) << i;
      EXPECT_NEAR(list.positions[4 + i], row.left[i], 1e-6) << i;
    }
    EXPECT_EQ(list.positions[3], 0.0f);
    // The normal is d × s: with d = +z and s = +x, +y, turned with the frame (y stays).
    EXPECT_NEAR(list.normals[1], 1, 1e-6);
    const MovenaGL::SurfaceAttribute &surface = list.material->GetSurfaceAttribute();
    EXPECT_EQ(surface.flagsShading, 0x240000u);
    EXPECT_EQ(surface.colorBase.rgbMul, 0x8000A0A0u);
    EXPECT_EQ(surface.nTransparency, 127 * 65793);
  }
  // Hidden, or drawn in a pass the item takes no part in: no ray.
  model->SetRayShown(false);
  TriangleContext context;
  model->Draw(&scene, &context, 0);
  model->SetRayShown(true);
  scene.currentPhase_ = model->GetRenderClass() == 1 ? 2 : 1;
  model->Draw(&scene, &context, 0);
  EXPECT_TRUE(context.lists.empty());
}

// A render model that notes how it is drawn: the flags and the context's transformation.
class NotingShape : public MovenaGL::S3DVertexBuffer {
 public:
  struct Drawn {
    uint64_t flags;
    double matrix[9];
  };
  std::vector<Drawn> drawn;
  int32_t RenderBufferTo(MovenaGL::S3DRenderBufferInterface *target, uint64_t flags, int64_t, int64_t, uint64_t,
                         const float *, const MovenaGL::Color3D *) override {
    Drawn d{flags, {}};
    double position[3];
    target->GetMatrixTransformation(d.matrix, position, nullptr, nullptr);
    drawn.push_back(d);
    return 0;
  }
  bool IsModelIntoView(MovenaGL::S3DRenderContextInterface *, double, double) override { return true; }
};

TEST_F(VRHand, ATrackedRenderModelIsDrawnAtTheWorldScaleAndAHiddenOneNotAtAll) {
  NotingShape shape;
  producer.pointer.kind = MovenaGL::MGLVRViewProducer::pointerRenderModel;
  producer.pointer.flags = MovenaGL::MGLVRViewProducer::pointerShowModel;
  producer.pointer.renderModel = &shape;
  producer.worldScale = 2;
  Track(kIdentityPose, 0);
  Frame();
  ASSERT_EQ(model->GetRenderModel(), &shape);
  scene.currentPhase_ = model->GetRenderClass();
  render_test::RecordingContext context;
  model->Draw(&scene, &context, 0x100);
  ASSERT_EQ(shape.drawn.size(), 1u);
  EXPECT_EQ(shape.drawn[0].flags, S3DVRControllerModelSerializer::kRenderSettings | 0x100);
  const double scaled[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(shape.drawn[0].matrix[i], scaled[i], 1e-12) << i;

  producer.pointer.flags = 0;  // the runtime hides the model
  Frame();
  model->Draw(&scene, &context, 0);
  EXPECT_EQ(shape.drawn.size(), 1u);
}

TEST_F(VRHand, ButtonAndKeyAssignSettingsOutsideTheirBoundsAreRefused) {
  const uint32_t five[5] = {1, 2, 3, 4, 5};
  const uint32_t high[1] = {64};
  EXPECT_FALSE(hand->SetButtons(S3DVRHandController::sidePrimary, five, 5));
  EXPECT_FALSE(hand->SetButtons(S3DVRHandController::sideSecondary, high, 1));
  EXPECT_FALSE(hand->SetButtons(2, five, 1));
  EXPECT_TRUE(hand->SetButtons(S3DVRHandController::sidePrimary, five, 4));
  MGLVirtualInput::InputEvent event;
  EXPECT_FALSE(hand->SetKeyAssign(64, &event));
  EXPECT_TRUE(hand->SetKeyAssign(63, &event));
  const double zero[3] = {0, 0, 0}, nan[3] = {NAN, 0, 1};
  EXPECT_FALSE(hand->SetRayDirection(zero));
  EXPECT_FALSE(hand->SetRayDirection(nan));
  NotingSprite sprite;
  const double x[3] = {1, 0, 0};
  EXPECT_FALSE(hand->AddPanel(&sprite, zero, x, x));  // spans no plane
  EXPECT_FALSE(hand->AddPanel(&sprite, nan, x, zero));

  // A runtime that reports a pose that is not numbers moves nothing.
  float pose[12] = {NAN, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3};
  Track(pose, 0);
  Frame();
  ExpectNear3(model->GetVectorValue(S3DSceneComposer::CommonSerializer::indexPosition).v, {9, 9, 9});
}

}  // namespace
