/*
 * Builds window menus from arrays of item records in machine memory and checks the item tree that
 * results. The records name their texts and sub-menu arrays by machine address, so the tests can
 * make an array point to itself and see where the conversion stops. The other natives find an item
 * by its identifier text and change its flags or text in place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/window_menu_object.h"
#include "tests/vm/natives/native_call_fixture.h"

namespace {

using BVSMovena2::MenuItemRecord;
using BVSMovena2::WindowMenuObject;

class WindowMenuNativesTest : public vmtest::NativeCallTest {
 protected:
  void SetUp() override {
    NativeCallTest::SetUp();
    BVSMovena2::InstallGraphicsNatives();
  }
  void PutRecord(uint64_t address, const MenuItemRecord &record) {
    std::memcpy(vmtest::Bytes(Context(), address, sizeof record), &record, sizeof record);
  }
  // The depth of the first item's chain of sub-menus.
  static int Depth(const std::vector<MovenaGL::MGLWindowMenuItem *> &items) {
    int depth = 0;
    for (const std::vector<MovenaGL::MGLWindowMenuItem *> *level = &items; !level->empty(); level = &(*level)[0]->subItems) {
      ++depth;
    }
    return depth;
  }
};

TEST_F(WindowMenuNativesTest, MenusAreBuiltFromRecordsAndChangedByName) {
  const uint64_t menu = New(L"MovenaGL_WindowMenu");
  // Two records, the second all zero: one item with count -1.
  const uint64_t array = ExactBlock(80);
  PutRecord(array, {0x4, Text(u"&Open"), Text(u"ID_OPEN"), 0, 0, 0});
  ASSERT_EQ(Call(L"MovenaGL_WindowMenu_CreateMenu", {menu, array, ~uint64_t{0}}), L"");
  EXPECT_EQ(R0(), 0u);
  auto *object = ObjectAt<WindowMenuObject>(menu);
  ASSERT_EQ(object->GetItems().size(), 1u);
  // This pointer is used only while the present menu stands; the popup menu created further down
  // replaces the items.
  MovenaGL::MGLWindowMenuItem *item = object->FindMenuItem(L"ID_OPEN");
  ASSERT_NE(item, nullptr);

  const struct {
    const wchar_t *native;
    uint64_t value;
    uint64_t flags;
  } rows[] = {
      {L"MovenaGL_WindowMenu_EnableMenuItem", 0, 0x6},
      {L"MovenaGL_WindowMenu_EnableMenuItem", uint64_t{1} << 33, 0x4},
      {L"MovenaGL_WindowMenu_CheckMenuItem", 7, 0x5},
      {L"MovenaGL_WindowMenu_CheckMenuItem", 0, 0x4},
  };
  for (const auto &row : rows) {
    ASSERT_EQ(Call(row.native, {menu, Text(u"ID_OPEN"), row.value}), L"");
    EXPECT_EQ(R0(), 1u);
    EXPECT_EQ(item->flags, row.flags);
  }
  // An unknown identifier also answers 1, so register 0 does not tell whether an item was found;
  // the unchanged flags do.
  ASSERT_EQ(Call(L"MovenaGL_WindowMenu_CheckMenuItem", {menu, Text(u"ID_NONE"), 1}), L"");
  EXPECT_EQ(R0(), 1u);
  EXPECT_EQ(item->flags, 0x4u);
  ASSERT_EQ(Call(L"MovenaGL_WindowMenu_SetMenuItemText", {menu, Text(u"ID_OPEN"), Text(u"&Load")}), L"");
  EXPECT_EQ(std::u16string(item->text.GetText(), item->text.GetLength()), u"&Load");

  // A count past the array's block reads only what the block holds.
  const uint64_t two = ExactBlock(80);
  PutRecord(two, {0, Text(u"a"), Text(u"A"), 0, 0, 0});
  PutRecord(two + 40, {0, Text(u"b"), Text(u"B"), 0, 0, 0});
  ASSERT_EQ(Call(L"MovenaGL_WindowMenu_CreatePopupMenu", {menu, two, 1000}), L"");
  EXPECT_EQ(ObjectAt<WindowMenuObject>(menu)->GetItems().size(), 2u);
  ASSERT_EQ(Call(L"MovenaGL_WindowMenu_DeleteMenu", {menu}), L"");
  EXPECT_TRUE(ObjectAt<WindowMenuObject>(menu)->GetItems().empty());
  ASSERT_EQ(Call(L"MovenaGL_WindowMenu_ShowPopupMenu", {menu, 0}), L"");
  EXPECT_EQ(R0(), 1u);
  EXPECT_EQ(Call(L"MovenaGL_WindowMenu_CreateMenu", {ExactBlock(8), array, 1}), L"invalid this pointer at WindowMenu::CreateMenu");
  EXPECT_EQ(Call(L"MovenaGL_WindowMenu_EnableMenuItem", {0, 0, 0}), L"invalid this pointer at WindowMenu::EnableMenuItem");
}

TEST_F(WindowMenuNativesTest, SubMenusNestToTheirLimitEvenWhenTheyNameThemselves) {
  const uint64_t menu = New(L"MovenaGL_WindowMenu");
  const uint64_t nested = ExactBlock(80);
  // The sub-menu address is the array itself with count -1, so every level holds this one item
  // again. The expected depth of 257 is the top level plus 256 nested ones.
  PutRecord(nested, {0x2000, Text(u"sub"), Text(u"ID_SUB"), nested, -1, 0});
  ASSERT_EQ(Call(L"MovenaGL_WindowMenu_CreateMenu", {menu, nested, 1}), L"");
  EXPECT_EQ(Depth(ObjectAt<WindowMenuObject>(menu)->GetItems()), 257);

  // Two records naming their own array double at every level: the conversion stops at its
  // item limit instead of running on.
  const uint64_t doubling = ExactBlock(120);
  // Levels hold 2, 4, 8 and so on, so the depth limit alone would not keep the item count small.
  PutRecord(doubling, {0x2000, 0, 0, doubling, 2, 0});
  PutRecord(doubling + 40, {0x2000, 0, 0, doubling, 2, 0});
  ASSERT_EQ(Call(L"MovenaGL_WindowMenu_CreateMenu", {menu, doubling, 2}), L"");
  EXPECT_LE(ObjectAt<WindowMenuObject>(menu)->GetIndex().size(), WindowMenuObject::kMaxConvertedItems);

  // Bit 13 clear: the sub-menu pointer is not followed.
  PutRecord(nested, {0, Text(u"flat"), Text(u"ID_FLAT"), nested, -1, 0});
  ASSERT_EQ(Call(L"MovenaGL_WindowMenu_CreateMenu", {menu, nested, 1}), L"");
  EXPECT_EQ(Depth(ObjectAt<WindowMenuObject>(menu)->GetItems()), 1);
}

}  // namespace
