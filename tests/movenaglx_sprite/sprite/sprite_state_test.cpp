// Saved state: the sprite body byte by byte, reading it back, malformed bodies, the
// animator and buffer bodies, and the lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "common/movenaglx/sprite/action/mglx_sprite_action.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/image/mglx_sprite_animator.h"
#include "sprite/sprite_test_support.h"
#include "system/file/s_smart_buffer.h"
#include "tests/system/fake_clock.h"

namespace {

using MovenaGL::MGLObject;
using MovenaGL::MGLSprite;

class SpriteState : public sprite_test::SpriteTest {};

// Little-endian bytes written by hand, as the format describes them.
class StateBytes {
 public:
  std::vector<uint8_t> bytes;
  StateBytes &U32(uint32_t v) { return Raw(&v, 4); }
  StateBytes &I32(int32_t v) { return Raw(&v, 4); }
  StateBytes &U64(uint64_t v) { return Raw(&v, 8); }
  StateBytes &F64(double v) { return Raw(&v, 8); }
  StateBytes &Text(const char16_t *text) {
    uint32_t n = 0;
    while (text[n] != 0) ++n;
    U32(n);
    return Raw(text, 2 * n);
  }
  StateBytes &Append(const std::vector<uint8_t> &more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  StateBytes &Raw(const void *data, size_t size) {
    const auto *p = static_cast<const uint8_t *>(data);
    bytes.insert(bytes.end(), p, p + size);
    return *this;
  }
};

// The body of a default sprite with an id, a priority and children bodies given as whole
// records.
std::vector<uint8_t> StateDefaultSpriteBody(const char16_t *id, int32_t priority,
                                       const std::vector<std::vector<uint8_t>> &children) {
  StateBytes b;
  auto parameterHead = [&b]() {
    b.U32(0x10).U32(0).F64(0).F64(0).F64(0).F64(0).F64(0).F64(0).F64(90.0).I32(0).U32(0).U32(0).U32(0);
  };
  parameterHead();
  b.U32(0).U32(0);                  // no points
  b.U64(0).I32(0).I32(0).I32(0).I32(0).U32(1).I32(priority);
  b.Text(id);
  b.U32(0).U32(0).U32(0);           // filters, timers, actions
  b.I32(-1).U32(0);                 // no drawer: -1 and the null record
  parameterHead();
  b.U32(0).U32(0);
  b.U32(0);                         // imager: the null record
  b.U32(0).U32(0);                  // no buffer, no camera
  b.U32(static_cast<uint32_t>(children.size()));
  for (const auto &child : children) b.Append(child);
  return b.bytes;
}

std::vector<uint8_t> StateSpriteRecord(const std::vector<uint8_t> &body) {
  StateBytes b;
  b.Text(u"MovenaGL::MGLSprite").U32(static_cast<uint32_t>(body.size())).Append(body);
  return b.bytes;
}

std::vector<uint8_t> StateWriteRecord(MGLObject *object) {
  sprite_test::MemoryStream out;
  EXPECT_EQ(MGLObject::WriteObject(object, &out.file), 0);
  return out.Written();
}

MGLObject *StateReadRecord(const std::vector<uint8_t> &bytes) {
  SSystem::SByteBuffer in;
  sprite_test::LoadStream(&in, bytes);
  return MGLObject::ReadObject(&in);
}

std::vector<uint8_t> StateSaveBody(MGLObject *object) {
  sprite_test::MemoryStream out;
  EXPECT_EQ(object->SaveObject(&out.file), 0);
  return out.Written();
}

TEST_F(SpriteState, SmallTreeMatchesGoldenBytesAndRoundTrips) {
  MGLSprite root;
  root.SetId(SSystem::SString(L"r"));
  auto *child = new MGLSprite();
  child->SetId(SSystem::SString(L"c"));
  child->ChangePriority(2);
  root.AddOwnedChild(child);
  const std::vector<uint8_t> golden =
      StateSpriteRecord(StateDefaultSpriteBody(u"r", 0, {StateSpriteRecord(StateDefaultSpriteBody(u"c", 2, {}))}));
  const std::vector<uint8_t> written = StateWriteRecord(&root);
  EXPECT_EQ(written, golden);
  std::unique_ptr<MGLObject> again(StateReadRecord(written));
  ASSERT_NE(again, nullptr);
  auto *sprite = BSLCast<MGLSprite>(again.get());
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->FinishLoading(), 0);
  ASSERT_EQ(sprite->GetChildCount(), 1u);
  EXPECT_EQ(sprite->GetChildAt(0)->GetParent(), sprite);
  EXPECT_EQ(StateWriteRecord(sprite), golden);
}

TEST_F(SpriteState, ZoomIsNotSavedTheRestIs) {
  MGLSprite sprite;
  sprite.SetPosition3D(1.5, -2.5, 3);
  sprite.SetCenterPosition(4, 5);
  sprite.SetZoom(2, 3);
  sprite.SetRotation(33);
  sprite.SetTransparency(66);
  sprite.ModifyUIFlags(MGLSprite::uiFocusable, 0);
  sprite.SetVisible(false);
  const float points[4] = {1, 2, 3, 4};
  MGLSprite::Parameter p = sprite.GetParameter();
  p.pVertices = const_cast<float *>(points);
  p.countVertex = 2;
  sprite.SetParameter(p);
  std::unique_ptr<MGLObject> again(StateReadRecord(StateWriteRecord(&sprite)));
  auto *loaded = BSLCast<MGLSprite>(again.get());
  ASSERT_NE(loaded, nullptr);
  const MGLSprite::Parameter &q = loaded->GetParameter();
  EXPECT_DOUBLE_EQ(q.vZoom[0], 1);
  EXPECT_DOUBLE_EQ(q.vZoom[1], 1);
  EXPECT_DOUBLE_EQ(q.vDst[1], -2.5);
  EXPECT_DOUBLE_EQ(q.vCenter[1], 5);
  EXPECT_DOUBLE_EQ(q.zAngle, 33);
  EXPECT_EQ(q.nTransparency, 66);
  ASSERT_EQ(q.countVertex, 2u);
  EXPECT_FLOAT_EQ(q.pVertices[3], 4);
  EXPECT_EQ(loaded->GetUIFlags(), MGLSprite::uiFocusable);
  EXPECT_EQ(loaded->GetBufferUpdateState(), 2);
  EXPECT_FALSE(loaded->IsVisible()) << "a hidden sprite comes back shown";
  // And a shown one loaded over a hidden one is shown again.
  sprite.SetVisible(true);
  const std::vector<uint8_t> shown = StateSaveBody(&sprite);
  SSystem::SByteBuffer in;
  sprite_test::LoadStream(&in, shown);
  ASSERT_EQ(loaded->LoadObject(&in), 0);
  EXPECT_TRUE(loaded->IsVisible());
}

// Refuses one write, at a given position, and takes every other: a stream that lost a
// single record on the way.
class StateOneWriteLost : public SSystem::SByteBuffer {
 public:
  explicit StateOneWriteLost(uint64_t at) : at_(at) { SetLength(1u << 16); }
  uint64_t Write(const void *buffer, uint64_t count) override {
    if (GetPosition() == at_ && !lost_) {
      lost_ = true;
      return 0;
    }
    return SSystem::SByteBuffer::Write(buffer, count);
  }

 private:
  uint64_t at_;
  bool lost_ = false;
};

// The id's length comes first: a length that did not reach the stream fails the save and
// no units follow it; a length beyond the bytes present is refused before any unit is read.
TEST_F(SpriteState, IdLengthIsCheckedOnBothSides) {
  constexpr size_t kIdAt = 120;  // parameters, UI flags, rectangle, visible and priority
  MGLSprite sprite;
  sprite.SetId(SSystem::SString(L"abc"));
  const std::vector<uint8_t> whole = StateSaveBody(&sprite);
  ASSERT_GT(whole.size(), kIdAt + 10);
  uint32_t m = 0;
  std::memcpy(&m, &whole[kIdAt], 4);
  ASSERT_EQ(m, 3u) << "the id length is not where the body puts it";
  StateOneWriteLost lost(kIdAt);
  EXPECT_NE(sprite.SaveObject(&lost), 0);
  EXPECT_EQ(lost.GetPosition(), kIdAt) << "the save went on past a lost id length";

  std::vector<uint8_t> cut(whole.begin(), whole.begin() + kIdAt);
  StateBytes tail;
  tail.U32(1000).U32(0x00610061).U32(0x00610061);  // 1000 units announced, 4 present
  cut.insert(cut.end(), tail.bytes.begin(), tail.bytes.end());
  MGLSprite target;
  target.SetId(SSystem::SString(L"kept"));
  SSystem::SByteBuffer in;
  sprite_test::LoadStream(&in, cut);
  EXPECT_EQ(target.LoadObject(&in), 1);
  EXPECT_EQ(in.GetPosition(), kIdAt + 4) << "units were read for a length the stream cannot hold";
  EXPECT_EQ(target.GetId().Compare(L"kept"), 0);
}

// Offset of the drawer index in a body with filters and no id, points, timers or actions.
size_t DrawerIndexOffset(const std::vector<uint8_t> &body, uint32_t filters) {
  size_t at = 124;  // parameters, points, UI flags, rectangle, visible, priority, id
  at += 4;
  for (uint32_t i = 0; i < filters; ++i) {
    uint32_t n = 0, length = 0;
    std::memcpy(&n, &body[at], 4);
    if (n == 0) {
      at += 4;
      continue;
    }
    at += 4 + 2 * size_t{n};
    std::memcpy(&length, &body[at], 4);
    at += 4 + length;
  }
  return at + 8;  // timer and action counts
}

TEST_F(SpriteState, DrawerIsWrittenAsItsFilterIndex) {
  MGLSprite sprite;
  sprite.AddFilterObject(new MovenaGL::MGLSpriteFilter());
  auto *drawer = new MovenaGL::MGLSpriteFilter();
  sprite.AddFilterObject(drawer);
  sprite.SetDrawer(drawer);
  std::vector<uint8_t> body = StateSaveBody(&sprite);
  const size_t at = DrawerIndexOffset(body, 2);
  int32_t index = 0;
  std::memcpy(&index, &body[at], 4);
  EXPECT_EQ(index, 1);
  // No drawer record: the base parameters follow at once.
  uint32_t flags = 0;
  std::memcpy(&flags, &body[at + 4], 4);
  EXPECT_EQ(flags, 0x10u);

  std::unique_ptr<MGLObject> again(StateReadRecord(StateWriteRecord(&sprite)));
  auto *loaded = BSLCast<MGLSprite>(again.get());
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetFilterCount(), 2u);
  EXPECT_EQ(static_cast<MovenaGL::MGLSpriteDrawer *>(loaded->GetFilterAt(1)), loaded->GetDrawer());
  EXPECT_FALSE(loaded->IsOwnedChildAt(0));

  MGLSprite plain;
  body = StateSaveBody(&plain);
  const size_t plainAt = DrawerIndexOffset(body, 0);
  std::memcpy(&index, &body[plainAt], 4);
  uint32_t record = 1;
  std::memcpy(&record, &body[plainAt + 4], 4);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(record, 0u);
}

TEST_F(SpriteState, StreamCutAfterTheImagerLeavesTheParameters) {
  MGLSprite source;
  source.SetId(SSystem::SString(L"new"));
  source.SetPosition(50, 60);
  std::vector<uint8_t> body = StateSaveBody(&source);
  body.resize(body.size() - 12);  // buffer flag, camera flag, child count
  MGLSprite target;
  target.SetPosition(1, 2);
  target.SetId(SSystem::SString(L"old"));
  SSystem::SByteBuffer in;
  sprite_test::LoadStream(&in, body);
  EXPECT_EQ(target.LoadObject(&in), 1);
  EXPECT_DOUBLE_EQ(target.GetParameter().vDst[0], 1);
  EXPECT_EQ(target.GetId().Compare(L"new"), 0);
}

TEST_F(SpriteState, MalformedBodiesAreRefused) {
  {
    StateBytes b;
    b.U32(0x10).U32(0);
    for (int i = 0; i < 7; ++i) b.F64(0);
    b.I32(0).U32(0).U32(0).U32(0);
    b.U32(0x10000000).U32(0);
    while (b.bytes.size() < 100) b.bytes.push_back(0);
    MGLSprite sprite;
    SSystem::SByteBuffer in;
    sprite_test::LoadStream(&in, b.bytes);
    EXPECT_EQ(sprite.LoadObject(&in), 1);
    EXPECT_EQ(sprite.GetParameter().countVertex, 0u);
    EXPECT_EQ(sprite.GetVertexCapacity(), 0u);  // refused before the storage grew
  }
  {
    StateBytes b;
    for (int i = 0; i < 7; ++i) b.U32(0);
    b.U32(0x80000000u);
    MovenaGL::MGLSpriteAction action;
    SSystem::SByteBuffer in;
    sprite_test::LoadStream(&in, b.bytes);
    EXPECT_EQ(action.LoadObject(&in), 1);
    EXPECT_EQ(action.GetCurve(MovenaGL::MGLSpriteAction::groupPosition).GetCount(), 0u);
  }
  {
    // Children nested one deeper than records may nest.
    auto *top = new MGLSprite();
    MGLSprite *at = top;
    for (int depth = 1; depth < 257; ++depth) {
      auto *next = new MGLSprite();
      at->AddOwnedChild(next);
      at = next;
    }
    const std::vector<uint8_t> bytes = StateWriteRecord(top);
    delete top;
    EXPECT_EQ(StateReadRecord(bytes), nullptr);
  }
}

TEST_F(SpriteState, ActionBodiesRoundTripWithoutTheSecondFilterCurve) {
  MGLSprite sprite;
  MovenaGL::MGLSpriteAction action;
  action.type = 2;
  action.delayFlag = true;
  action.delay = 7;
  action.duration = 300;
  action.SetMoveTo(&sprite, 10, 20, 1, 1);
  action.SetFilter2To(&sprite, 99);
  std::unique_ptr<MGLObject> again(StateReadRecord(StateWriteRecord(&action)));
  auto *loaded = BSLCast<MovenaGL::MGLSpriteAction>(again.get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->type, 2u);
  EXPECT_TRUE(loaded->delayFlag);
  EXPECT_EQ(loaded->setMask, action.setMask);
  EXPECT_EQ(loaded->GetCurve(MovenaGL::MGLSpriteAction::groupPosition).points,
            action.GetCurve(MovenaGL::MGLSpriteAction::groupPosition).points);
  EXPECT_EQ(loaded->GetCurve(MovenaGL::MGLSpriteAction::groupFilter2).GetCount(), 0u);
  MGLSprite::Parameter record;
  record.paramFilter2 = 5;
  loaded->ApplyProgress(&record, 0.5);
  EXPECT_EQ(record.paramFilter2, 0u);
  // Read back into the action that still has its second filter curve: the body has none.
  SSystem::SSmartBuffer body;
  ASSERT_EQ(action.SaveObject(&body), 0);
  body.Seek(0, SSystem::SeekBegin);
  ASSERT_EQ(action.LoadObject(&body), 0);
  EXPECT_EQ(action.GetCurve(MovenaGL::MGLSpriteAction::groupFilter2).GetCount(), 0u);
}

TEST_F(SpriteState, AnimatorStepsAndLoops) {
  std::unique_ptr<MovenaGL::MGLImage> image(new MovenaGL::MGLImage());
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 2;
  info.height = 2;
  ASSERT_EQ(image->CreateBuffer(&info, 0, 4, 400), 0);
  struct Row {
    const char *name;
    int64_t loops;
    uint64_t start, end, position;
    uint32_t tick;
    uint64_t expectPosition;
    int64_t expectLoops;
    uint64_t expectAccumulated;
  };
  const Row rows[] = {
      {"two frames of 250 ms", -1, 0, 0, 0, 250, 2, -1, 50},
      {"a tick shorter than a frame", -1, 0, 0, 1, 40, 1, -1, 40},
      {"loop back", -1, 1, 0, 2, 300, 2, -1, 0},
      {"last loop stops", 1, 1, 0, 2, 300, 3, 0, 0},
      {"a loop end of its own", -1, 0, 2, 1, 100, 0, -1, 0},
      {"a loop start past the loop end", -1, 3, 2, 1, 200, 4, -1, 0},
  };
  for (const Row &row : rows) {
    MovenaGL::MGLSpriteAnimator animator;
    animator.AttachImage(image.get(), nullptr);
    ASSERT_NE(animator.GetImage(), nullptr) << row.name;
    animator.totalTime = 400;
    animator.loopsRemaining = row.loops;
    animator.loopStart = row.start;
    animator.loopEnd = row.end;
    animator.position = row.position;
    animator.Animate(nullptr, row.tick);
    EXPECT_EQ(animator.position, row.expectPosition) << row.name;
    EXPECT_EQ(animator.loopsRemaining, row.expectLoops) << row.name;
    EXPECT_EQ(animator.accumulatedTime, row.expectAccumulated) << row.name;
  }
  // Passing the loop end by 7 with a range of 3 counts three passes off.
  MovenaGL::MGLSpriteAnimator animator;
  animator.AttachImage(image.get(), nullptr);
  animator.totalTime = 1000;
  animator.loopsRemaining = 5;
  animator.loopStart = 1;
  animator.position = 0;
  animator.Animate(nullptr, 2750);  // 11 frames: position 11, E = 4
  EXPECT_EQ(animator.loopsRemaining, 2);
  animator.AttachImage(nullptr, nullptr);
  EXPECT_EQ(animator.loopsRemaining, 0);
  EXPECT_EQ(animator.GetImage(), nullptr);
}

TEST_F(SpriteState, AnimatorBodyWithoutAFileStillReadsItsFields) {
  MovenaGL::MGLSpriteAnimator animator;
  animator.loopsRemaining = 3;
  animator.position = 2;
  std::unique_ptr<MGLObject> again(StateReadRecord(StateWriteRecord(&animator)));
  auto *loaded = BSLCast<MovenaGL::MGLSpriteAnimator>(again.get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetImage(), nullptr);
  EXPECT_EQ(loaded->loopsRemaining, 3);
  EXPECT_EQ(loaded->position, 2u);
}

TEST_F(SpriteState, BufferFlagsAndBody) {
  struct Row {
    uint64_t flags;
    bool intermediate;
    uint64_t stored;
    uint64_t imageFlags;
  };
  for (const Row &row : {Row{0x400, true, 0x408, 0x8}, Row{0x100, false, 0x108, 0x108}, Row{0, false, 0x8, 0x8}}) {
    MGLSprite::Buffer buffer(1);
    ASSERT_EQ(buffer.Create(8, 8, MovenaGL::formatARGB, 32, row.flags, false, false), 0) << row.flags;
    EXPECT_EQ(buffer.intermediate, row.intermediate) << row.flags;
    EXPECT_EQ(buffer.imageFlags, row.stored) << row.flags;
    // The image itself is created without the multisample and render-buffer flags.
    EXPECT_EQ(buffer.image.GetBufferFlags() & 0x700, row.imageFlags & 0x700) << row.flags;
    // The intermediate target keeps them, at the image's size and format.
    MovenaGL::MGLImageBufferInfo target{};
    const bool made = buffer.intermediateImage.GetImageObject() != nullptr &&
                      buffer.intermediateImage.GetImageInfo(&target) == 0;
    EXPECT_EQ(made, row.intermediate) << row.flags;
    if (made) {
      EXPECT_EQ(buffer.intermediateImage.GetBufferFlags() & 0x700, row.stored & 0x700) << row.flags;
      EXPECT_EQ(target.width, 8u);
      EXPECT_EQ(target.format, MovenaGL::formatARGB);
      EXPECT_EQ(buffer.intermediateDepthImage.GetImageInfo(&target), 0);
      EXPECT_EQ(target.format, MovenaGL::formatDepth);
      EXPECT_EQ(target.depth, 32u);
    }
  }
  MGLSprite::Buffer buffer(1);
  ASSERT_EQ(buffer.Create(8, 6, MovenaGL::formatARGB, 32, 0, true, true), 0);
  EXPECT_TRUE(buffer.stereo);
  EXPECT_TRUE(buffer.depth);
  std::vector<uint8_t> body = StateSaveBody(&buffer);
  ASSERT_EQ(body.size(), 36u);
  uint32_t word = 0;
  std::memcpy(&word, &body[0], 4);
  EXPECT_EQ(word, 0x17u);
  std::unique_ptr<MGLObject> copy(buffer.Duplicate());
  auto *duplicate = BSLCast<MGLSprite::Buffer>(copy.get());
  ASSERT_NE(duplicate, nullptr);
  MovenaGL::MGLImageBufferInfo info{};
  ASSERT_EQ(duplicate->image.GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 8u);
  EXPECT_EQ(info.height, 6u);

  // A body without 0x10 carries 4-byte image flags.
  StateBytes narrow;
  narrow.U32(0x4).U32(1).U32(0xFF112233).U32(0x100).U32(MovenaGL::formatARGB).U32(32).U32(4).U32(5);
  MGLSprite::Buffer loaded(1);
  SSystem::SByteBuffer in;
  sprite_test::LoadStream(&in, narrow.bytes);
  EXPECT_EQ(loaded.LoadObject(&in), 0);
  EXPECT_EQ(loaded.imageFlags, 0x108u);
  EXPECT_EQ(loaded.fillColor, 0xFF112233u);
  EXPECT_TRUE(loaded.fill);
  ASSERT_EQ(loaded.image.GetImageInfo(&info), 0);
  EXPECT_EQ(info.height, 5u);
  // Another buffer option read gives the buffer a context made for it.
  StateBytes other;
  other.U32(0x10).U32(2).U32(0).U64(0).U32(MovenaGL::formatARGB).U32(32).U32(4).U32(5);
  MGLSprite::Buffer switched(1);
  const MovenaGL::S3DRenderContextInterface *before = switched.Context()->GetInnerContext();
  sprite_test::LoadStream(&in, other.bytes);
  EXPECT_EQ(switched.LoadObject(&in), 0);
  EXPECT_EQ(switched.option, 2u);
  EXPECT_NE(switched.Context()->GetInnerContext(), before);
  EXPECT_FALSE(switched.fill);
  // A short body or a size no saved buffer has is refused.
  narrow.bytes.resize(20);
  sprite_test::LoadStream(&in, narrow.bytes);
  EXPECT_EQ(loaded.LoadObject(&in), 1);
}

// What a view rendered into the intermediate target ends in that view's own image.
TEST_F(SpriteState, AnIntermediateResultEndsInTheImageOfItsView) {
  MGLSprite::Buffer buffer(1);
  ASSERT_EQ(buffer.Create(4, 4, MovenaGL::formatARGB, 32, 0x400, false, true), 0);
  ASSERT_TRUE(buffer.stereo);
  std::unique_ptr<MovenaGL::MGLImage> red(sprite_test::MakeSolidImage(4, 4, 0xFFFF0000));
  std::unique_ptr<MovenaGL::MGLImage> blue(sprite_test::MakeSolidImage(4, 4, 0xFF0000FF));
  ASSERT_EQ(MovenaGL::MGLImage::CopyImage(&buffer.intermediateImage, red.get(), 0, 0, nullptr), 0);
  ASSERT_EQ(MovenaGL::MGLImage::CopyImage(&buffer.intermediateSecondImage, blue.get(), 0, 0, nullptr), 0);
  const std::vector<uint8_t> redRGBA = sprite_test::ReadImageRGBA(red.get(), 4, 4);
  const std::vector<uint8_t> blueRGBA = sprite_test::ReadImageRGBA(blue.get(), 4, 4);
  EXPECT_EQ(buffer.FinishRender(0), &buffer.image);
  EXPECT_EQ(sprite_test::ReadImageRGBA(&buffer.image, 4, 4), redRGBA);
  EXPECT_EQ(buffer.FinishRender(1), &buffer.secondImage);
  EXPECT_EQ(sprite_test::ReadImageRGBA(&buffer.secondImage, 4, 4), blueRGBA);
  EXPECT_EQ(sprite_test::ReadImageRGBA(&buffer.image, 4, 4), redRGBA) << "view 0 keeps its result";
}

// A saved buffer asks for its image: one of more than 64 MiB is refused and makes nothing,
// however small each side; one within the limit is made.
TEST_F(SpriteState, LoadedBufferIsHeldToTheLoadLimit) {
  ASSERT_EQ(MovenaGL::mglxGetSpriteBufferLoadLimit(), uint64_t{64} << 20);
  const struct {
    uint32_t width, height, bits;
    int32_t result;
  } rows[] = {{4097, 4096, 32, 1}, {8192, 8193, 8, 1}, {16, 16, 32, 0}};
  for (const auto &row : rows) {
    StateBytes body;
    body.U32(0x10).U32(1).U32(0).U64(0).U32(MovenaGL::formatARGB).U32(row.bits).U32(row.width).U32(row.height);
    MGLSprite::Buffer buffer(1);
    SSystem::SByteBuffer in;
    sprite_test::LoadStream(&in, body.bytes);
    EXPECT_EQ(buffer.LoadObject(&in), row.result) << row.width << "x" << row.height;
    MovenaGL::MGLImageBufferInfo info{};
    const bool made = buffer.image.GetImageObject() != nullptr && buffer.image.GetImageInfo(&info) == 0;
    EXPECT_EQ(made && info.width == row.width, row.result == 0) << row.width << "x" << row.height;
  }
}

TEST_F(SpriteState, LockAtTimesOutAgainstAnotherHolder) {
  MGLSprite sprite;
  std::atomic<int> stage{0};
  std::thread holder([&]() {
    SSystem::SystemLock->Lock(-1);
    stage.store(1);
    while (stage.load() != 2) std::this_thread::yield();
    SSystem::SystemLock->Unlock();
  });
  while (stage.load() != 1) std::this_thread::yield();
  {
    ruxal_test::FakeClock clock(1000000);  // every reading advances 1 ms
    const uint64_t start = ruxal_test::FakeClock::NowMs();
    EXPECT_NE(sprite.LockAt(MGLSprite::kLockSource, __LINE__, 100), 0);
    EXPECT_GE(ruxal_test::FakeClock::NowMs() - start, 100u);
  }
  stage.store(2);
  holder.join();
  EXPECT_EQ(sprite.LockAt(MGLSprite::kLockSource, __LINE__, 100), 0);
  EXPECT_EQ(sprite.Lock(-1), 0);
  EXPECT_EQ(sprite.GetLockCount(), 2);
  const int32_t released = sprite.ReleaseAllLocks();
  EXPECT_EQ(released, 2);
  EXPECT_EQ(sprite.GetLockCount(), 0);
  sprite.RestoreLocks(released);
  EXPECT_EQ(sprite.GetLockCount(), 2);
  sprite.Unlock();
  sprite.Unlock();
}

}  // namespace

namespace {

// Small trees with every companion: each round-trips byte for byte. With
// RUXAL_WRITE_SPRITE_SEEDS set to a folder they are also written there (the seeds of the
// saved-sprite fuzz target).
TEST_F(SpriteState, CompanionTreesRoundTripByteForByte) {
  std::vector<std::pair<const char *, std::unique_ptr<MGLObject>>> trees;
  {
    auto sprite = std::make_unique<MGLSprite>();
    sprite->SetId(SSystem::SString(L"root"));
    auto *child = new MGLSprite();
    child->SetPosition3D(3, 4, 5);
    sprite->AddOwnedChild(child);
    child->AddOwnedChild(new MovenaGL::MGLSpriteFormed());
    trees.emplace_back("gen_tree", std::move(sprite));
  }
  {
    auto sprite = std::make_unique<MGLSprite>();
    sprite->AddFilterObject(new MovenaGL::MGLSpriteFilter());
    auto *drawer = new MovenaGL::MGLSpriteFilter();
    sprite->AddFilterObject(drawer);
    sprite->SetDrawer(drawer);
    sprite->AddTimerObject(new MovenaGL::MGLSpriteTimer());
    auto *camera = new MovenaGL::MGLSpriteCameraAction();
    camera->duration = 10;
    camera->cameraCurve.points = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    sprite->AddTimerObject(camera);
    const double origin[3] = {0, 0, 0}, target[3] = {0, 0, 512};
    sprite->SetVirtualCamera(origin, target);
    auto *action = new MovenaGL::MGLSpriteAction();
    action->duration = 100;
    action->SetMoveTo(sprite.get(), 5, 6, 0, 0);
    sprite->AddAction(action);
    trees.emplace_back("gen_companions", std::move(sprite));
  }
  {
    auto sprite = std::make_unique<MGLSprite>();
    EXPECT_EQ(sprite->CreateBuffer(8, 8, MovenaGL::formatARGB, 32, 0, true, true, 1), 0);
    sprite->SetImager(new MovenaGL::MGLSpriteAnimator());
    trees.emplace_back("gen_buffered", std::move(sprite));
  }
  const char *folder = std::getenv("RUXAL_WRITE_SPRITE_SEEDS");
  for (auto &[name, tree] : trees) {
    const std::vector<uint8_t> first = StateWriteRecord(tree.get());
    std::unique_ptr<MGLObject> again(StateReadRecord(first));
    ASSERT_NE(again, nullptr) << name;
    again->FinishLoading();
    EXPECT_EQ(StateWriteRecord(again.get()), first) << name;
    if (folder != nullptr && folder[0] != 0) {
      FILE *seed = std::fopen((std::string(folder) + "/" + name).c_str(), "wb");
      ASSERT_NE(seed, nullptr);
      std::fwrite(first.data(), 1, first.size(), seed);
      std::fclose(seed);
    }
  }
}

}  // namespace

namespace {

// A buffer record of 98 bytes asking for a 4096 x 4096 picture of one byte a pixel with its
// stereo, depth and intermediate images: the load limit holds all of them, not the first
// alone, so the record is refused before anything is made.
TEST_F(SpriteState, ASavedBufferCountsEveryImageItAsksFor) {
  StateBytes body;
  body.U32(MGLSprite::Buffer::streamWideFlags | MGLSprite::Buffer::streamStereo | MGLSprite::Buffer::streamDepth)
      .U32(1).U32(0).U64(0x400).U32(MovenaGL::formatGray).U32(8).U32(4096).U32(4096);
  StateBytes record;
  record.Text(u"MovenaGL::MGLSprite::Buffer").U32(static_cast<uint32_t>(body.bytes.size())).Append(body.bytes);
  ASSERT_EQ(record.bytes.size(), 98u);
  MovenaGL::mglResetImageMemoryPeak();
  const int64_t base = MovenaGL::mglGetImageMemoryStatistics().bytes;
  std::unique_ptr<MGLObject> loaded(StateReadRecord(record.bytes));
  EXPECT_EQ(loaded, nullptr);
  EXPECT_LE(MovenaGL::mglGetImageMemoryStatistics().peak - base, int64_t{64} << 20);
  // Within the limit with all its images, the same record loads with all of them.
  StateBytes small;
  small.U32(MGLSprite::Buffer::streamWideFlags | MGLSprite::Buffer::streamStereo | MGLSprite::Buffer::streamDepth)
      .U32(1).U32(0).U64(0x400).U32(MovenaGL::formatGray).U32(8).U32(64).U32(64);
  MGLSprite::Buffer buffer(1);
  SSystem::SByteBuffer in;
  sprite_test::LoadStream(&in, small.bytes);
  ASSERT_EQ(buffer.LoadObject(&in), 0);
  EXPECT_TRUE(buffer.stereo);
  EXPECT_TRUE(buffer.depth);
  EXPECT_TRUE(buffer.intermediate);
  // A buffer kept on the device only has no pixels by its own choice: it is still made.
  MGLSprite::Buffer device(1);
  EXPECT_EQ(device.Create(8, 8, MovenaGL::formatARGB, 32, MovenaGL::bufferOnDeviceOnly, false, false), 0);
}

// A saved tree of eight children, each with a buffer that alone fits every limit: together
// they pass the image memory budget, so the tree does not load, and it never holds more
// than the budget while it tries.
TEST_F(SpriteState, BufferedChildrenTogetherStayWithinTheImageMemoryBudget) {
  MGLSprite root;
  for (int i = 0; i < 8; ++i) {
    auto *child = new MGLSprite();
    ASSERT_EQ(child->CreateBuffer(1024, 1024, MovenaGL::formatARGB, 32, 0, false, false, 1), 0);
    root.AddOwnedChild(child);
  }
  const std::vector<uint8_t> saved = StateWriteRecord(&root);
  root.RemoveAllChildren();
  MovenaGL::mglResetImageMemoryPeak();
  const int64_t base = MovenaGL::mglGetImageMemoryStatistics().bytes;
  const uint64_t budget = static_cast<uint64_t>(base) + (12u << 20);
  MovenaGL::mglSetImageMemoryBudget(budget);
  std::unique_ptr<MGLObject> loaded(StateReadRecord(saved));
  const MovenaGL::MGLImageMemoryStatistics after = MovenaGL::mglGetImageMemoryStatistics();
  MovenaGL::mglSetImageMemoryBudget(MovenaGL::kDefaultImageMemoryBudget);
  EXPECT_EQ(loaded, nullptr);
  EXPECT_LE(after.peak, static_cast<int64_t>(budget));
  EXPECT_EQ(after.bytes, base) << "what was made is let go";
  std::unique_ptr<MGLObject> again(StateReadRecord(saved));
  ASSERT_NE(again, nullptr) << "the default budget holds them";
  EXPECT_EQ(BSLCast<MGLSprite>(again.get())->GetChildCount(), 8u);
}

}  // namespace

namespace {

// A sprite whose buffer has no picture (made at size 0, or its Create failed) saves a zero
// size for it; that record loads back.
TEST_F(SpriteState, ASpriteWithAnEmptyBufferLoadsBack) {
  for (const uint32_t side : {0u, 1u << 20}) {
    MGLSprite sprite;
    sprite.CreateBuffer(side, side, MovenaGL::formatARGB, 32, 0, false, false, 1);
    ASSERT_NE(sprite.GetBuffer(), nullptr) << side;
    const std::vector<uint8_t> first = StateWriteRecord(&sprite);
    std::unique_ptr<MGLObject> again(StateReadRecord(first));
    ASSERT_NE(again, nullptr) << side;
    EXPECT_NE(BSLCast<MGLSprite>(again.get())->GetBuffer(), nullptr) << side;
    EXPECT_EQ(StateWriteRecord(again.get()), first) << side;
  }
}

}  // namespace
