// A sprite without an image measures itself by its children: adding children keeps that union
// as it goes (each child measured once, not all of them again for each new one), the dirty areas
// it posts cover every child where it was and where it is, and a query outside a dirty update
// stays exact.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "sprite/sprite_test_support.h"

namespace {

using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteRect;

class SpriteBounds : public sprite_test::SpriteTest {};

// Counts how often it is measured.
class CountedSprite : public MGLSprite {
 public:
  explicit CountedSprite(int *count) : count_(count) {}
  bool GetRectangle(MGLSpriteRect *rect) override {
    ++*count_;
    return MGLSprite::GetRectangle(rect);
  }

 private:
  int *count_;
};

bool SameRect(const MGLSpriteRect &a, const MGLSpriteRect &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// root (buffered, so that it gathers what reaches it) > container (no image) > children.
struct BoundsScene {
  BoundsScene() {
    EXPECT_EQ(root.CreateBuffer(4096, 4096, MovenaGL::formatARGB, 32, 0, false, false, 1), 0);
    image.reset(sprite_test::MakeSolidImage(16, 16, 0xFFFFFFFF));
    root.AddChild(&container);
    root.RenderBuffer(0);  // clean, so that the next posts are gathered
  }
  ~BoundsScene() {
    for (auto &child : children) container.DetachChild(child.get());
    root.DetachChild(&container);
  }
  CountedSprite *Add(double x, double y) {
    children.push_back(std::make_unique<CountedSprite>(&measured));
    CountedSprite *child = children.back().get();
    child->AttachImage(image.get(), nullptr);
    child->SetPosition(x, y);
    container.AddChild(child);
    return child;
  }
  MGLSprite root;
  MGLSprite container;
  std::unique_ptr<MovenaGL::MGLImage> image;
  std::vector<std::unique_ptr<CountedSprite>> children;
  int measured = 0;
};

TEST_F(SpriteBounds, AddingChildrenMeasuresEachChildAFewTimesNotOnceForEverySibling) {
  BoundsScene scene;
  constexpr int kChildren = 400;
  for (int i = 0; i < kChildren; ++i) {
    CountedSprite *child = scene.Add((i % 20) * 16, (i / 20) * 16);
    // A script moves a sprite right after adding it as often as before.
    child->SetPosition((i % 20) * 16 + 1, (i / 20) * 16);
  }
  // A walk over the children already added for each new one measures n * n / 2 = 80,000 times.
  EXPECT_LT(scene.measured, 10 * kChildren);
  MGLSpriteRect rect{0, 0, -1, -1};
  ASSERT_TRUE(scene.container.GetRectangle(&rect));
  EXPECT_TRUE(SameRect(rect, MGLSpriteRect{1, 0, 19 * 16 + 16, 19 * 16 + 15}))
      << rect.left << " " << rect.top << " " << rect.right << " " << rect.bottom;
}

TEST_F(SpriteBounds, DirtyAreasCoverChildrenWhereTheyWereAndAreAndQueriesStayExact) {
  BoundsScene scene;
  CountedSprite *far = scene.Add(1000, 1000);
  scene.Add(0, 0);
  scene.root.RenderBuffer(0);
  // The far child comes near: the container's posted area covers where it was.
  far->SetPosition(20, 0);
  scene.Add(40, 0);  // posts the container's whole area
  const MGLSpriteRect dirty = scene.root.GetDirtyRect();
  EXPECT_LE(dirty.left, 0);
  EXPECT_LE(dirty.top, 0);
  EXPECT_GE(dirty.right, 1015);
  EXPECT_GE(dirty.bottom, 1015);
  // Asked outside a dirty update, the container answers where its children are now.
  MGLSpriteRect rect{0, 0, -1, -1};
  ASSERT_TRUE(scene.container.GetRectangle(&rect));
  EXPECT_TRUE(SameRect(rect, MGLSpriteRect{0, 0, 55, 15}))
      << rect.left << " " << rect.top << " " << rect.right << " " << rect.bottom;
  // Removing a child, hiding one: the exact answer follows.
  scene.container.DetachChild(far);
  scene.children[2]->SetVisible(false);
  ASSERT_TRUE(scene.container.GetRectangle(&rect));
  EXPECT_TRUE(SameRect(rect, MGLSpriteRect{0, 0, 15, 15}))
      << rect.left << " " << rect.top << " " << rect.right << " " << rect.bottom;
}

// After the frame the kept union is measured again: a child that went far and came back no
// longer widens the area the container posts.
TEST_F(SpriteBounds, TheKeptUnionShrinksBackAtTheNextFrame) {
  BoundsScene scene;
  CountedSprite *child = scene.Add(0, 0);
  child->SetPosition(2000, 2000);
  child->SetPosition(0, 0);
  scene.root.PrepareFrame();
  scene.root.RenderBuffer(0);
  scene.Add(16, 0);
  const MGLSpriteRect dirty = scene.root.GetDirtyRect();
  EXPECT_TRUE(SameRect(dirty, MGLSpriteRect{0, 0, 31, 15}))
      << dirty.left << " " << dirty.top << " " << dirty.right << " " << dirty.bottom;
}

// Counts how often its class is asked for (what reading a list entry's sprite costs).
class CastCountedSprite : public MGLSprite {
 public:
  explicit CastCountedSprite(int *count) : count_(count) {}
  void *DynamicCast(const BSLClassRecord *cls) override {
    ++*count_;
    return MGLSprite::DynamicCast(cls);
  }

 private:
  int *count_;
};

// Letting go of one child among thousands compares the entries' addresses, not their sprites:
// a script's array of sprites let go, oldest first, would otherwise read every sibling for each.
TEST_F(SpriteBounds, ADetachedChildIsFoundWithoutReadingItsSiblings) {
  MGLSprite parent;
  int casts = 0;
  std::vector<std::unique_ptr<CastCountedSprite>> children;
  for (int i = 0; i < 1000; ++i) {
    children.push_back(std::make_unique<CastCountedSprite>(&casts));
    parent.AddChild(children.back().get());
  }
  casts = 0;
  for (auto &child : children) ASSERT_EQ(parent.DetachChild(child.get()), child.get());
  EXPECT_EQ(parent.GetChildCount(), 0u);
  EXPECT_LT(casts, 100 * 1000) << "each detach read its siblings";
}

}  // namespace
