// The window menu model: items built from description arrays and their index by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/movenagl/window/mgl_abstract_window.h"
#include "common/movenagl/window/mgl_window_menu.h"

namespace {

using MovenaGL::MGLWindowMenu;
using MovenaGL::MGLWindowMenuDescription;

// Builds menus from arrays of descriptions and checks the item tree, the index sorted by name and
// the link to a window. Descriptions go in through CreateMenu or CreatePopupMenu with a count,
// where -1 means reading up to an all-empty entry, and later lookups by name go through the index.
// Each rebuild drops the previous items and index and detaches the window first. The two helpers
// turn the library's strings into standard ones, so that whole name lists can be compared in one
// expectation.
std::u16string MenuText(const SSystem::SString &text) { return {text.GetText(), text.GetLength()}; }

std::vector<std::u16string> MenuIndexNames(const MGLWindowMenu &menu) {
  std::vector<std::u16string> names;
  for (const auto &entry : menu.GetIndex()) names.push_back(MenuText(entry.name));
  return names;
}

TEST(WindowMenu, BuildsItemsAndIndexFromDescriptions) {
  // The second entry has no text and no name but still counts as an item, because its flags are
  // 0x1000; only the third, with everything empty, ends the array.
  const MGLWindowMenuDescription sub[] = {
      {0, L"Cut\tCtrl+X", L"ID_EDIT_CUT", nullptr, 0, 0},
      {0x1000, nullptr, nullptr, nullptr, 0, 0},
      {0, nullptr, nullptr, nullptr, 0, 0},
  };
  // The count of -1 passed below makes the fifth, empty entry the end, so ID_LOST behind it must
  // never become an item. The Empty entry claims 3 sub-items with a null array, which has to give
  // none.
  const MGLWindowMenuDescription top[] = {
      {0, L"Open", L"ID_OPEN", nullptr, 0, 0},
      {0x2000, L"Edit", L"ID_EDIT", sub, -1, 0},
      {0x2000, L"Empty", L"ID_EMPTY", nullptr, 3, 0},
      {0x1, L"Open again", L"ID_OPEN", nullptr, 0, 0},
      {0, nullptr, nullptr, nullptr, 0, 0},
      {0, L"after the terminator", L"ID_LOST", nullptr, 0, 0},
  };
  MGLWindowMenu menu;
  EXPECT_EQ(menu.CreateMenu(top, -1), 0);
  ASSERT_EQ(menu.GetItems().size(), 4u);
  EXPECT_EQ(MenuText(menu.GetItems()[0]->text), u"Open");
  EXPECT_EQ(MenuText(menu.GetItems()[3]->text), u"Open again");
  // The sub-menu ends at its terminator: the cut item and the separator (empty name and text).
  const auto &edit = menu.GetItems()[1]->subItems;
  ASSERT_EQ(edit.size(), 2u);
  EXPECT_EQ(MenuText(edit[0]->text), u"Cut\tCtrl+X");
  EXPECT_EQ(edit[1]->flags, 0x1000u);
  EXPECT_TRUE(edit[1]->name.IsEmpty());
  EXPECT_TRUE(menu.GetItems()[2]->subItems.empty());

  // Every item is indexed by name, sorted; of two alike the later stands first.
  EXPECT_EQ(MenuIndexNames(menu),
            (std::vector<std::u16string>{u"", u"ID_EDIT", u"ID_EDIT_CUT", u"ID_EMPTY", u"ID_OPEN", u"ID_OPEN"}));
  // Both items carry the name ID_OPEN; item 3 was added after item 0, so it takes the earlier
  // index place.
  EXPECT_EQ(menu.GetIndex()[4].item, menu.GetItems()[3]);
  EXPECT_EQ(menu.GetIndex()[5].item, menu.GetItems()[0]);

  // The item sits in the sub-menu, so this works only because the index covers nested items too.
  // The two calls each set one bit, giving 0x3, and the opposite calls clear them again.
  EXPECT_TRUE(menu.CheckMenuItem(L"ID_EDIT_CUT", true));
  EXPECT_TRUE(menu.EnableMenuItem(L"ID_EDIT_CUT", false));
  EXPECT_EQ(edit[0]->flags, 0x3u);
  EXPECT_TRUE(menu.EnableMenuItem(L"ID_EDIT_CUT", true));
  EXPECT_TRUE(menu.CheckMenuItem(L"ID_EDIT_CUT", false));
  EXPECT_EQ(edit[0]->flags, 0x0u);
  // The name is one letter short of ID_EDIT_CUT, so a lookup that accepted a prefix would wrongly
  // succeed.
  EXPECT_FALSE(menu.EnableMenuItem(L"ID_EDIT_CU", true));
  EXPECT_EQ(menu.FindMenuItem(L"ID_LOST"), nullptr);
}

TEST(WindowMenu, CreateReplacesItemsAndCountsAreHonoured) {
  const MGLWindowMenuDescription first[] = {
      {0, L"a", L"A", nullptr, 0, 0}, {0, L"b", L"B", nullptr, 0, 0}, {0, L"c", L"C", nullptr, 0, 0},
      {0, nullptr, nullptr, nullptr, 0, 0}};
  MGLWindowMenu menu;
  // A positive count stops after two items even though a third valid one follows.
  menu.CreateMenu(first, 2);
  EXPECT_EQ(menu.GetItems().size(), 2u);
  menu.CreateMenu(first, -1);
  EXPECT_EQ(menu.GetItems().size(), 3u);
  // This array has no empty entry at its end, so the count of 1 is the only thing that bounds the
  // read.
  const MGLWindowMenuDescription popup[] = {{0, L"z", L"Z", nullptr, 0, 0}};
  EXPECT_EQ(menu.CreatePopupMenu(popup, 1), 0);
  EXPECT_EQ(MenuIndexNames(menu), (std::vector<std::u16string>{u"Z"}));
  EXPECT_EQ(menu.GetItems().size(), 1u);
  // A description holding only a text is an item, not the end of the array.
  const MGLWindowMenuDescription label[] = {{0, L"label", nullptr, nullptr, 0, 0}, {0, nullptr, nullptr, nullptr, 0, 0}};
  menu.CreateMenu(label, -1);
  EXPECT_EQ(menu.GetItems().size(), 1u);
  // A null array gives an empty menu whatever the count, and the item built before is gone as
  // well.
  menu.CreateMenu(nullptr, 5);
  EXPECT_TRUE(menu.GetItems().empty());
  EXPECT_TRUE(menu.GetIndex().empty());
}

TEST(WindowMenu, SubMenuNestingIsCapped) {
  // A description whose sub-menu is itself: nesting stops at the cap instead of recursing on.
  MGLWindowMenuDescription self[1] = {{0x2000, L"loop", L"LOOP", nullptr, 1, 0}};
  self[0].subMenu = self;
  MGLWindowMenu menu;
  menu.CreateMenu(self, 1);
  // Each level adds one item, so the top level plus the capped number of nested levels gives the
  // limit plus one.
  EXPECT_EQ(menu.GetIndex().size(), static_cast<size_t>(MGLWindowMenu::kSubMenuDepthLimit) + 1);
}

class MenuTestWindow : public MovenaGL::MGLAbstractWindow {
 public:
  int32_t CaptureMouse(int32_t) override { return 0; }
  int32_t ReleaseMouse(int32_t) override { return 0; }
  void *GetRenderContext(int32_t) override { return nullptr; }
  void ReleaseRenderContext(void *) override {}
  MovenaGL::S3DRenderDevice *GetRenderDevice() override { return nullptr; }
  MovenaGL::MGLError AttachMenu(void *menu) override {
    // Detaching arrives here as a null menu, so the log shows attaches and detaches in order.
    attached.push_back(menu);
    return answer;
  }
  std::vector<void *> attached;
  int32_t answer = 0;
};

TEST(WindowMenu, AttachingAndDetachingFromTheWindow) {
  // Declared outside the block so that it outlives the menu, whose destructor still calls it.
  MenuTestWindow window;
  {
    MGLWindowMenu menu;
    EXPECT_EQ(menu.AttachToWindow(&window), 0);
    EXPECT_EQ(menu.GetWindow(), &window);
    // Rebuilding detaches first.
    menu.CreateMenu(nullptr, 0);
    EXPECT_EQ(menu.GetWindow(), nullptr);
    EXPECT_EQ(window.attached, (std::vector<void *>{&menu, nullptr}));
    menu.AttachToWindow(&window);
  }
  // The destructor detaches too.
  EXPECT_EQ(window.attached.size(), 4u);
  EXPECT_EQ(window.attached.back(), nullptr);

  // A window that declines (as the platform window does) is not kept.
  MenuTestWindow declining;
  declining.answer = -1;
  MGLWindowMenu menu;
  EXPECT_EQ(menu.AttachToWindow(&declining), -1);
  EXPECT_EQ(menu.GetWindow(), nullptr);
}

}  // namespace
