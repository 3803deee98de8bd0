/*
 * Builds a tree of menu items from description arrays and keeps beside it a flat index sorted by
 * name. The index owns the items of every level; the tree's vectors merely point at them. Searches
 * by name go through the index, and the enable and check calls change flags on the item found. A
 * rebuild or destruction first detaches the window, then empties the tree, then deletes the items
 * through the index.
 */
#include "common/movenagl/window/mgl_window_menu.h"

#include <algorithm>
#include <string_view>

#include "common/movenagl/window/mgl_abstract_window.h"

namespace MovenaGL {

namespace {

std::u16string_view MenuNameUnits(const SSystem::SString &name) {
  return name.IsNull() ? std::u16string_view() : std::u16string_view(name.GetText(), name.GetLength());
}

// The first index entry whose name is not below `name` (units compared by value, a prefix
// sorting first).
size_t MenuIndexLowerBound(const std::vector<MGLWindowMenu::IndexEntry> &index, std::u16string_view name) {
  // Entries before low are below the name, and those from high on are not. For "c" in a, c, c, e,
  // high goes from 4 to 2 to 1, then low becomes 1: the first "c". If all names are below, the
  // result is the index size, so callers must check it before use.
  size_t low = 0;
  size_t high = index.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (MenuNameUnits(index[middle].name) < name) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

bool IsMenuTerminator(const MGLWindowMenuDescription &description) {
  return description.flags == 0 && description.text == nullptr && description.name == nullptr &&
         description.subMenu == nullptr;
}

}  // namespace

BSL_IMPLEMENT_RUNTIME_CLASS(MGLWindowMenu, "MovenaGL::MGLWindowMenu", SSystem::SObject)

MGLWindowMenu::~MGLWindowMenu() {
  // The window lets go of the menu while its items still exist.
  DetachFromWindow();
  items_.clear();
  RemoveMenuItems(0, static_cast<uint32_t>(index_.size()));
}

int32_t MGLWindowMenu::CreateMenu(const MGLWindowMenuDescription *descriptions, int64_t count) {
  DetachFromWindow();
  items_.clear();
  RemoveMenuItems(0, static_cast<uint32_t>(index_.size()));
  BuildMenuItems(items_, descriptions, count, 0);
  return 0;
}

int32_t MGLWindowMenu::CreatePopupMenu(const MGLWindowMenuDescription *descriptions, int64_t count) {
  return CreateMenu(descriptions, count);
}

// Positions are those of the name-sorted index, not the menu's order. The count is clamped: with 5
// entries, index 3 and count 10 remove entries 3 and 4. Pointers in the tree are not touched, so
// callers clear items_ beforehand.
void MGLWindowMenu::RemoveMenuItems(uint32_t index, uint32_t count) {
  if (index >= index_.size()) return;
  const size_t end = index + std::min<size_t>(count, index_.size() - index);
  for (size_t i = index; i < end; ++i) delete index_[i].item;
  index_.erase(index_.begin() + index, index_.begin() + static_cast<std::ptrdiff_t>(end));
}

int32_t MGLWindowMenu::AttachToWindow(MGLAbstractWindow *window) {
  // The old window is left first, even if the new one then refuses the menu; in that case the menu
  // ends up attached to none.
  DetachFromWindow();
  if (window == nullptr) return 0;
  const int32_t answer = window->AttachMenu(this);
  if (answer == 0) window_.Attach(window);
  return answer;
}

MGLAbstractWindow *MGLWindowMenu::GetWindow() const {
  return static_cast<MGLAbstractWindow *>(window_.GetTarget());
}

void MGLWindowMenu::DetachFromWindow() {
  if (MGLAbstractWindow *window = GetWindow()) {
    window->AttachMenu(nullptr);
    window_.Detach();
  }
}

void MGLWindowMenu::BuildMenuItems(std::vector<MGLWindowMenuItem *> &target,
                                   const MGLWindowMenuDescription *descriptions, int64_t count, int depth) {
  if (descriptions == nullptr) return;
  if (count < 0) {
    // A negative count means the array ends with an all-empty description, which is counted out
    // and not built. With an explicit count, such an entry becomes an item like the others.
    count = 0;
    while (!IsMenuTerminator(descriptions[count])) ++count;
  }
  for (int64_t i = 0; i < count; ++i) {
    const MGLWindowMenuDescription &description = descriptions[i];
    auto *item = new MGLWindowMenuItem();
    item->flags = description.flags;
    item->name.AssignWide(description.name != nullptr ? description.name : L"");
    item->text.AssignWide(description.text != nullptr ? description.text : L"");
    // A new entry goes before any entry of the same name.
    const size_t place = MenuIndexLowerBound(index_, MenuNameUnits(item->name));
    index_.insert(index_.begin() + static_cast<std::ptrdiff_t>(place), IndexEntry{item->name, item});
    target.push_back(item);
    // Top-level items have depth 0. At the limit an item keeps its submenu flag but gets no
    // subItems, which also bounds descriptions that refer back to themselves.
    if ((description.flags & itemSubMenu) != 0 && depth < kSubMenuDepthLimit) {
      BuildMenuItems(item->subItems, description.subMenu, description.subMenuCount, depth + 1);
    }
  }
}

// Among items of equal name the one built last is found, since BuildMenuItems inserts it ahead of
// the others. A null name is looked up as the empty name.
MGLWindowMenuItem *MGLWindowMenu::FindMenuItem(const wchar_t *name) const {
  const SSystem::SString sought(name != nullptr ? name : L"");
  const std::u16string_view units = MenuNameUnits(sought);
  const size_t place = MenuIndexLowerBound(index_, units);
  // The lower bound may be a different name: "c" in a, d gives place 1, which is "d", so equality
  // is tested too.
  if (place < index_.size() && MenuNameUnits(index_[place].name) == units) return index_[place].item;
  return nullptr;
}

bool MGLWindowMenu::EnableMenuItem(const wchar_t *name, bool enable) {
  MGLWindowMenuItem *item = FindMenuItem(name);
  if (item == nullptr) return false;
  // The stored bit means disabled, so enabling clears it. Only the item's flags change; the window
  // is not called.
  item->flags = enable ? (item->flags & ~itemDisabled) : (item->flags | itemDisabled);
  return true;
}

bool MGLWindowMenu::CheckMenuItem(const wchar_t *name, bool check) {
  MGLWindowMenuItem *item = FindMenuItem(name);
  if (item == nullptr) return false;
  item->flags = check ? (item->flags | itemChecked) : (item->flags & ~itemChecked);
  return true;
}

}  // namespace MovenaGL
