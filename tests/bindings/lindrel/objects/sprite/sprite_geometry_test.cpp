// Geometry, hit tests, focus, scroll records, commands and the 3D camera; and the dynamic mode's
// whole-pixel matrix.
#include <gtest/gtest.h>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"

#include <string>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/form/mglx_basic_form.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/text/mglx_sprite_text.h"
#include "bindings/lindrel/objects/sprite/legacy_callback_sprite.h"
#include "sprite/sprite_method_fixture.h"

namespace {

using SpriteGeometryTest = spritetest::SpriteMethodFixture;

// Drives the script-visible Sprite methods through the fixture's Call and compares each answer
// with the native item tree behind the sprite. Items are made with plain new and handed to a
// parent by AddOwnedChild or to the sprite's tree, while script arguments stay with the fixture
// until the test ends. A structure read out of a result is only borrowed: the next Call releases
// the previous value, so a test has to finish with it or fetch it again first. The later tests go
// past the method table and check native matrices, rectangles and draw lists directly.
BVSStructure *GeometryStructure(const spritetest::SpriteMethodFixture::MethodResult &result) {
  return static_cast<BVSStructure *>(FollowReferences(result.value));
}

TEST_F(SpriteGeometryTest, ScreenPositionDefaultsToTheImageCentre) {
  auto sprite = NewSprite();
  ASSERT_EQ(Call(*sprite, L"CreateSprite", {Int(1), Int(640), Int(480)}).Integer(), 0);
  BVSStructure *vector = GeometryStructure(Call(*sprite, L"GetScreenPosition"));
  ASSERT_NE(vector, nullptr);
  // x and y are half the image size, 640 / 2 and 480 / 2; z comes back as 480.
  EXPECT_DOUBLE_EQ(vector->GetMemberReal(L"x", 0), 320.0);
  EXPECT_DOUBLE_EQ(vector->GetMemberReal(L"y", 0), 240.0);
  EXPECT_DOUBLE_EQ(vector->GetMemberReal(L"z", 0), 480.0);
  // Dividing by zero gives infinity here, and the call refuses it with a small result code instead
  // of a message, which Error() prints as "code 3".
  EXPECT_EQ(Call(*sprite, L"SetScreenPosition", {Real(1), Real(2), Real(1.0 / 0.0)}).Error(), "code 3");
  ASSERT_EQ(Call(*sprite, L"SetScreenPosition", {Real(100), Real(50), Real(700)}).Integer(), 0);
  // The vector has to be fetched again: the two SetScreenPosition calls have already released the
  // structure it pointed to.
  vector = GeometryStructure(Call(*sprite, L"GetScreenPosition"));
  EXPECT_DOUBLE_EQ(vector->GetMemberReal(L"x", 0), 100.0);
  EXPECT_DOUBLE_EQ(vector->GetMemberReal(L"z", 0), 700.0);
}

TEST_F(SpriteGeometryTest, MissingItemsGiveEmptyAnswersAndRecordNothing) {
  auto sprite = NewSprite();
  BVSStructure *rect = GeometryStructure(Call(*sprite, L"GetRectangle", {Text(L"missing")}));
  ASSERT_NE(rect, nullptr);
  // The fallback 9 matches none of the expected values, so a member absent from the structure
  // fails the check instead of passing by accident.
  EXPECT_EQ(rect->GetMemberInteger(L"left", 9), 0);
  EXPECT_EQ(rect->GetMemberInteger(L"top", 9), 0);
  // Edges are inclusive, so width is right - left + 1. With left 0 and right -1 that is 0, which
  // is how an empty rectangle is written.
  EXPECT_EQ(rect->GetMemberInteger(L"right", 9), -1);
  EXPECT_EQ(rect->GetMemberInteger(L"bottom", 9), -1);
  // A path that finds no item answers 1 and is not an error. XML that an existing item rejects
  // does come back as an error, as the SendCommand test further down shows.
  EXPECT_EQ(Call(*sprite, L"SendCommand", {Text(L"missing"), Text(L"<input key=\"0\"/>")}).Integer(), 1);
  EXPECT_EQ(Call(*sprite, L"SetFocus", {Text(L"missing")}).Integer(), 1);
  EXPECT_EQ(Call(*sprite, L"GetVertScrollPos", {Text(L"missing")}).Integer(), 0);
  EXPECT_EQ(Call(*sprite, L"IsHitSprite", {Int(0), Int(0), Text(L"missing")}).Integer(), 0);
  // Neither the setters nor the getters above may leave a property hash behind for a path that
  // names nothing.
  EXPECT_EQ(sprite->itemProperties.GetCount(), 0u);
}

// An item the point cannot be carried into (a scene item seen edge-on) is not hit, even
// where its own hit test would say yes.
class UnreachableSprite : public MovenaGL::MGLSprite {
 public:
  explicit UnreachableSprite(bool reachable) : reachable_(reachable) {}
  // When the item is unreachable the base conversion is skipped and the point stays as it was.
  bool GlobalToLocal(double point[2]) override { return reachable_ && MGLSprite::GlobalToLocal(point); }
  // Always yes, so a 0 from the script method can only come from the failed conversion.
  bool IsHitSprite(double, double) override { return true; }

 private:
  bool reachable_;
};

TEST_F(SpriteGeometryTest, HitTestsFailWhereThePointCannotBeConverted) {
  auto sprite = NewSprite();
  auto *outer = new UnreachableSprite(false);
  outer->SetId(SSystem::SString(L"edge"));
  auto *inner = new UnreachableSprite(true);
  inner->SetId(SSystem::SString(L"inner"));
  // Builds edge > inner, with flat added beside edge below. Each AddOwnedChild passes the item to
  // its parent, so the test deletes none of them.
  outer->AddOwnedChild(inner);
  auto *flat = new UnreachableSprite(true);
  flat->SetId(SSystem::SString(L"flat"));
  sprite->GetNative()->AddOwnedChild(outer);
  sprite->GetNative()->AddOwnedChild(flat);
  // The script's yes is -1 and its no is 0.
  EXPECT_EQ(Call(*sprite, L"IsHitSprite", {Int(5), Int(5), Text(L"flat")}).Integer(), -1);
  EXPECT_EQ(Call(*sprite, L"IsHitSprite", {Int(5), Int(5), Text(L"edge")}).Integer(), 0);
  // A backslash separates the ids of a path. The inner item accepts the point itself, but the
  // point has to pass through edge first, and edge refuses it.
  EXPECT_EQ(Call(*sprite, L"IsHitSprite", {Int(5), Int(5), Text(L"edge\\inner")}).Integer(), 0);
}

// A text item answers the rectangle its text is laid out in, placed by its position and zoom
// alone: its revolution centre does not move it. Other items answer their own rectangle.
TEST_F(SpriteGeometryTest, ATextItemsRectangleIsItsTextBoxWhereItsParametersPutIt) {
  auto sprite = NewSprite();
  auto *label = new MovenaGL::MGLSpriteText();
  MovenaGL::MGLSpriteText::TextStyle style = label->GetTextStyle();
  // Left, top, right, bottom with inclusive edges: a box 100 wide and 20 high that starts at (10,
  // 5) inside the item.
  style.context.rectWritable = {10, 5, 109, 24};
  label->SetTextStyle(style);
  label->SetId(SSystem::SString(L"label"));
  label->SetPosition(30, 40);
  // A centre away from the origin makes the two rectangle operations below give different answers.
  label->SetCenterPosition(50, 10);
  sprite->GetNative()->AddOwnedChild(label);
  BVSStructure *rect = GeometryStructure(Call(*sprite, L"GetRectangle", {Text(L"label")}));
  ASSERT_NE(rect, nullptr);
  // Position plus text box: 30 + 10 = 40, 40 + 5 = 45, 30 + 109 = 139 and 40 + 24 = 64. The centre
  // (50, 10) takes no part.
  EXPECT_EQ(rect->GetMemberInteger(L"left", 9), 40);
  EXPECT_EQ(rect->GetMemberInteger(L"top", 9), 45);
  EXPECT_EQ(rect->GetMemberInteger(L"right", 9), 139);
  EXPECT_EQ(rect->GetMemberInteger(L"bottom", 9), 64);
  // Through the sprite tree's own path operation the text box goes through the item's transform.
  MovenaGL::MGLSpriteRect box{0, 0, -1, -1};
  ASSERT_TRUE(sprite->GetNative()->GetSpriteTextRectangle(L"label", &box));
  // Here the centre is subtracted as well: 40 - 50 = -10, 45 - 10 = 35, 139 - 50 = 89 and 64 - 10
  // = 54.
  EXPECT_EQ(box.left, -10);
  EXPECT_EQ(box.top, 35);
  EXPECT_EQ(box.right, 89);
  EXPECT_EQ(box.bottom, 54);
}

TEST_F(SpriteGeometryTest, SendCommandRecordsAcceptedXmlAndFailsOnRejectedXml) {
  auto sprite = NewSprite();
  auto *item = new MovenaGL::MGLSprite();
  item->SetId(SSystem::SString(L"list"));
  sprite->GetNative()->AddOwnedChild(item);
  ASSERT_EQ(Call(*sprite, L"SendCommand", {Text(L"list"), Text(L"<input key=\"0\"/>")}).Integer(), 0);
  // Shows that the command reached the native item: key="0" switches its key input off by setting
  // this flag.
  EXPECT_NE(item->GetUIFlags() & MovenaGL::MGLSprite::uiNoKeyInput, 0u);
  // An accepted command is also kept in the hash of that item's path, under "command".
  BVSObject *recorded = FollowReferences(sprite->GetItemPropertyHash(L"list")->Find(L"command"));
  ASSERT_NE(recorded, nullptr);
  EXPECT_EQ(Call(*sprite, L"SendCommand", {Text(L"list"), Text(L"<unknown/>")}).Error(),
            "Sprite.SendCommand XML was rejected by the native control");
  // The log line carries the item id, the XML and the native error number, so its exact wording is
  // part of what is checked.
  EXPECT_TRUE(log.Has("KestrinVantle: Sprite.SendCommand rejected by native item id=list XML=<unknown/> error=1",
                      SDL_LOG_PRIORITY_ERROR))
      << log.All();
}

TEST_F(SpriteGeometryTest, ScrollSettersRecordTheirValuesPerItem) {
  auto sprite = NewSprite();
  auto *item = new MovenaGL::MGLSprite();
  item->SetId(SSystem::SString(L"list"));
  sprite->GetNative()->AddOwnedChild(item);
  // The scroll setters take the value first and the item path second, the reverse of SendCommand.
  ASSERT_EQ(Call(*sprite, L"SetVertScrollRange", {Int(100), Text(L"list")}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"SetHorzScrollPos", {Int(7), Text(L"list")}).Integer(), 0);
  BVSHash *properties = sprite->GetItemPropertyHash(L"list");
  // Each setter writes its own lower-case key, and both values end up in the one hash that belongs
  // to "list".
  for (const auto &row : {std::pair<const wchar_t *, int64_t>{L"vscrollrange", 100}, {L"hscrollpos", 7}}) {
    BVSObject *value = FollowReferences(properties->Find(row.first));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(static_cast<BVSInteger *>(value)->GetValue(), row.second);
  }
}

TEST_F(SpriteGeometryTest, FocusPathJoinsTheIdsOfTheFocusedChain) {
  auto sprite = NewSprite();
  auto *outer = new MovenaGL::MGLSprite();
  auto *inner = new MovenaGL::MGLSprite();
  inner->SetId(SSystem::SString(L"B"));
  // The outer item has no id yet, which is the case the first check needs.
  sprite->GetNative()->AddOwnedChild(outer);
  outer->AddOwnedChild(inner);
  // The focus flag is set by hand on both levels, because the path is built from a chain of
  // focused items and not from the innermost one alone.
  outer->ModifyUIFlags(MovenaGL::MGLSprite::uiKeyFocused, 0);
  inner->ModifyUIFlags(MovenaGL::MGLSprite::uiKeyFocused, 0);
  auto focusText = [&] {
    BVSObject *value = FollowReferences(Call(*sprite, L"GetFocus").value);
    // The text is copied into a wstring because the next Call releases the string object it came
    // from.
    return std::wstring(static_cast<BVSString *>(value)->GetText());
  };
  // The outer item adds neither a name nor a separator, so the answer is B and not a backslash
  // followed by B.
  EXPECT_EQ(focusText(), L"B") << "an empty id adds nothing";
  outer->SetId(SSystem::SString(L"A"));
  EXPECT_EQ(focusText(), L"A\\B");
}

TEST_F(SpriteGeometryTest, CameraRoundTripsAndStaysWhenDisabled) {
  auto sprite = NewSprite();
  BVSStructure *position = Keep(new BVSStructure(L"Vector"));
  position->SetMemberReal(L"x", 1);
  position->SetMemberReal(L"y", 2);
  position->SetMemberReal(L"z", 3);
  BVSStructure *target = Keep(new BVSStructure(L"Vector"));
  target->SetMemberReal(L"x", 4);
  target->SetMemberReal(L"y", 5);
  target->SetMemberReal(L"z", 6);
  // An Integer where the position structure belongs is refused by an error that names the
  // argument.
  EXPECT_EQ(Call(*sprite, L"Set3DViewCamera", {Int(1), target}).Error(), "Set3DViewCamera needs the camera position");
  ASSERT_EQ(Call(*sprite, L"Set3DViewCamera", {position, target, Real(15)}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"Enable3DViewCamera", {Int(0)}).Integer(), 0);
  BVSStructure *outPosition = Keep(new BVSStructure(L"Vector"));
  BVSStructure *outTarget = Keep(new BVSStructure(L"Vector"));
  // The roll is an output argument: the call writes into this object, so it has to be a Real, and
  // the Integer passed just below is refused.
  BVSReal *roll = Real(0);
  EXPECT_EQ(Call(*sprite, L"Get3DViewCamera", {outPosition, outTarget, Int(1)}).Error(),
            "Get3DViewCamera needs a Real for the roll angle");
  ASSERT_EQ(Call(*sprite, L"Get3DViewCamera", {outPosition, outTarget, roll}).Integer(), -1);
  // Disabling the camera does not lose what was set: the position, target and roll still read back
  // as stored.
  EXPECT_DOUBLE_EQ(outPosition->GetMemberReal(L"z", 0), 3.0);
  EXPECT_DOUBLE_EQ(outTarget->GetMemberReal(L"x", 0), 4.0);
  EXPECT_DOUBLE_EQ(roll->GetValue(), 15.0);
  // The local holds the native camera's target vector. It has z = 1 while the stored target has z
  // = 6, so the stored values are not applied while the camera is off.
  const double *camera = sprite->GetNative()->GetVirtualCamera()->vTarget;
  EXPECT_DOUBLE_EQ(camera[2], 1.0) << "disabled: the native camera looks straight ahead";
}

// The dynamic mode: translation-only sprites draw at whole pixels.
TEST_F(SpriteGeometryTest, DynamicModeDrawsAtWholePixelsUnlessAnImageNeedsTheBase) {
  auto sprite = NewSprite();
  MovenaGL::MGLSprite *native = sprite->GetNative();
  // The fractions and the negative y are chosen to tell rounding down from truncation: 10.7 gives
  // 10 either way, but -3.2 gives -4 when rounded down and -3 when truncated.
  native->SetPosition(10.7, -3.2);
  MovenaGL::MGLAffine affine{};
  EXPECT_FALSE(BVSSpriteObjects::ComputeLegacyDrawRect(native, &affine, nullptr, -1)) << "mode off";
  // The first call answers 0 because the mode was off, the second -1 because it was on by then.
  EXPECT_EQ(Call(*sprite, L"EnableDynamicMode", {Int(1)}).Integer(), 0);
  EXPECT_EQ(Call(*sprite, L"EnableDynamicMode", {Int(1)}).Integer(), -1) << "answers the previous mode";
  ASSERT_TRUE(BVSSpriteObjects::ComputeLegacyDrawRect(native, &affine, nullptr, -1));
  EXPECT_FLOAT_EQ(affine.a13, 10.0f);
  EXPECT_FLOAT_EQ(affine.a23, -4.0f);
  EXPECT_FLOAT_EQ(affine.a11, 1.0f);
  MovenaGL::MGLSpriteRect rect{};
  EXPECT_FALSE(native->GetRectangle(&rect)) << "no children, no rectangle";
  // The rectangle started as all zeros, so -1 shows that the call writes an empty rectangle even
  // when it returns false.
  EXPECT_EQ(rect.right, -1);
  ASSERT_EQ(Call(*sprite, L"CreateSprite", {Int(1), Int(4), Int(4)}).Integer(), 0);
  native->SetPosition(10.7, -3.2);
  EXPECT_TRUE(BVSSpriteObjects::ComputeLegacyDrawRect(native, &affine, nullptr, -1)) << "opaque image";
  // The whole-pixel matrix is given up only for a sprite that has an image of its own and is
  // partly transparent; the same image passed when opaque.
  native->SetTransparency(128);
  EXPECT_FALSE(BVSSpriteObjects::ComputeLegacyDrawRect(native, &affine, nullptr, -1)) << "image at 128: the base";
  auto child = NewSprite();
  ASSERT_EQ(Call(*child, L"CreateSprite", {Int(1), Int(6), Int(5)}).Integer(), 0);
  child->GetNative()->SetPosition(2, 3);
  // Release takes away the sprite's own image, so the rectangle below comes from the child alone.
  ASSERT_EQ(Call(*sprite, L"Release").Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"AddSprite", {Int(0), child.get()}).Integer(), 0);
  ASSERT_TRUE(native->GetRectangle(&rect));
  // The parent counts as (10, -4), so the child at (2, 3) starts at (12, -1). Its size of 6 by 5
  // with inclusive edges gives right 12 + 6 - 1 = 17 and bottom -1 + 5 - 1 = 3.
  EXPECT_EQ(rect.left, 12);
  EXPECT_EQ(rect.top, -1);
  EXPECT_EQ(rect.right, 17);
  EXPECT_EQ(rect.bottom, 3);
}

// The software path of a dynamic-mode sprite: its children land on whole pixels under the
// list's own matrix, and the list gets its matrix back with its transparency held to 256.
TEST_F(SpriteGeometryTest, DynamicModeListsItsChildrenAtWholePixels) {
  auto sprite = NewSprite();
  MovenaGL::MGLSprite *native = sprite->GetNative();
  auto child = NewSprite();
  ASSERT_EQ(Call(*child, L"CreateSprite", {Int(1), Int(6), Int(5)}).Integer(), 0);
  child->GetNative()->SetPosition(2, 3);
  ASSERT_EQ(Call(*sprite, L"AddSprite", {Int(0), child.get()}).Integer(), 0);
  native->SetPosition(10.7, -3.2);
  struct Row {
    bool dynamic;
    float x, y;
  } rows[] = {{false, 125.4f, 199.6f}, {true, 124.0f, 198.0f}};
  for (const Row &row : rows) {
    Call(*sprite, L"EnableDynamicMode", {Int(row.dynamic ? 1 : 0)});
    MovenaGL::MGLDrawImageParamList list;
    const MovenaGL::MGLAffine base{2, 0, 0, 2, 100, 200};  // a11 a21 a12 a22 a13 a23
    list.baseAffine = base;
    // Above 256 on purpose, so that the limit applied in dynamic mode shows.
    list.baseTransparency = 300;
    native->DrawToImageList(&list, nullptr, -1);
    ASSERT_EQ(list.GetCount(), 1u) << row.dynamic;
    const MovenaGL::MGLAffine *placed = list.GetEntries()[0].pAffine;
    ASSERT_NE(placed, nullptr);
    EXPECT_NEAR(placed->a13, row.x, 1e-3) << row.dynamic;
    EXPECT_NEAR(placed->a23, row.y, 1e-3) << row.dynamic;
    // The list's matrix has to come back unchanged in both modes, or whatever is listed next would
    // be placed relative to this sprite.
    EXPECT_FLOAT_EQ(list.baseAffine.a13, 100.0f) << row.dynamic;
    EXPECT_FLOAT_EQ(list.baseAffine.a11, 2.0f) << row.dynamic;
    if (row.dynamic) {
      EXPECT_EQ(list.baseTransparency, 256);
    }
  }
}

TEST_F(SpriteGeometryTest, AFormWithoutABufferReachesFar) {
  auto sprite = NewSprite();
  // The fixture's sprites have a formed sprite as their native object; the runtime class check
  // gives null if that stops being true.
  auto *formed = static_cast<MovenaGL::MGLSpriteFormed *>(
      sprite->GetNative()->DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::MGLSpriteFormed)));
  ASSERT_NE(formed, nullptr);
  auto *form = new MovenaGL::MGLBasicForm();
  form->x = 10;
  form->y = 20;
  form->width = 30;
  form->height = 40;
  // The form now belongs to the sprite, so the test does not delete it.
  formed->SetForm(form);
  MovenaGL::MGLSpriteRect rect{};
  ASSERT_TRUE(formed->GetRectangle(&rect));
  // The form's own box is widened by 4096 on each side. Right is inclusive, so it is 10 + 30 - 1 +
  // 4096, written here as 10 + 30 + 4095 = 4135.
  EXPECT_EQ(rect.left, 10 - 4096);
  EXPECT_EQ(rect.top, 20 - 4096);
  EXPECT_EQ(rect.right, 10 + 30 + 4095);
  EXPECT_EQ(rect.bottom, 20 + 40 + 4095);
  ASSERT_EQ(Call(*sprite, L"Release").Integer(), 0);
  EXPECT_EQ(formed->GetForm(), nullptr) << "Release deletes the form";
}

}  // namespace
