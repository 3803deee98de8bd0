// The menu model of a window: a tree of items built from an array of item descriptions, with
// an index of the items by name through which they are enabled, disabled and checked. The
// platform window shows no menu, so the model is state that scripts and the edit sprite use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "system/object/s_object.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class MGLAbstractWindow;

// One item description of the array a menu is built from. A description whose first four
// fields are 0 ends an array given with a negative count.
struct MGLWindowMenuDescription {
  uint64_t flags;
  const wchar_t *text;                       // or null (an empty text)
  const wchar_t *name;                       // or null (an empty name)
  const MGLWindowMenuDescription *subMenu;   // read when flags has itemSubMenu
  int64_t subMenuCount;                      // negative: up to the terminating description
  uint64_t reserved;
};
static_assert(sizeof(MGLWindowMenuDescription) == 48);
static_assert(offsetof(MGLWindowMenuDescription, subMenu) == 24);
static_assert(offsetof(MGLWindowMenuDescription, subMenuCount) == 32);

struct MGLWindowMenuItem {
  uint64_t flags = 0;
  SSystem::SString name;
  SSystem::SString text;
  std::vector<MGLWindowMenuItem *> subItems;  // owned by the menu's index
  uintptr_t value = 0;
  int32_t extra = 0;
};

class MGLWindowMenu : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLWindowMenu)

 public:
  static constexpr uint64_t itemChecked = 0x1;
  static constexpr uint64_t itemDisabled = 0x2;
  static constexpr uint64_t itemSeparator = 0x1000;
  static constexpr uint64_t itemSubMenu = 0x2000;
  // Sub-menus nested deeper than this are built without their sub-items.
  static constexpr int kSubMenuDepthLimit = 256;

  struct IndexEntry {
    SSystem::SString name;
    MGLWindowMenuItem *item;
  };

  MGLWindowMenu() = default;
  ~MGLWindowMenu() override;
  MGLWindowMenu(const MGLWindowMenu &) = delete;
  MGLWindowMenu &operator=(const MGLWindowMenu &) = delete;

  // Detaches from the window, removes every item and builds the new ones; 0.
  int32_t CreateMenu(const MGLWindowMenuDescription *descriptions, int64_t count);
  int32_t CreatePopupMenu(const MGLWindowMenuDescription *descriptions, int64_t count);
  // Deletes the items of the index entries [index, index + count) and the entries.
  void RemoveMenuItems(uint32_t index, uint32_t count);

  // Asks the window to show the menu; the window is kept when it accepts (0). Its answer.
  int32_t AttachToWindow(MGLAbstractWindow *window);
  MGLAbstractWindow *GetWindow() const;

  // The item of that name (the latest built when several share it), or null.
  MGLWindowMenuItem *FindMenuItem(const wchar_t *name) const;
  // Clears or sets the disabled flag, sets or clears the checked flag; false when no item
  // has that name.
  bool EnableMenuItem(const wchar_t *name, bool enable);
  bool CheckMenuItem(const wchar_t *name, bool check);

  const std::vector<IndexEntry> &GetIndex() const { return index_; }
  const std::vector<MGLWindowMenuItem *> &GetItems() const { return items_; }

 private:
  void DetachFromWindow();
  void BuildMenuItems(std::vector<MGLWindowMenuItem *> &target, const MGLWindowMenuDescription *descriptions,
                      int64_t count, int depth);

  SSystem::SSyncReference window_;
  std::vector<IndexEntry> index_;
  std::vector<MGLWindowMenuItem *> items_;
};

}  // namespace MovenaGL
