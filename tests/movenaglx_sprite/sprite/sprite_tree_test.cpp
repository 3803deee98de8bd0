// The children tree: ordering by priority, insertion among equal priorities, id paths,
// removal and detaching, copying.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/action/mglx_sprite_action.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "sprite/sprite_test_support.h"

namespace {

using MovenaGL::MGLSprite;
using sprite_test::WatchedSprite;

// Builds small sprite trees and checks them through child counts, indexes, parent pointers and
// flags raised when a watched sprite is destroyed. Ownership runs through the cases: AddOwnedChild
// ties a heap child's life to its parent, AddChild and AppendChild link a child that the test may
// still have to end, and DetachChild hands a child back alive. A test therefore has to delete a
// heap sprite it detached, and a stack sprite must not be given to an owning add.
class SpriteTree : public sprite_test::SpriteTest {};

// Returns a heap sprite that no one owns yet, so the caller must pass it to AddOwnedChild or
// delete it. The priority is set before the child has a parent, so it already decides the position
// when the child is added.
MGLSprite *TreeChildWith(int32_t priority, const wchar_t *id = L"") {
  auto *child = new MGLSprite();
  child->ChangePriority(priority);
  child->SetId(SSystem::SString(id));
  return child;
}

TEST_F(SpriteTree, ChildrenStayInAscendingPriority) {
  MGLSprite parent;
  for (int32_t p : {5, 1, 3}) parent.AddOwnedChild(TreeChildWith(p));
  ASSERT_EQ(parent.GetChildCount(), 3u);
  EXPECT_EQ(parent.GetChildAt(0)->GetPriority(), 1);
  EXPECT_EQ(parent.GetChildAt(1)->GetPriority(), 3);
  EXPECT_EQ(parent.GetChildAt(2)->GetPriority(), 5);
}

TEST_F(SpriteTree, EqualPrioritiesAddAtTheSearchPointAppendAfterAll) {
  struct Row {
    const char *name;
    bool append;
    uint32_t expected;
  };
  // With three children of priority 0 in place, AddChild puts the fourth at index 1, ahead of two
  // of its equals, while AppendChild puts it at index 3, behind them all.
  for (const Row &row : {Row{"add", false, 1}, Row{"append", true, 3}}) {
    MGLSprite parent;
    for (int i = 0; i < 3; ++i) parent.AddOwnedChild(TreeChildWith(0));
    MGLSprite fourth;
    if (row.append) {
      parent.AppendChild(&fourth);
    } else {
      parent.AddChild(&fourth);
    }
    ASSERT_EQ(parent.GetChildCount(), 4u) << row.name;
    EXPECT_EQ(parent.GetChildAt(row.expected), &fourth) << row.name;
    // The fourth sprite is declared after the parent and is destroyed first, so it leaves the list
    // while both are still alive.
    parent.DetachChild(&fourth);
  }
}

TEST_F(SpriteTree, FindSpriteFollowsIdPaths) {
  MGLSprite root;
  MGLSprite *a = TreeChildWith(0, L"a");
  MGLSprite *b = TreeChildWith(0, L"b");
  MGLSprite *c = TreeChildWith(0, L"c");
  root.AddOwnedChild(a);
  a->AddOwnedChild(b);
  b->AddOwnedChild(c);
  EXPECT_EQ(root.FindSprite(L"a\\b"), b);
  // An empty or null path has no step to follow and yields the sprite the search started from.
  EXPECT_EQ(root.FindSprite(L""), &root);
  EXPECT_EQ(root.FindSprite(nullptr), &root);
  EXPECT_EQ(root.FindSprite(L"a\\b\\c"), c);
  // The head names no child: a deeper sprite with that id is not found.
  EXPECT_EQ(root.FindSprite(L"b"), nullptr);
  // The first step matches and the second does not: the result is null, not the last sprite
  // reached.
  EXPECT_EQ(root.FindSprite(L"a\\x"), nullptr);
  // Ids beyond the 16-bit plane match character for character.
  MGLSprite *face = TreeChildWith(0, L"\U0001F600x");
  root.AddOwnedChild(face);
  EXPECT_EQ(root.FindSprite(L"\U0001F600x"), face);
  // The id has a further "x", so matching only its beginning is not enough.
  EXPECT_EQ(root.FindSprite(L"\U0001F600"), nullptr);
}

TEST_F(SpriteTree, FindSpriteSearchesThroughPassThroughFormedSprites) {
  MGLSprite root;
  auto *formed = new MovenaGL::MGLSpriteFormed();
  root.AddOwnedChild(formed);
  MGLSprite *inner = TreeChildWith(0, L"inner");
  formed->AddOwnedChild(inner);
  EXPECT_EQ(root.FindSprite(L"inner"), nullptr);
  // Until this flag is set, the formed sprite hides its children from a search by their own id
  // alone.
  formed->idPassThrough = true;
  EXPECT_EQ(root.FindSprite(L"inner"), inner);
}

TEST_F(SpriteTree, RemoveDestroysOwnedDetachReturnsAlive) {
  MGLSprite parent;
  bool removedGone = false, detachedGone = false;
  auto *removed = new WatchedSprite();
  removed->destroyed = &removedGone;
  auto *detached = new WatchedSprite();
  detached->destroyed = &detachedGone;
  parent.AddOwnedChild(removed);
  parent.AddOwnedChild(detached);
  // Removing an owned child destroys it during the call, so the pointer must not be used
  // afterwards.
  EXPECT_TRUE(parent.RemoveChild(removed));
  EXPECT_TRUE(removedGone);
  MGLSprite *back = parent.DetachChild(detached);
  EXPECT_EQ(back, detached);
  EXPECT_FALSE(detachedGone);
  EXPECT_EQ(back->GetParent(), nullptr);
  EXPECT_EQ(parent.GetChildCount(), 0u);
  // For a sprite that is no longer a child, removal reports false and detaching reports null, and
  // the sprite itself stays alive.
  EXPECT_FALSE(parent.RemoveChild(back));
  EXPECT_EQ(parent.DetachChild(back), nullptr);
  delete back;
  EXPECT_TRUE(detachedGone);
}

TEST_F(SpriteTree, AChildOfAnotherParentMovesOrIsCopied) {
  MGLSprite first, second;
  MGLSprite *moved = TreeChildWith(0, L"moved");
  first.AddOwnedChild(moved);
  // A plain add takes the child out of its former parent, so it is never listed in two parents at
  // once.
  second.AddChild(moved);
  EXPECT_EQ(moved->GetParent(), &second);
  EXPECT_EQ(first.GetChildCount(), 0u);
  // An owning add leaves the child where it is and owns a copy of it.
  MGLSprite *kept = TreeChildWith(0, L"kept");
  first.AddOwnedChild(kept);
  second.AddOwnedChild(kept);
  EXPECT_EQ(kept->GetParent(), &first);
  // The two children are the one moved earlier and the copy just made.
  ASSERT_EQ(second.GetChildCount(), 2u);
  MGLSprite *copy = second.FindSprite(L"kept");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, kept);
  EXPECT_EQ(copy->GetParent(), &second);
  second.DetachChild(moved);
  delete moved;
}

// A child its parent owned, moved into another sprite, is owned there: it ends with the sprite
// it went to. One its parent held by a plain reference is held so in the other too.
TEST_F(SpriteTree, AMovedChildKeepsItsOwnership) {
  const struct {
    const char *name;
    void (*add)(MGLSprite *to, MGLSprite *child);
  } moves[] = {{"add", [](MGLSprite *to, MGLSprite *child) { to->AddChild(child); }},
               {"append", [](MGLSprite *to, MGLSprite *child) { to->AppendChild(child); }}};
  for (const auto &move : moves) {
    for (bool owned : {true, false}) {
      SCOPED_TRACE(std::string(move.name) + (owned ? " owned" : " plain"));
      MGLSprite first;
      bool gone = false;
      auto *child = new WatchedSprite();
      child->destroyed = &gone;
      if (owned) {
        first.AddOwnedChild(child);
      } else {
        first.AddChild(child);
      }
      {
        // The inner scope ends the second parent while the first still exists, so a destroyed
        // child can only have gone with the second.
        MGLSprite second;
        move.add(&second, child);
        EXPECT_EQ(first.GetChildCount(), 0u);
        ASSERT_EQ(second.GetChildCount(), 1u);
        EXPECT_EQ(second.IsOwnedChildAt(0), owned);
      }
      EXPECT_EQ(gone, owned);
      // A plainly held child outlives both parents and is left to the test to delete.
      if (!owned) delete child;
    }
  }
}

// Detaching tells the child it lost the focus and the capture; letting every child go at once
// tells no one and destroys no one, owned children included.
TEST_F(SpriteTree, DetachNotifiesReleasingAllLinksDoesNot) {
  for (bool releaseAll : {false, true}) {
    MGLSprite parent;
    bool gone = false;
    auto *child = new WatchedSprite();
    child->destroyed = &gone;
    parent.AddOwnedChild(child);
    child->ModifyUIFlags(MGLSprite::uiFocusable, 0);
    // The child takes both focus and capture first, so that a detach has one of each to report as
    // lost.
    child->SetKeyFocus();
    child->SetMouseCapture();
    ASSERT_EQ(parent.GetKeyFocus(), child);
    if (releaseAll) {
      parent.ReleaseChildLinks();
    } else {
      EXPECT_EQ(parent.DetachChild(child), child);
    }
    EXPECT_FALSE(gone) << releaseAll;
    EXPECT_EQ(child->GetParent(), nullptr) << releaseAll;
    EXPECT_EQ(parent.GetChildCount(), 0u) << releaseAll;
    EXPECT_EQ(parent.GetKeyFocus(), nullptr) << releaseAll;
    EXPECT_EQ(child->killFocus, releaseAll ? 0 : 1) << releaseAll;
    EXPECT_EQ(child->captureReleased, releaseAll ? 0 : 1) << releaseAll;
    delete child;
  }
}

TEST_F(SpriteTree, AnAncestorIsNeverAddedBelowItsDescendant) {
  MGLSprite root;
  MGLSprite *child = TreeChildWith(0, L"c");
  root.AddOwnedChild(child);
  child->AddChild(&root);
  child->AppendChild(&root);
  // A sprite added to itself is refused as well: no copy is made, although an owning add of a
  // child from another parent makes one.
  child->AddOwnedChild(child);
  EXPECT_EQ(root.GetParent(), nullptr);
  EXPECT_EQ(child->GetChildCount(), 0u);
  root.PostUpdate(nullptr);  // would never end around a loop
}

TEST_F(SpriteTree, DestroyedParentLeavesDirectChildrenAlive) {
  // Declared outside the block so that it outlives its parent, whose destruction must clear the
  // child's parent pointer.
  WatchedSprite child;
  {
    MGLSprite parent;
    parent.AddChild(&child);
    EXPECT_EQ(child.GetParent(), &parent);
  }
  EXPECT_EQ(child.GetParent(), nullptr);
}

TEST_F(SpriteTree, ChangePriorityMovesTheChildAndKeepsOwnership) {
  MGLSprite parent;
  parent.AddOwnedChild(TreeChildWith(1));
  MGLSprite *moved = TreeChildWith(2);
  parent.AddOwnedChild(moved);
  parent.AddOwnedChild(TreeChildWith(3));
  // Going from 2 to 9 carries the middle child past the one with priority 3, from index 1 to index
  // 2.
  moved->ChangePriority(9);
  ASSERT_EQ(parent.GetChildCount(), 3u);
  EXPECT_EQ(parent.GetChildAt(2), moved);
  EXPECT_TRUE(parent.IsOwnedChildAt(2));
  MGLSprite loose;
  // Without a parent there is no list to reorder, and the new value is simply kept.
  loose.ChangePriority(7);
  EXPECT_EQ(loose.GetPriority(), 7);
}

TEST_F(SpriteTree, DuplicateKeepsAFilterDrawerAtItsIndexWithoutParent) {
  // Declared before the parent because the filters are given its address, so it is still there
  // when they are destroyed.
  std::vector<std::string> log;
  MGLSprite parent;
  auto *source = new MGLSprite();
  parent.AddOwnedChild(source);
  source->SetClickableRect(1, 2, 3, 4);
  source->AddFilterObject(new sprite_test::LoggingFilter("f0", &log, false));
  auto *drawerFilter = new sprite_test::LoggingFilter("f1", &log, true);
  source->AddFilter(drawerFilter);
  // The drawer is the filter at index 1.
  source->SetDrawer(drawerFilter);
  // Making an already added filter the drawer does not list it a second time.
  ASSERT_EQ(source->GetFilterCount(), 2u);
  ASSERT_EQ(source->GetDrawer(), drawerFilter);
  auto *action = new MovenaGL::MGLSpriteAction();
  action->duration = 100;
  source->AddAction(action);
  source->AddOwnedChild(TreeChildWith(4, L"kid"));

  // The copy has no parent to end it, so the test owns it.
  std::unique_ptr<MGLSprite> copy(static_cast<MGLSprite *>(source->Duplicate()));
  EXPECT_EQ(copy->GetParent(), nullptr);
  ASSERT_EQ(copy->GetFilterCount(), 2u);
  EXPECT_NE(copy->GetFilterAt(1), drawerFilter);
  // The copy's drawer must be its own filter at index 1, not the source's. The cast turns the
  // filter pointer into a drawer pointer so the two can be compared.
  EXPECT_EQ(static_cast<MovenaGL::MGLSpriteDrawer *>(copy->GetFilterAt(1)), copy->GetDrawer());
  EXPECT_NE(copy->GetFilterAt(0), nullptr);
  EXPECT_EQ(copy->GetActionCount(), 1u);
  EXPECT_NE(copy->GetActionAt(0), action);
  ASSERT_EQ(copy->GetChildCount(), 1u);
  EXPECT_NE(copy->GetChildAt(0), source->GetChildAt(0));
  EXPECT_EQ(copy->FindSprite(L"kid"), copy->GetChildAt(0));
  // The clickable rectangle is not carried over: the source was given 3 at this index, and the
  // copy reads 0.
  EXPECT_EQ(copy->GetClickableRect()[2], 0);
  EXPECT_EQ(copy->GetBufferUpdateState(), 2);
}

}  // namespace
