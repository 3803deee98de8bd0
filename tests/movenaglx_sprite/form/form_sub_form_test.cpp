// Sub-form items (scrolling, drawing through their transformation, events reaching inner items)
// and sprite items (a hosted sprite's events, commands and capture).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenagl/render/context/mgl_standard_render_context.h"
#include "common/movenagl/render/context/s3d_hybrid_render_context.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sprite_item.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sub_form.h"
#include "tests/movenaglx_sprite/form/form_test_support.h"
#include "tools/gl_rig/gl_rig.h"

namespace form_test {
namespace {

using MovenaGL::MGLDrawImageParamList;

// Most of these tests place a panel in an outer form and give it an inner form, then check how
// points, offsets and drawing pass between the three.
class SubFormTest : public FormTest {
 protected:
  // A buffered sub-form showing 100 x 100 of an inner form of 100 x 300.
  MGLBasicForm::SubForm *ScrollingPanel(MGLBasicForm *outer, bool vertical) {
    auto *panel = new MGLBasicForm::SubForm();
    auto *inner = new MGLBasicForm();
    // The inner form is longer than the view only along the scrolling axis, which leaves a range
    // of 300 - 100 = 200 there and 0 on the other axis.
    inner->width = vertical ? 100 : 300;
    inner->height = vertical ? 300 : 100;
    panel->SetInnerForm(inner);
    // The helper returns a value, and gtest's ASSERT macros work only in functions returning void,
    // so a failure is reported here without stopping the test.
    EXPECT_EQ(panel->CreateBufferImage(100, 100), 0);
    panel->buffered = true;
    panel->scrollable = true;
    panel->vertical = vertical;
    outer->AddItem(panel, L"panel");
    return panel;
  }
};

TEST_F(SubFormTest, DragAndWheelScrollWithinTheRange) {
  MGLBasicForm outer;
  MGLBasicForm::SubForm *panel = ScrollingPanel(&outer, true);
  auto *bar = new MGLBasicForm::TrackBar();
  outer.AddItem(bar, L"bar");
  // Attaching gives the bar the panel's range and lets the panel push its offset to the bar. The
  // way back, from bar to panel, needs the observer added further down.
  panel->AttachScrollBar(bar);
  EXPECT_EQ(bar->GetRange(), 200u);

  const float grab[2] = {50, 60}, up50[2] = {50, 10};
  EXPECT_TRUE(panel->OnButtonDown(grab, 0));
  EXPECT_EQ(outer.GetCaptureItem(), panel);
  // Dragging pulls the content along with the pointer: moving up from y 60 to y 10 raises the
  // offset by 50.
  panel->OnMouseMove(up50);
  EXPECT_FLOAT_EQ(panel->scrollOffset[1], 50);
  EXPECT_TRUE(panel->OnButtonUp(up50, 0));
  EXPECT_EQ(outer.GetCaptureItem(), nullptr);

  EXPECT_TRUE(panel->OnMouseWheel(up50, 10));  // asks for 370
  // The wheel step of 10 adds 320 to the offset of 50, and the result is held to the range of 200.
  // The bar then shows the held value, not the one asked for.
  EXPECT_FLOAT_EQ(panel->scrollOffset[1], 200);
  EXPECT_EQ(bar->GetRange(), 200u);
  EXPECT_EQ(bar->GetValue(), 200u);
  EXPECT_EQ(panel->scrollOffset[0], 0);

  // A value from the bar moves the view when the bar reports it to its observers.
  bar->AddObserver(static_cast<MGLBasicForm::ScrollListener *>(panel));
  bar->ChangeValue(30);
  EXPECT_FLOAT_EQ(panel->scrollOffset[1], 30);
}

TEST_F(SubFormTest, HorizontalPanelScrollsAlongXOnly) {
  MGLBasicForm outer;
  MGLBasicForm::SubForm *panel = ScrollingPanel(&outer, false);
  // The y of 60 must be ignored, since a horizontal panel moves along x alone; the later request
  // for 900 is held to 200.
  const float wanted[2] = {80, 60};
  panel->ScrollTo(wanted);
  EXPECT_FLOAT_EQ(panel->scrollOffset[0], 80);
  EXPECT_EQ(panel->scrollOffset[1], 0);
  const float past[2] = {900, 0};
  panel->ScrollTo(past);
  EXPECT_FLOAT_EQ(panel->scrollOffset[0], 200);
}

TEST_F(SubFormTest, UnbufferedPanelDrawsInnerItemsThroughItsTransformation) {
  MGLBasicForm outer;
  auto *panel = new MGLBasicForm::SubForm();
  auto *inner = new MGLBasicForm();
  // The picture and the panel are both half transparent, and the panel doubles the size, so the
  // single draw entry shows how the two levels combine.
  MGLBasicForm::Image *picture = PlacedImage(Solid(10, 10), 5, 0);
  picture->transparency = 128;
  inner->AddItem(picture, L"picture");
  panel->SetInnerForm(inner);
  panel->margins[0] = 3;
  panel->position[0] = 100;
  panel->position[1] = 50;
  panel->zoom[0] = panel->zoom[1] = 2;
  panel->transparency = 128;
  outer.AddItem(panel, L"panel");
  MGLDrawImageParamList list;
  outer.DrawItems(&list);
  ASSERT_EQ(list.GetCount(), 1u);
  const MovenaGL::MGLPaintParam &entry = list.GetEntries()[0];
  // Opacities multiply: 128 of 256 from the picture and 128 of 256 from the panel leave 64, which
  // is a transparency of 192.
  EXPECT_EQ(entry.nTransparency, 192);
  EXPECT_FLOAT_EQ(entry.pAffine->a11, 2);
  // The inner x of 5 is doubled and then moved by the panel's 100, giving 110. Had the margin of 3
  // counted, it would be 116.
  EXPECT_FLOAT_EQ(entry.pAffine->a13, 110);  // the margin is not applied without a buffer
  EXPECT_FLOAT_EQ(entry.pAffine->a23, 50);
  // The panel changes the list's base transparency while its inner items draw and has to restore
  // it, or items drawn after it would come out too faint.
  EXPECT_EQ(list.baseTransparency, 0);
}

TEST_F(SubFormTest, PointsOnInnerItemsReachThemDirectly) {
  MGLBasicForm outer;
  MGLBasicForm::SubForm *panel = ScrollingPanel(&outer, true);
  auto *ok = new MGLBasicForm::Button();
  ok->hitTestable = true;
  ok->SetImageSet(Set({{L"normal", Solid(20, 20)}}));
  ok->ApplyState(0);
  ok->position[1] = 60;
  panel->GetInnerForm()->AddItem(ok, L"ok");
  // With the view scrolled by 50, a point at y 15 on the panel lies at y 65 in the inner form,
  // which is 5 below the top of the button at y 60.
  const float scroll[2] = {0, 50};
  panel->ScrollTo(scroll);
  float local[2];
  const float onOk[2] = {5, 15};  // inner (5, 65)
  EXPECT_EQ(outer.FindItemAt(local, onOk), ok);
  EXPECT_FLOAT_EQ(local[1], 5);
  // This point lies at y 130 in the inner form, where there is no item, so the panel itself is the
  // hit and can start a drag.
  const float elsewhere[2] = {50, 80};
  EXPECT_EQ(outer.FindItemAt(local, elsewhere), panel);
  // Finding an item only looks: it must not start the drag that a button press would.
  EXPECT_FALSE(panel->dragging);
}

TEST_F(SubFormTest, InnerTrackBarGetsItsRelease) {
  MGLBasicForm outer;
  RecordingHost host;
  outer.SetHostSprite(&host);
  auto *panel = new MGLBasicForm::SubForm();
  auto *inner = new MGLBasicForm();
  auto *bar = new MGLBasicForm::TrackBar();
  bar->hitTestable = true;
  // The bar is 200 wide and its thumb 40, so the thumb can travel 160 pixels; the value checked
  // below depends on both.
  bar->width = 200;
  bar->height = 20;
  bar->SetImageSet(Set({{L"normal", Solid(40, 20)}}));
  bar->SelectIndex(0);
  inner->AddItem(bar, L"bar");
  panel->SetInnerForm(inner);
  panel->position[0] = 10;
  outer.AddItem(panel, L"panel");

  float local[2];
  const float onThumb[2] = {15, 5};
  MGLBasicForm::Item *hit = outer.FindItemAt(local, onThumb);
  ASSERT_EQ(hit, bar);
  hit->OnButtonDown(local, 0);
  // One press makes a chain of captures: the inner form holds the bar, the outer form holds the
  // panel, and the host is asked once for the real capture.
  EXPECT_EQ(inner->GetCaptureItem(), bar);
  EXPECT_EQ(outer.GetCaptureItem(), panel);
  EXPECT_EQ(host.captures, 1);

  // The host now sends everything to the sub-form, which hands moves and the release on.
  const float moved[2] = {95, 5};
  // While the panel holds the capture the outer form returns it for every point, although the bar
  // lies under this one; the point is therefore in the panel's coordinates and the panel has to
  // convert it for the bar.
  MGLBasicForm::Item *target = outer.FindItemAt(local, moved);
  ASSERT_EQ(target, panel);
  target->OnMouseMove(local);
  // The pointer moved from 15 to 95, so by 80 of the 160 pixels of travel, and half of the range
  // is 128.
  EXPECT_EQ(bar->value, 128);
  EXPECT_TRUE(target->OnButtonUp(local, 0));
  EXPECT_FALSE(bar->dragging);
  EXPECT_EQ(inner->GetCaptureItem(), nullptr);
  // The release has to undo the captures at both levels; one left behind would keep swallowing
  // pointer events.
  EXPECT_EQ(outer.GetCaptureItem(), nullptr);
  EXPECT_GE(host.releases, 1);
}

// The premultiplied BGRA word of one pixel.
uint32_t SubFormPixel(MovenaGL::MGLImageObject *image, int32_t x, int32_t y) {
  uint32_t value = 0;
  EXPECT_EQ(MovenaGL::MGLImage::GetPixel(image, &value, x, y), 0);
  return value;
}

TEST_F(SubFormTest, BufferedPanelRendersItsInnerFormOnceItChanged) {
  MGLBasicForm outer;
  auto *panel = new MGLBasicForm::SubForm();
  auto *inner = new MGLBasicForm();
  inner->width = inner->height = 16;
  auto *red = PlacedImage(Solid(4, 4, 0xFFFF0000), 0, 0);
  inner->AddItem(red, L"red");
  panel->SetInnerForm(inner);
  panel->margins[0] = 2;
  panel->margins[1] = 3;
  ASSERT_EQ(panel->CreateBufferImage(20, 20), 0);
  panel->buffered = true;
  MovenaGL::MGLImage *alpha = Solid(20, 20, 0xFFFFFFFF);
  // The mask hides just the pixel where the red square starts once the margins 2 and 3 are added,
  // so the buffer and the masked image must differ there.
  sprite_test::SetPixelAlpha(alpha, 2, 3, 0);
  panel->SetAlphaImage(alpha);
  ASSERT_EQ(panel->CreateMaskedImage(20, 20), 0);
  panel->masked = true;
  panel->SetRenderContext(new MovenaGL::S3DHybridRenderContext(MovenaGL::renderModeSoftware));
  outer.AddItem(panel, L"panel");
  // A new inner form counts as changed, which is what makes the first drawing fill the buffer.
  ASSERT_TRUE(inner->IsDirty());

  MGLDrawImageParamList list;
  outer.DrawItems(&list);
  ASSERT_EQ(list.GetCount(), 1u);
  // With a mask, the list is given the masked image in place of the buffer.
  EXPECT_EQ(list.GetImages()[0], panel->GetMaskedImage());
  EXPECT_FALSE(inner->IsDirty());
  EXPECT_EQ(SubFormPixel(panel->GetBufferImage(), 2, 3), 0xFFFF0000u);
  EXPECT_EQ(SubFormPixel(panel->GetBufferImage(), 1, 3), 0u);
  EXPECT_EQ(SubFormPixel(panel->GetMaskedImage(), 2, 3), 0u);  // hidden by the mask
  // The square covers x 2 to 5 and y 3 to 6, so this is its last pixel, and the mask leaves it
  // visible.
  EXPECT_EQ(SubFormPixel(panel->GetMaskedImage(), 5, 6), 0xFFFF0000u);

  // Unchanged, the buffer is not drawn again; a change draws it at the next frame.
  red->position[0] = 8;
  // The list gathers entries, so it is emptied before each new frame.
  list.Reset();
  outer.DrawItems(&list);
  EXPECT_EQ(SubFormPixel(panel->GetBufferImage(), 2, 3), 0xFFFF0000u);
  inner->SetDirtyChain();
  list.Reset();
  outer.DrawItems(&list);
  EXPECT_EQ(SubFormPixel(panel->GetBufferImage(), 2, 3), 0u);
  // Moved by 8 and set in by the left margin of 2, the square now begins at x 10, and its old
  // place was cleared.
  EXPECT_EQ(SubFormPixel(panel->GetBufferImage(), 10, 3), 0xFFFF0000u);
}

// A scrolled panel renders its inner form moved up by the offset; only a scrollable buffered
// panel takes a bar's value or starts a drag, and a drag only with button 0.
TEST_F(SubFormTest, ScrollingMovesTheBufferAndNeedsABufferedScrollablePanel) {
  MGLBasicForm outer;
  MGLBasicForm::SubForm *panel = ScrollingPanel(&outer, true);
  panel->GetInnerForm()->AddItem(PlacedImage(Solid(4, 4, 0xFFFF0000), 0, 60), L"red");
  panel->SetRenderContext(new MovenaGL::S3DHybridRenderContext(MovenaGL::renderModeSoftware));
  panel->OnScroll(50);
  EXPECT_FLOAT_EQ(panel->scrollOffset[1], 50);
  MGLDrawImageParamList list;
  outer.DrawItems(&list);
  // The square at y 60 in the inner form appears at 60 - 50 = 10 in the buffer. The row at 60 now
  // shows y 110, where nothing lies.
  EXPECT_EQ(SubFormPixel(panel->GetBufferImage(), 0, 10), 0xFFFF0000u);
  EXPECT_EQ(SubFormPixel(panel->GetBufferImage(), 0, 60), 0u);

  const float at[2] = {50, 50};
  EXPECT_FALSE(panel->OnButtonDown(at, 1));
  EXPECT_FALSE(panel->dragging);
  panel->scrollable = false;
  panel->OnScroll(20);
  // The bar's 20 is ignored once the panel is not scrollable, so the offset keeps its earlier 50.
  EXPECT_FLOAT_EQ(panel->scrollOffset[1], 50);
  panel->scrollable = true;
  float local[2];
  EXPECT_EQ(panel->HitTest(local, at), panel);
  // A transparency of 256 is fully invisible, and an invisible panel must let the pointer through.
  panel->transparency = 256;
  EXPECT_EQ(panel->HitTest(local, at), nullptr);
}

// Channels of two BGRA words within 2 of each other.
bool SubFormPixelNear(uint32_t actual, uint32_t expected) {
  for (int sh = 0; sh < 32; sh += 8) {
    // The channels are cast to int before subtracting; as unsigned values a small negative
    // difference would wrap to a huge one.
    if (std::abs(static_cast<int>((actual >> sh) & 0xFF) - static_cast<int>((expected >> sh) & 0xFF)) > 2) return false;
  }
  return true;
}

// A render context that notes the primitive lists it is given.
class ListNotingContext : public MovenaGL::S3DHybridRenderContext {
 public:
  using S3DHybridRenderContext::S3DHybridRenderContext;
  int32_t AddIndexedPrimitiveList(MovenaGL::S3DMaterial *material, uint32_t flags, int32_t type, uint64_t indexCount,
                                  uint64_t vertexCount, const float *positions, const float *normals,
                                  const float *texCoords, const uint32_t *colours, const uint32_t *indices) override {
    // Noted before the call is passed on, and the base class still draws, so one run checks both
    // what was submitted and the pixels it produced.
    lists.push_back({material->GetTexture(0), material->GetTexture(1),
                     material->GetFrontSurface().layers[1].typeFlags, indexCount, vertexCount});
    return S3DHybridRenderContext::AddIndexedPrimitiveList(material, flags, type, indexCount, vertexCount, positions,
                                                           normals, texCoords, colours, indices);
  }
  struct List {
    MovenaGL::MGLImageObject *layer0, *layer1;
    uint32_t layer1Type;
    uint64_t indices, vertices;
  };
  std::vector<List> lists;
};

// The masked pass draws the buffer as one quad through the render context, with the alpha image
// as the material's alpha layer: the software renderer and OpenGL both show the inner form's red
// square (at the margins 2, 3) only where the mask is opaque (from column 4 on).
TEST_F(SubFormTest, MaskedPanelShowsTheBufferOnlyWhereTheAlphaImageIsOpaque) {
  // Declared outside the loop so that one rig serves both rows and outlives the OpenGL render
  // context made from its producer.
  gltest::Rig rig;
  const struct {
    const char *name;
    bool gl;
  } rows[] = {{"software", false}, {"OpenGL", true}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    MGLBasicForm outer;
    auto *panel = new MGLBasicForm::SubForm();
    auto *inner = new MGLBasicForm();
    inner->width = inner->height = 16;
    inner->AddItem(PlacedImage(Solid(4, 4, 0xFFFF0000), 0, 0), L"red");
    panel->SetInnerForm(inner);
    panel->margins[0] = 2;
    panel->margins[1] = 3;
    ASSERT_EQ(panel->CreateBufferImage(20, 20), 0);
    ASSERT_EQ(panel->CreateMaskedImage(20, 20), 0);
    // Both images have to exist before the flags are set, since the flags only choose the path
    // that drawing takes.
    panel->buffered = panel->masked = true;
    MovenaGL::MGLImage *alpha = Solid(20, 20, 0xFFFFFFFF);
    // The mask is transparent in columns 0 to 3 over the full height, so it cuts the red square,
    // which covers columns 2 to 5, in half.
    for (int32_t y = 0; y < 20; ++y) {
      for (int32_t x = 0; x < 4; ++x) sprite_test::SetPixelAlpha(alpha, x, y, 0);
    }
    panel->SetAlphaImage(alpha);
    // Both branches create the same class through different inherited constructors, so the notes
    // are taken in the same way for software and OpenGL.
    auto *context = row.gl ? new ListNotingContext(new MovenaGL::MGLStandardRenderContext(rig.producer), true,
                                                   new MovenaGL::MGLPaintBuffer)
                           : new ListNotingContext(MovenaGL::renderModeSoftware);
    panel->SetRenderContext(context);
    outer.AddItem(panel, L"panel");
    MGLDrawImageParamList list;
    outer.DrawItems(&list);
    ASSERT_EQ(context->lists.size(), 1u);
    EXPECT_EQ(context->lists[0].layer0, panel->GetBufferImage());
    EXPECT_EQ(context->lists[0].layer1, alpha);
    EXPECT_EQ(context->lists[0].layer1Type, MovenaGL::textureAlpha);
    // One quad is two triangles: six indices over four shared vertices, and a single list for the
    // whole pass.
    EXPECT_EQ(context->lists[0].indices, 6u);
    EXPECT_EQ(context->lists[0].vertices, 4u);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetImages()[0], panel->GetMaskedImage());
    // Masking writes to a separate image, so the buffer still has its red pixel under the
    // transparent part of the mask.
    EXPECT_EQ(SubFormPixel(panel->GetBufferImage(), 2, 3), 0xFFFF0000u);
    // Columns 2 and 3 are red in the buffer but masked, 4 and 5 are red and visible, 6 is just
    // past the square, and (12, 12) is empty in any case.
    const struct {
      int32_t x, y;
      uint32_t expected;
    } pixels[] = {{2, 3, 0}, {3, 6, 0}, {4, 3, 0xFFFF0000u}, {5, 6, 0xFFFF0000u}, {6, 3, 0}, {12, 12, 0}};
    for (const auto &pixel : pixels) {
      const uint32_t actual = SubFormPixel(panel->GetMaskedImage(), pixel.x, pixel.y);
      EXPECT_TRUE(SubFormPixelNear(actual, pixel.expected))
          << pixel.x << ", " << pixel.y << ": " << std::hex << actual << " for " << pixel.expected;
    }
  }
}

// A sprite that logs the pointer events and can post a command.
class PointerLogSprite : public MovenaGL::MGLSprite {
 public:
  bool OnButtonDown(double, double, uint64_t flags) override {
    downs.push_back(flags);
    return true;
  }
  bool OnMouseWheel(double, double, int32_t delta, uint64_t flags) override {
    wheels.push_back(delta);
    // The flags are gathered with OR, so one unexpected bit in any of the wheel events remains
    // visible in the final check.
    wheelFlags |= flags;
    return true;
  }
  // The area is 10 x 10 from the sprite's own origin, with the right and lower borders outside it.
  bool IsHitSprite(double x, double y) override { return x >= 0 && y >= 0 && x < 10 && y < 10; }
  std::vector<uint64_t> downs;
  std::vector<int32_t> wheels;
  uint64_t wheelFlags = 0;
};

TEST_F(SubFormTest, SpriteItemForwardsButtonsAndRelaysCommandsToTheTopHost) {
  MGLBasicForm outer;
  RecordingHost host;
  outer.SetHostSprite(&host);
  auto *panel = new MGLBasicForm::SubForm();
  auto *inner = new MGLBasicForm();
  auto *item = new MGLBasicForm::Sprite();
  auto *sprite = new PointerLogSprite();
  item->SetSprite(sprite);
  item->position[0] = 20;
  inner->AddItem(item, L"text");
  panel->SetInnerForm(inner);
  outer.AddItem(panel, L"panel");

  const float point[2] = {1, 1};
  // The button number travels in the bits from 16 up, so 0, 1 and 2 arrive as 0, 0x10000 and
  // 0x20000.
  for (uint32_t button : {0u, 1u, 2u}) item->OnButtonDown(point, button);
  EXPECT_EQ(sprite->downs, (std::vector<uint64_t>{0, 0x10000, 0x20000}));
  // Wheel deltas reach the sprite in 256ths, to the nearest step.
  for (float delta : {1.5f, -0.5f, 0.002f}) EXPECT_TRUE(item->OnMouseWheel(point, delta));
  EXPECT_EQ(sprite->wheels, (std::vector<int32_t>{384, -128, 1}));
  EXPECT_EQ(sprite->wheelFlags, 0u);
  // These points are in the coordinates of the form holding the item. As the item sits at x 20, 25
  // is 5 inside the sprite and 5 is 15 to the left of it.
  const float onSprite[2] = {25, 5}, offSprite[2] = {5, 5};
  EXPECT_TRUE(item->IsHitAt(onSprite));
  EXPECT_FALSE(item->IsHitAt(offSprite));

  EXPECT_TRUE(sprite->PostCommand(L"link", 3, 4, 5, true));
  // The command climbs from the sprite through its item, the inner form and the panel to the host
  // of the outermost form, with its name and numbers unchanged.
  EXPECT_EQ(host.received, (std::vector<PostedCommand>{{L"link", 3, 4, 5, true}}));
  EXPECT_TRUE(host.posted.empty());

  // A capture taken by the hosted sprite must be known at every level, or later moves would not be
  // led back down to it.
  sprite->SetMouseCapture();
  EXPECT_EQ(inner->GetCaptureItem(), item);
  EXPECT_EQ(outer.GetCaptureItem(), panel);
  sprite->ReleaseMouseCapture();
  EXPECT_EQ(outer.GetCaptureItem(), nullptr);

  // An update the sprite posts marks the form chain and makes the item's tick report a change.
  inner->ClearDirty();
  outer.ClearDirty();
  EXPECT_FALSE(item->Update(0));
  sprite->PostUpdate(nullptr);
  EXPECT_TRUE(inner->IsDirty());
  EXPECT_TRUE(outer.IsDirty());
  // The posted update is remembered until the next tick, which reports it; the tick before it
  // returned false.
  EXPECT_TRUE(item->Update(0));

  // A replaced sprite is deleted; the new one is hosted.
  item->SetSprite(new PointerLogSprite());
  // The old pointer must not be dereferenced from here on; only its address is compared.
  EXPECT_NE(item->GetSprite(), sprite);
  EXPECT_EQ(item->GetSprite()->GetParent(), item->GetStubSprite());
}

}  // namespace
}  // namespace form_test
