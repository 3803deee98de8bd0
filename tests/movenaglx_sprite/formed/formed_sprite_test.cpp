// The formed sprite without a form: it draws, hit-tests and routes the mouse as the base
// sprite does; its save stream with and without an object-saving mapper, the shared skin
// manager of duplicates, skin image names onto children, and the per-frame draw list (through
// a content double) drawn after the children in runs of one source image; the form-framed
// sprite's overlay comes last.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/object/mgl_object.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "sprite/sprite_test_support.h"
#include "system/thread/s_thread.h"

namespace {

using MovenaGL::MGLSpriteFormed;

// Knows one object by name, the skin, and gives no name to anything else. Save and load find it
// through the thread's local storage, where UseMapper puts it.
class FormedMapperDouble : public MovenaGL::MGLObjectSavingMapper {
 public:
  MovenaGL::MGLSkinManager *skin = nullptr;
  const wchar_t *GetObjectName(MovenaGL::MGLObject *object) override {
    // The last character lies outside the 16-bit range, so the name shows how the save stream
    // splits it: in UTF-16 it becomes the two units D83D and DE00.
    return skin != nullptr && object == static_cast<MovenaGL::MGLObject *>(skin) ? L"skin\U0001F600" : nullptr;
  }
  SSystem::SObject *FindObjectByName(const wchar_t *name) override {
    // The loader hands the name over with each UTF-16 unit as its own wchar_t, so the comparison
    // spells out both surrogates. Where wchar_t has 32 bits this differs from the literal
    // GetObjectName returns: six elements against five.
    if (std::wstring(name) == L"skin\xD83D\xDE00") return static_cast<SSystem::SObject *>(static_cast<MovenaGL::MGLObject *>(skin));
    if (std::wstring(name) == L"other") return this;
    return nullptr;
  }
};

// Content double: two images share one atlas, a third stands alone.
class FormedContentDouble : public MGLSpriteFormed {
 public:
  // Borrowed pointers, appended in this order on each rebuild. The images have to outlive the
  // sprite, so the test declares them before it.
  std::vector<MovenaGL::MGLImageObject *> entries;
  void BuildFormDrawList(MovenaGL::MGLDrawImageParamList *list) override {
    // The paint parameters and the source rectangle are the same for all entries, which leaves the
    // image as the only thing that can split a run.
    for (MovenaGL::MGLImageObject *image : entries) list->AddImage(MovenaGL::MGLPaintParam{}, image, nullptr);
  }
};

class RunRecordingContext : public sprite_test::RecordingPaintContext {
 public:
  // One element per DrawImageList call, holding the number of images in it. Single draws do not
  // arrive here but in the base recorder's draws, so children and form content can be counted
  // apart.
  std::vector<uint32_t> runs;
  int32_t DrawImageList(uint32_t count, const MovenaGL::MGLPaintParam *, MovenaGL::MGLImageObject *const *,
                        const MovenaGL::MGLRect *) override {
    runs.push_back(count);
    return 0;
  }
};

class FormedSprite : public sprite_test::SpriteTest {
 protected:
  // A mapper is a local of the test body and already destroyed when this runs, so the slot must be
  // emptied before another test on this thread saves or loads an object.
  void TearDown() override { SSystem::SThread::SetLocalStorage(MovenaGL::MGLObjectSavingMapper::kStorageName, nullptr); }
  void UseMapper(FormedMapperDouble *mapper) {
    SSystem::SThread::SetLocalStorage(MovenaGL::MGLObjectSavingMapper::kStorageName,
                                      mapper != nullptr ? static_cast<SSystem::SObject *>(mapper) : nullptr);
  }
};

// Logs what reaches a listener and answers false, so the children still get the
// pointer.
class FormedListenerLog : public MovenaGL::MGLSpriteMouseListener {
 public:
  // Borrowed, and to be set before the listener is attached, since the callbacks use it without a
  // null check.
  std::vector<std::string> *log = nullptr;
  bool OnMouseMove(MovenaGL::MGLSprite *, uint64_t, double x, double y) override {
    log->push_back("listener.move " + std::to_string(x) + "," + std::to_string(y));
    return false;
  }
  bool OnMouseWheel(MovenaGL::MGLSprite *, int32_t delta, uint64_t, double, double) override {
    log->push_back("listener.wheel " + std::to_string(delta));
    return false;
  }
  bool OnLButtonDown(MovenaGL::MGLSprite *, uint64_t, double x, double y) override {
    log->push_back("listener.down " + std::to_string(x) + "," + std::to_string(y));
    return false;
  }
};

// Gives the root an image with one transparent pixel, a listener and a child
// with a clickable square, then logs what drawing, hit tests and mouse input do
// with it.
std::vector<std::string> ObserveRoot(MovenaGL::MGLSprite &root, MovenaGL::MGLImage *image,
                                     MovenaGL::MGLImage *childImage) {
  std::vector<std::string> log;
  FormedListenerLog listener;
  listener.log = &log;
  root.AttachImage(image, nullptr);
  root.SetPosition(4, 6);
  root.AttachMouseListener(&listener);
  // AddOwnedChild below hands the child to the root, so it is not deleted here. The pointer stays
  // usable for the counters read at the end because the root outlives this function.
  auto *child = new sprite_test::WatchedSprite();
  child->AttachImage(childImage, nullptr);
  // The clickable square is larger than the 3 by 3 image. With the child at (10, 2) it covers x 10
  // to 15 and y 2 to 7 of the root.
  child->SetClickableRect(0, 0, 5, 5);
  child->SetPosition(10, 2);
  root.AddOwnedChild(child);

  // Has to come before Draw: a formed sprite rebuilds its draw list here, and an entry wrongly
  // added without a form would then show up in the log.
  root.PrepareFrame();
  sprite_test::RecordingPaintContext context;
  root.Draw(&context, nullptr, 0);
  // An offset can sit in the context's matrix, the call's affine or the paint point. Adding all
  // three logs where the image lands, whichever of them carries it; the root at (4, 6) gives "draw
  // 4.000000,6.000000 root image".
  for (const sprite_test::DrawCall &call : context.draws)
    log.push_back("draw " + std::to_string(call.context.a13 + call.affine.a13 + call.param.ptPaintX) + "," +
                  std::to_string(call.context.a23 + call.affine.a23 + call.param.ptPaintY) +
                  (call.image == image        ? " root image"
                   : call.image == childImage ? " child image"
                                              : " other image"));
  // Zeroed first, so that the logged line stays comparable between two runs even if the
  // measurement fails and writes nothing.
  MovenaGL::MGLSpriteRect rect{};
  const bool measured = root.GetRectangle(&rect);
  log.push_back("rectangle " + std::to_string(measured) + " " + std::to_string(rect.left) + "," +
                std::to_string(rect.top) + "," + std::to_string(rect.right) + "," + std::to_string(rect.bottom));
  // The points are in the root's own coordinates, so its position plays no part. (1, 1) is the
  // transparent pixel, (7, 1) an opaque one near the right edge of the 8 by 4 image, (11, 3) lies
  // in the child's square, (16, 3) just past it and (-1, 0) left of everything.
  for (const std::array<double, 2> &point :
       std::vector<std::array<double, 2>>{{1, 1}, {7, 1}, {11, 3}, {16, 3}, {-1, 0}})
    log.push_back("hit " + std::to_string(point[0]) + " " + std::to_string(root.IsHitSprite(point[0], point[1])));
  // (12, 3) is (2, 1) inside the child. Moving there first makes the child the hovered one before
  // the button and the wheel are tried; the later move to (30, 30) is off both sprites and shows
  // whether the child is told that the pointer left.
  log.push_back("move " + std::to_string(root.OnMouseMove(12, 3, 0)));
  log.push_back(std::string("hover ") + (root.GetHoverChild(0) == child ? "child" : "other"));
  log.push_back("down " + std::to_string(root.OnButtonDown(12, 3, 0)));
  log.push_back("wheel " + std::to_string(root.OnMouseWheel(12, 3, 120, 0)));
  log.push_back("move " + std::to_string(root.OnMouseMove(30, 30, 0)));
  log.push_back("child " + std::to_string(child->moves) + " moves " + std::to_string(child->leaves) + " leaves " +
                std::to_string(child->buttonDowns) + " downs at " + std::to_string(child->lastX));
  // The listener is a local while the root lives on in the caller, so it must be detached before
  // returning.
  root.DetachMouseListener(&listener);
  return log;
}

TEST_F(FormedSprite, WithoutAFormItDrawsHitsAndRoutesTheMouseAsTheBaseSprite) {
  std::unique_ptr<MovenaGL::MGLImage> image(sprite_test::MakeSolidImage(8, 4, 0xFFFFFFFF));
  ASSERT_NE(image, nullptr);
  // One hole in an otherwise opaque image separates a hit test on pixels from one on the bounding
  // box: (1, 1) must miss although it is inside the image.
  sprite_test::SetPixelAlpha(image.get(), 1, 1, 0);
  std::unique_ptr<MovenaGL::MGLImage> childImage(sprite_test::MakeSolidImage(3, 3, 0xFF0000FF));
  MovenaGL::MGLSprite base;
  // The plain sprite supplies the expected log, so a change in base behaviour changes both sides
  // and only a difference between the two classes fails. Each call creates its own child.
  const std::vector<std::string> expected = ObserveRoot(base, image.get(), childImage.get());
  MGLSpriteFormed formed;
  EXPECT_EQ(ObserveRoot(formed, image.get(), childImage.get()), expected);
  EXPECT_EQ(formed.GetDrawList().GetCount(), 0u);
  // The log itself shows something was drawn, hit and routed: not two empty
  // runs.
  EXPECT_NE(std::find(expected.begin(), expected.end(), "draw 4.000000,6.000000 root image"), expected.end());
  EXPECT_NE(std::find(expected.begin(), expected.end(), "hit 7.000000 1"), expected.end());
  EXPECT_NE(std::find(expected.begin(), expected.end(), "hit 1.000000 0"), expected.end());
  EXPECT_NE(std::find(expected.begin(), expected.end(), "hover child"), expected.end());
}

TEST_F(FormedSprite, SaveStreamNamesTheSkinThroughTheMapper) {
  MovenaGL::MGLSkinManager skin;
  MGLSpriteFormed formed;
  formed.SetSkinManager(&skin);
  sprite_test::MemoryStream plain;
  ASSERT_EQ(MovenaGL::MGLObject::WriteObject(&formed, &plain.file), 0);
  const std::vector<uint8_t> unnamed = plain.Written();
  // The skin reference is the last thing in the stream: a 32-bit little-endian count of UTF-16
  // units, then the units. An object nobody can name is written as count 0 and nothing after it.
  EXPECT_EQ(std::vector<uint8_t>(unnamed.end() - 4, unnamed.end()), std::vector<uint8_t>(4, 0))
      << "without a mapper the tail is a zero length";

  FormedMapperDouble mapper;
  mapper.skin = &skin;
  UseMapper(&mapper);
  sprite_test::MemoryStream named;
  ASSERT_EQ(MovenaGL::MGLObject::WriteObject(&formed, &named.file), 0);
  const std::vector<uint8_t> bytes = named.Written();
  // The count is 6, four letters and two surrogates, which makes 4 + 6 * 2 = 16 bytes. Low bytes
  // come first, so D83D is stored as 3D D8.
  const uint8_t tail[] = {6, 0, 0, 0, 's', 0, 'k', 0, 'i', 0, 'n', 0, 0x3D, 0xD8, 0x00, 0xDE};
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 16, bytes.end()), std::vector<uint8_t>(tail, tail + 16));

  SSystem::SByteBuffer in;
  sprite_test::LoadStream(&in, bytes);
  std::unique_ptr<MovenaGL::MGLObject> loaded(MovenaGL::MGLObject::ReadObject(&in));
  auto *back = BSLCast<MGLSpriteFormed>(loaded.get());
  ASSERT_NE(back, nullptr);
  // The very same manager comes back, since the stream holds only its name and the mapper turns
  // that into the object.
  EXPECT_EQ(back->GetSkinManager(), &skin);

  // The stream still carries the name, but nothing can resolve it now. The sprite must load all
  // the same, without a skin.
  UseMapper(nullptr);
  sprite_test::LoadStream(&in, bytes);
  std::unique_ptr<MovenaGL::MGLObject> unmapped(MovenaGL::MGLObject::ReadObject(&in));
  ASSERT_NE(unmapped, nullptr);
  EXPECT_EQ(BSLCast<MGLSpriteFormed>(unmapped.get())->GetSkinManager(), nullptr);

  // A name longer than the stream, or of an object that is no skin, changes nothing.
  std::vector<uint8_t> lying = unnamed;
  // The last byte is the high byte of the little-endian count, so the stream now claims 0x7F000000
  // units with none following.
  lying[lying.size() - 1] = 0x7F;
  UseMapper(&mapper);
  sprite_test::LoadStream(&in, lying);
  std::unique_ptr<MovenaGL::MGLObject> refused(MovenaGL::MGLObject::ReadObject(&in));
  // Both refusing the stream and loading a sprite without a skin are accepted; a skin taken from
  // the bad name is not.
  if (refused != nullptr) { EXPECT_EQ(BSLCast<MGLSpriteFormed>(refused.get())->GetSkinManager(), nullptr); }

  // Two bytes short, so the final UTF-16 unit does not fit and the write must report failure. This
  // needs the mapper to be installed still: without the name the stream would be 12 bytes shorter
  // and would fit.
  sprite_test::MemoryStream small(static_cast<uint32_t>(bytes.size() - 2));
  EXPECT_NE(MovenaGL::MGLObject::WriteObject(&formed, &small.file), 0);
}

TEST_F(FormedSprite, DuplicateSharesTheSkinButNotThePassThrough) {
  MovenaGL::MGLSkinManager skin;
  MGLSpriteFormed formed;
  formed.SetSkinManager(&skin);
  formed.idPassThrough = true;
  std::unique_ptr<MovenaGL::MGLObject> copy(formed.Duplicate());
  auto *dup = BSLCast<MGLSpriteFormed>(copy.get());
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(dup->GetSkinManager(), &skin);
  EXPECT_FALSE(dup->idPassThrough);
}

TEST_F(FormedSprite, SkinImageNamesGoOntoTheChild) {
  MovenaGL::MGLSkinManager skin;
  skin.SetResource(L"face", sprite_test::MakeSolidImage(12, 8, 0xFF00FF00));
  MGLSpriteFormed formed;
  auto *child = new MovenaGL::MGLSprite();
  child->SetId(SSystem::SString(L"icon"));
  formed.AddOwnedChild(child);
  // The numbers are left, top, width and height: the child's image ends up 5 wide, not 5 - 2 = 3.
  formed.SetSpriteImage(L"icon", L"face:RECT(2,2,5,4)");
  EXPECT_EQ(child->GetImage(), nullptr) << "without a skin nothing happens";
  formed.SetSkinManager(&skin);
  formed.SetSpriteImage(L"icon", L"face:RECT(2,2,5,4)");
  ASSERT_NE(child->GetImage(), nullptr);
  EXPECT_EQ(child->GetImageSize().width, 5);
  // No child has this id, so the call has to pass without effect. The next one does find the
  // child, but not the image.
  formed.SetSpriteImage(L"missing", L"face");
  formed.SetSpriteImage(L"icon", L"nothing");
  EXPECT_EQ(child->GetImage(), nullptr) << "an unknown name leaves the child without image";
}

TEST_F(FormedSprite, DrawListIsRebuiltEveryFrameAndDrawnInRunsAfterTheChildren) {
  std::unique_ptr<MovenaGL::MGLImage> atlas(sprite_test::MakeSolidImage(32, 32, 0xFFFFFFFF));
  const MovenaGL::MGLRect leftHalf{0, 0, 16, 16}, rightHalf{16, 0, 16, 16};
  // Both references draw from the atlas, each a 16 by 16 piece starting at x 0 and x 16. The atlas
  // is declared before them and so destroyed after them.
  std::unique_ptr<MovenaGL::MGLImageObject> left(atlas->NewReference(&leftHalf, -1, 0));
  std::unique_ptr<MovenaGL::MGLImageObject> right(atlas->NewReference(&rightHalf, -1, 0));
  std::unique_ptr<MovenaGL::MGLImage> alone(sprite_test::MakeSolidImage(4, 4, 0xFF000000));
  FormedContentDouble formed;
  // Left and right share a source and form a run of 2, alone is a run of 1, and the second left
  // starts a new run. Joining it to the first run would draw it beneath alone, so only neighbours
  // are merged.
  formed.entries = {left.get(), right.get(), alone.get(), left.get()};
  auto *child = new MovenaGL::MGLSprite();
  child->AttachImage(alone.get(), nullptr);
  formed.AddOwnedChild(child);

  formed.PrepareFrame();
  // A second frame without a draw in between: a list that was only appended to would hold 8
  // entries.
  formed.PrepareFrame();
  EXPECT_EQ(formed.GetDrawList().GetCount(), 4u) << "emptied, then filled again";
  RunRecordingContext context;
  formed.Render(&context, 0);
  EXPECT_EQ(context.draws.size(), 1u) << "the child first";
  EXPECT_EQ(context.runs, (std::vector<uint32_t>{2, 1, 1}));

  MovenaGL::MGLDrawImageParamList collected;
  formed.RenderToImageList(&collected, 0);
  EXPECT_EQ(collected.GetCount(), 1u + 4u);

  formed.SetTransparency(256);
  formed.PrepareFrame();
  EXPECT_EQ(formed.GetDrawList().GetCount(), 0u) << "a fully transparent sprite draws no content";
  // Transparency runs from 0, opaque, to 256. It is set back so that hiding the sprite is the only
  // reason left for the empty list.
  formed.SetTransparency(0);
  formed.SetVisible(false);
  formed.PrepareFrame();
  EXPECT_EQ(formed.GetDrawList().GetCount(), 0u);
}

TEST_F(FormedSprite, FormFramedOverlayIsTheLastEntry) {
  MovenaGL::MGLSpriteFormFramed framed;
  framed.PrepareFrame();
  EXPECT_EQ(framed.GetDrawList().GetCount(), 0u);
  framed.SetOverlayImage(sprite_test::MakeSolidImage(3, 3, 0xFF0000FF), 7, 9);
  // Hiding a plain formed sprite empties its list, as the test above shows; the overlay has to
  // survive it.
  framed.SetVisible(false);
  framed.PrepareFrame();
  ASSERT_EQ(framed.GetDrawList().GetCount(), 1u) << "shown whether or not the sprite is";
  EXPECT_EQ(framed.GetDrawList().GetEntries()[0].ptPaintX, 7);
  EXPECT_EQ(framed.GetDrawList().GetEntries()[0].ptPaintY, 9);
}

}  // namespace
